/*
 * Loads a tree of components from a text design made of nested "object Name: Class" blocks, "Name
 * = value" lines and "end" lines. DesignReader::Read goes through the text once, line by line,
 * with a stack of open objects whose top receives the properties and the children. Classes are
 * created through a registry that RegisterClass fills, so a class must be registered before a
 * design names it. ValueParser turns the text after the equals sign into a typed DesignValue, and
 * the component picks the As method for the type it expects. Errors carry the number of their
 * line, and Loaded is called once the whole text has been read.
 */
#include "vcl/Design.h"

#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace vcl {
namespace {

// A static inside the function exists from the first call on, so other source files can register
// classes during their own static initialization. std::less<> lets a lookup take a string view
// without making a string.
std::map<std::string, ComponentFactory, std::less<>>& classes() {
    static std::map<std::string, ComponentFactory, std::less<>> registry;
    return registry;
}

const std::pair<std::string_view, TColor> kColorNames[] = {
    {"clBlack", clBlack},   {"clMaroon", clMaroon},   {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy},     {"clPurple", clPurple},   {"clTeal", clTeal},   {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed},         {"clLime", clLime},   {"clYellow", clYellow},
    {"clBlue", clBlue},     {"clFuchsia", clFuchsia}, {"clAqua", clAqua},   {"clWhite", clWhite},
    {"clWindow", clWindow}, {"clBtnFace", clBtnFace},
};

bool isIdentifierStart(char c) {
    // The cast is needed because the character functions of the C library are undefined for
    // negative values, which a plain char above 127 can have.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentifierPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // The carriage return is dropped at the end only, so that lines ending in CR LF read like
    // those ending in LF.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Reads one line's value from its start; the whole rest of the line must belong to it.
class ValueParser {
public:
    ValueParser(int line, std::string_view text) : line_(line), text_(text) {}

    DesignValue Parse() {
        if (text_.empty()) {
            Fail("a value is missing");
        }
        // The first character alone decides the kind. Whatever starts no text, set or identifier
        // goes to ParseInteger, which reports it if it is no number either.
        const char first = text_.front();
        DesignValue value = first == '\'' || first == '#' ? ParseString()
                            : first == '['                ? ParseSet()
                            : isIdentifierStart(first)    ? ParseIdentifier()
                                                          : ParseInteger();
        // Each parser takes what it understands off the front of text_, so anything left is an
        // error: "12abc" stops after 12 and fails here on "abc".
        if (!trim(text_).empty()) {
            Fail("unexpected text after the value");
        }
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& problem) const { throw EDesignError(line_, problem); }

    std::string TakeIdentifier() {
        std::size_t length = 0;
        while (length < text_.size() && isIdentifierPart(text_[length])) {
            ++length;
        }
        std::string identifier(text_.substr(0, length));
        text_.remove_prefix(length);
        return identifier;
    }

    DesignValue ParseIdentifier() {
        return DesignValue(line_, DesignValue::Kind::Identifier, 0, TakeIdentifier(), {});
    }

    // A text is a run of quoted pieces and character codes with nothing between them.
    // 'It''s'#13#10 gives It's followed by a carriage return and a line feed. A space between two
    // pieces ends the run, and Parse then rejects the rest.
    DesignValue ParseString() {
        std::string text;
        while (!text_.empty() && (text_.front() == '\'' || text_.front() == '#')) {
            if (text_.front() == '#') {
                text_.remove_prefix(1);
                std::size_t length = 0;
                while (length < text_.size() &&
                       std::isdigit(static_cast<unsigned char>(text_[length]))) {
                    ++length;
                }
                // More than three digits are refused before the conversion, so std::stoi cannot
                // overflow; #256 passes this step and fails at the range check.
                const int code = length == 0 || length > 3
                                     ? -1
                                     : std::stoi(std::string(text_.substr(0, length)));
                if (code < 0 || code > 255) {
                    Fail("a character code must be 0 to 255");
                }
                text += static_cast<char>(code);
                text_.remove_prefix(length);
                continue;
            }
            text_.remove_prefix(1);
            for (;;) {
                if (text_.empty()) {
                    Fail("a text is not closed");
                }
                const char c = text_.front();
                text_.remove_prefix(1);
                if (c != '\'') {
                    text += c;
                } else if (!text_.empty() && text_.front() == '\'') {
                    text += '\'';
                    text_.remove_prefix(1);
                } else {
                    break;
                }
            }
        }
        return DesignValue(line_, DesignValue::Kind::String, 0, std::move(text), {});
    }

    DesignValue ParseSet() {
        text_.remove_prefix(1);
        std::vector<std::string> members;
        text_ = trim(text_);
        // The empty set is handled apart because the loop below demands an identifier first. For
        // the same reason "[a,]" fails: after the comma another member must follow.
        if (!text_.empty() && text_.front() == ']') {
            text_.remove_prefix(1);
            return DesignValue(line_, DesignValue::Kind::Set, 0, {}, std::move(members));
        }
        for (;;) {
            text_ = trim(text_);
            if (text_.empty() || !isIdentifierStart(text_.front())) {
                Fail("a set holds identifiers only");
            }
            members.push_back(TakeIdentifier());
            text_ = trim(text_);
            if (!text_.empty() && text_.front() == ',') {
                text_.remove_prefix(1);
            } else if (!text_.empty() && text_.front() == ']') {
                text_.remove_prefix(1);
                break;
            } else {
                Fail("a set is not closed");
            }
        }
        return DesignValue(line_, DesignValue::Kind::Set, 0, {}, std::move(members));
    }

    // Reads an optional sign, an optional $ for hexadecimal, and digits. Parse has made sure that
    // text_ is not empty, so looking at its front is allowed here.
    DesignValue ParseInteger() {
        bool negative = false;
        if (text_.front() == '-' || text_.front() == '+') {
            negative = text_.front() == '-';
            text_.remove_prefix(1);
        }
        unsigned base = 10;
        if (!text_.empty() && text_.front() == '$') {
            base = 16;
            text_.remove_prefix(1);
        }
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (!text_.empty() && std::isxdigit(static_cast<unsigned char>(text_.front()))) {
            const char c = text_.front();
            // isxdigit lets a to f through in decimal numbers too, so these letters must stop the
            // loop here.
            if (base == 10 && !std::isdigit(static_cast<unsigned char>(c))) {
                break;
            }
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            value = value * base + digit;
            // Checked after each digit: value is at most 32 bits wide before the next
            // multiplication, so the 64-bit arithmetic cannot overflow however long the number is.
            if (value > 0xFFFFFFFFLL) {
                Fail("a number out of range");
            }
            text_.remove_prefix(1);
            ++digits;
        }
        if (digits == 0) {
            Fail("a value must be a number, an identifier, a text or a set");
        }
        if (base == 16) {
            // Hexadecimal gives the bit pattern of a signed 32-bit number: $FFFFFFFF becomes -1
            // and $7FFFFFFF stays 2147483647.
            value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        } else if (value > (negative ? 0x80000000LL : 0x7FFFFFFFLL)) {
            Fail("a number out of range");
        }
        return DesignValue(line_, DesignValue::Kind::Integer, negative ? -value : value, {}, {});
    }

    int line_;
    std::string_view text_;
};

struct ObjectLine {
    std::string name;
    std::string className;
};

// "object Name: Class", or nothing when the line is no object line.
std::optional<ObjectLine> parseObjectLine(int line, std::string_view text) {
    constexpr std::string_view kObject = "object ";
    // A line without this prefix is left for the caller to read as something else; once the prefix
    // matches, a malformed line is an error.
    if (text.substr(0, kObject.size()) != kObject) {
        return std::nullopt;
    }
    text.remove_prefix(kObject.size());
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        throw EDesignError(line, "an object line needs \"Name: Class\"");
    }
    // The first colon divides the line, so "object Button1: TButton" gives Button1 and TButton. A
    // second colon would end up in the class name and fail the check below.
    const std::string_view name = trim(text.substr(0, colon));
    const std::string_view className = trim(text.substr(colon + 1));
    auto valid = [](std::string_view identifier) {
        if (identifier.empty() || !isIdentifierStart(identifier.front())) {
            return false;
        }
        for (char c : identifier) {
            if (!isIdentifierPart(c)) {
                return false;
            }
        }
        return true;
    };
    if (!valid(name) || !valid(className)) {
        throw EDesignError(line, "an object line needs \"Name: Class\"");
    }
    return ObjectLine{std::string(name), std::string(className)};
}

}  // namespace

