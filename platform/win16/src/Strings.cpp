/*
 * Formats text from a block of packed 16-bit arguments. wvsprintf walks the format, readSpec
 * parses each conversion and convert takes its argument from an ArgumentReader, which only moves
 * forward. ArgumentBlock builds such a block in the layout the reader expects, so the order and
 * widths of its calls must match the format.
 */
#include "win16/Strings.h"

#include <cstring>
#include <string>

#include "win16/GlobalMemory.h"

namespace win16 {

namespace {

struct Spec {
    bool left = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    // -1 means that no precision was given; 0 is a real one and cuts a %s to nothing.
    int precision = -1;
    bool wide = false;  // the "l" prefix
    char conversion = 0;
};

class ArgumentReader {
public:
    explicit ArgumentReader(const void* args) : next_(static_cast<const BYTE*>(args)) {}

    // Read byte by byte, low byte first, so the block needs no alignment.
    std::uint16_t word() {
        const std::uint16_t value = static_cast<std::uint16_t>(next_[0] | (next_[1] << 8));
        next_ += 2;
        return value;
    }
    std::uint32_t dword() {
        // The low word comes first, so the two reads must stay separate statements in this order.
        const std::uint32_t low = word();
        return low | (static_cast<std::uint32_t>(word()) << 16);
    }

private:
    const BYTE* next_;
};

// Flags may come in any order and repeat, and a leading 0 is a flag, not part of the width: "08lX"
// gives zeroPad, width 8, wide and X. The result points past the conversion letter, or at the
// terminator when the format ends early.
const char* readSpec(const char* p, Spec& spec) {
    for (;; ++p) {
        if (*p == '-') {
            spec.left = true;
        } else if (*p == '0') {
            spec.zeroPad = true;
        } else if (*p == '#') {
            spec.alternate = true;
        } else {
            break;
        }
    }
    while (*p >= '0' && *p <= '9') {
        spec.width = spec.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
        ++p;
        spec.precision = 0;
        while (*p >= '0' && *p <= '9') {
            spec.precision = spec.precision * 10 + (*p++ - '0');
        }
    }
    if (*p == 'l' || *p == 'L') {
        spec.wide = true;
        ++p;
    }
    spec.conversion = *p;
    return *p == '\0' ? p : p + 1;
}

std::string digits(std::uint32_t value, unsigned base, bool upper) {
    const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // The loop runs at least once, so that 0 gives "0" and not an empty text.
    do {
        text.insert(text.begin(), symbols[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

// Zeros go between the sign and the digits, spaces before both: "%#06x" of 255 gives "0x00ff",
// "%#6x" gives "  0xff". Left alignment wins over zero padding, and a text longer than the width
// is not cut.
std::string pad(std::string sign, std::string body, const Spec& spec, bool numeric) {
    const std::size_t length = sign.size() + body.size();
    const std::size_t width = static_cast<std::size_t>(spec.width);
    if (length >= width) {
        return sign + body;
    }
    const std::size_t fill = width - length;
    if (spec.left) {
        return sign + body + std::string(fill, ' ');
    }
    if (spec.zeroPad && numeric) {
        return sign + std::string(fill, '0') + body;
    }
    return std::string(fill, ' ') + sign + body;
}

std::string convert(const Spec& spec, ArgumentReader& args) {
    switch (spec.conversion) {
        case 'd':
        case 'i': {
            // Without the "l" prefix the word is sign-extended, so 0xFFFF prints as -1.
            const std::int32_t value = spec.wide ? static_cast<std::int32_t>(args.dword())
                                                 : static_cast<std::int16_t>(args.word());
            // Negating as unsigned also works for -2147483648, whose magnitude no int32 holds.
            const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                                      : static_cast<std::uint32_t>(value);
            return pad(value < 0 ? "-" : "", digits(magnitude, 10, false), spec, true);
        }
        case 'u':
            return pad("", digits(spec.wide ? args.dword() : args.word(), 10, false), spec, true);
        case 'x':
        case 'X': {
            const bool upper = spec.conversion == 'X';
            const std::uint32_t value = spec.wide ? args.dword() : args.word();
            return pad(spec.alternate ? (upper ? "0X" : "0x") : "", digits(value, 16, upper), spec,
                       true);
        }
        case 'c':
            return pad("", std::string(1, static_cast<char>(args.word() & 0xFF)), spec, false);
        case 's': {
            const FarPtr text = args.dword();
            std::string body = text == 0 ? "(null)" : ReadFarString(text);
            // The precision cuts "(null)" too: "%.3s" of a null pointer gives "(nu". The text
            // still needs its terminator, as it is read whole first.
            if (spec.precision >= 0 && body.size() > static_cast<std::size_t>(spec.precision)) {
                body.resize(static_cast<std::size_t>(spec.precision));
            }
            return pad("", body, spec, false);
        }
        // An unknown letter prints as itself and takes no argument, so later conversions stay in
        // step.
        default:
            return std::string(1, spec.conversion);
    }
}

}  // namespace

int lstrlen(const char* text) {
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

ArgumentBlock& ArgumentBlock::word(std::uint16_t value) {
    bytes_.push_back(static_cast<BYTE>(value & 0xFF));
    bytes_.push_back(static_cast<BYTE>(value >> 8));
    return *this;
}

ArgumentBlock& ArgumentBlock::integer(std::int16_t value) {
    return word(static_cast<std::uint16_t>(value));
}

// Low word first, so 0x12345678 is stored as 78 56 34 12, as ArgumentReader::dword reads it.
ArgumentBlock& ArgumentBlock::dword(std::uint32_t value) {
    word(static_cast<std::uint16_t>(value & 0xFFFF));
    return word(static_cast<std::uint16_t>(value >> 16));
}

ArgumentBlock& ArgumentBlock::farPointer(FarPtr text) {
    return dword(text);
}

int wvsprintf(char* out, const char* format, const void* args) {
    ArgumentReader reader(args);
    std::string text;
    for (const char* p = format; *p != '\0' && text.size() < WVSPRINTF_LIMIT;) {
        if (*p != '%') {
            text.push_back(*p++);
            continue;
        }
        if (p[1] == '%') {
            text.push_back('%');
            p += 2;
            continue;
        }
        Spec spec;
        p = readSpec(p + 1, spec);
        // A format that ends within a conversion adds nothing, and p then stands on the
        // terminator, which ends the loop.
        if (spec.conversion != '\0') {
            text += convert(spec, reader);
        }
    }
    // One conversion can carry the text past the limit. The cut leaves room for the terminator, so
    // `out` receives at most WVSPRINTF_LIMIT bytes.
    if (text.size() > WVSPRINTF_LIMIT - 1) {
        text.resize(WVSPRINTF_LIMIT - 1);
    }
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return static_cast<int>(text.size());
}

}  // namespace win16