std::int32_t DesignValue::AsInteger() const {
    if (kind_ != Kind::Integer) {
        Fail("a number is expected");
    }
    return static_cast<std::int32_t>(integer_);
}

bool DesignValue::AsBoolean() const {
    // True and False are written as identifiers, in exactly this spelling.
    return AsEnum<bool>({{"True", true}, {"False", false}});
}

const std::string& DesignValue::AsString() const {
    if (kind_ != Kind::String) {
        Fail("a text is expected");
    }
    return text_;
}

const std::string& DesignValue::AsIdentifier() const {
    if (kind_ != Kind::Identifier) {
        Fail("an identifier is expected");
    }
    return text_;
}

const std::vector<std::string>& DesignValue::AsSet() const {
    if (kind_ != Kind::Set) {
        Fail("a set is expected");
    }
    return members_;
}

TColor DesignValue::AsColor() const {
    // A number is taken as it stands, high bit included: $80000005 arrives as -2147483643.
    // Anything else must be one of the names in the table, with matching case.
    if (kind_ == Kind::Integer) {
        return AsInteger();
    }
    const std::string& name = AsIdentifier();
    for (const auto& [colorName, color] : kColorNames) {
        if (colorName == name) {
            return color;
        }
    }
    Fail("unknown colour " + name);
}

void RegisterClass(std::string className, ComponentFactory factory) {
    // Registering a name again replaces the earlier factory.
    classes()[std::move(className)] = std::move(factory);
}

// Reads into an existing root, which must be of the class the design names. Components made before
// an error stay with the root as their owner; only the one that could not be named or held is
// deleted.
void DesignReader::Read(TComponent& root, std::string_view design) {
    DesignReader reader(root);
    std::vector<TComponent*> open;
    std::vector<TComponentRef<TComponent>> read;
    bool finished = false;
    int line = 0;
    std::size_t start = 0;
    // The comparison includes the end, so the text after a final line feed counts as one more,
    // empty line. The last step sets start to size + 1 and ends the loop.
    while (start <= design.size()) {
        std::size_t stop = design.find('\n', start);
        if (stop == std::string_view::npos) {
            stop = design.size();
        }
        const std::string_view text = trim(design.substr(start, stop - start));
        start = stop + 1;
        ++line;
        if (text.empty()) {
            continue;
        }
        if (finished) {
            throw EDesignError(line, "text after the last end");
        }
        if (const auto object = parseObjectLine(line, text)) {
            if (open.empty()) {
                if (object->className != root.ClassName()) {
                    throw EDesignError(line, "the design is of class " + object->className +
                                                 ", not " + std::string(root.ClassName()));
                }
                try {
                    root.SetName(object->name);
                } catch (const EComponentError& error) {
                    throw EDesignError(line, error.Message());
                }
                open.push_back(&root);
                continue;
            }
            const auto factory = classes().find(object->className);
            if (factory == classes().end()) {
                throw EDesignError(line, "unknown class " + object->className);
            }
            // The root owns all components, however deep they are nested, so a name must be unique
            // in the whole design. The nesting decides only who is asked to hold the component.
            TComponent* component = factory->second(&root);
            try {
                // Named before it is placed or given properties; this also binds a field of that
                // name in the root. Deleting it on failure takes it off the root's list again.
                component->SetName(object->name);
            } catch (const EComponentError& error) {
                delete component;
                throw EDesignError(line, error.Message());
            }
            // The outer component holds every non-visual component itself.
            const bool held =
                open.back()->ReadChild(component) || (open.size() == 1 && !component->HasParent());
            if (!held) {
                const std::string holder(open.back()->ClassName());
                delete component;
                throw EDesignError(line, "a " + holder + " cannot hold a " + object->className);
            }
            open.push_back(component);
            read.emplace_back(component);
            continue;
        }
        if (open.empty()) {
            throw EDesignError(line, "a design starts with an object line");
        }
        if (text == "end") {
            // Properties that follow this line belong to the object around it. When the outermost
            // one closes, only blank lines may follow.
            open.pop_back();
            finished = open.empty();
            continue;
        }
        // The first equals sign divides the line, so a text value such as 'a=b' keeps its own.
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            throw EDesignError(line, "a property line needs \"Name = value\"");
        }
        const std::string_view property = trim(text.substr(0, equals));
        const DesignValue value = ValueParser(line, trim(text.substr(equals + 1))).Parse();
        TComponent* component = open.back();
        if (!component->ReadProperty(property, value, reader)) {
            throw EDesignError(line, "unknown property " + std::string(property) + " of " +
                                         std::string(component->ClassName()));
        }
    }
    if (!finished) {
        throw EDesignError(line, "the design ends before its last end");
    }
    // Loaded waits until the whole design is read, so a component can count on the others being
    // there. The order is that of the object lines, with the root last. A reference can have
    // become null by its turn and is then skipped.
    for (const auto& component : read) {
        if (component.get() != nullptr) {
            component.get()->Loaded();
        }
    }
    root.Loaded();
}

}  // namespace vcl
