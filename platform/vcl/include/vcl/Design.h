#pragma once

// Stored window designs, read property by property in the order the design lists them:
//
//   object Form1: TForm1
//     BorderStyle = bsNone
//     ClientWidth = 378
//     OnCreate = FormCreate
//     object Panel1: TPanel
//       Color = clWhite
//       OnClick = Panel1Click
//     end
//   end
//
// The outer object is the component being read, and its class must be that component's
// ClassName(). Every inner object is made by its class's registered factory, owned by the
// outer component and named (which binds the outer component's field of that name); it is
// then placed inside the object that encloses it (non-visual components nest in the outer
// object only, which holds them itself), given its properties in the order listed,
// and read with its own inner objects. Once all of the design is read, Loaded() runs for each
// component, in the order of the design. Values: integers (decimal, or hexadecimal after "$"),
// identifiers, texts in single quotes ('' for a quote, #nn for a character by its code, pieces
// joined without blanks) and sets such as [ofAllowMultiSelect]. An event names a method that
// the outer component published. Anything unknown is an EDesignError naming the line.

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Exceptions.h"
#include "vcl/Graphics.h"

namespace vcl {

class DesignValue {
public:
    enum class Kind { Integer, Identifier, String, Set };

    DesignValue(int line, Kind kind, std::int64_t integer, std::string text,
                std::vector<std::string> members)
        : line_(line),
          kind_(kind),
          integer_(integer),
          text_(std::move(text)),
          members_(std::move(members)) {}

    int Line() const { return line_; }
    Kind GetKind() const { return kind_; }

    std::int32_t AsInteger() const;
    bool AsBoolean() const;
    const std::string& AsString() const;
    const std::string& AsIdentifier() const;
    const std::vector<std::string>& AsSet() const;
    TColor AsColor() const;
    template <class Enum>
    Enum AsEnum(std::initializer_list<std::pair<std::string_view, Enum>> names) const;

    [[noreturn]] void Fail(const std::string& problem) const { throw EDesignError(line_, problem); }

private:
    int line_;
    Kind kind_;
    std::int64_t integer_;
    std::string text_;
    std::vector<std::string> members_;
};

class DesignReader {
public:
    // Reads the design into `root`; EDesignError for anything the design gets wrong.
    static void Read(TComponent& root, std::string_view design);

    // The root's published method that the value names, as the event type of the property.
    template <class Event>
    Event Method(const DesignValue& value) const;

private:
    explicit DesignReader(TComponent& root) : root_(root) {}
    TComponent& root_;
};

using ComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Makes the class known to designs by its name. Every class does so itself, in its own file,
// as the program starts.
void RegisterClass(std::string className, ComponentFactory factory);

// The same for a class that is made with its owner alone.
template <class Component>
void RegisterClass(std::string className) {
    RegisterClass(std::move(className),
                  [](TComponent* owner) -> TComponent* { return new Component(owner); });
}

template <class Enum>
Enum DesignValue::AsEnum(std::initializer_list<std::pair<std::string_view, Enum>> names) const {
    const std::string& identifier = AsIdentifier();
    for (const auto& [name, value] : names) {
        if (name == identifier) {
            return value;
        }
    }
    Fail("unknown value " + identifier);
}

template <class Event>
Event DesignReader::Method(const DesignValue& value) const {
    const std::string& name = value.AsIdentifier();
    const std::any* method = root_.FindMethod(name);
    if (method == nullptr) {
        value.Fail("unknown method " + name);
    }
    if (const Event* event = std::any_cast<Event>(method); event != nullptr) {
        return *event;
    }
    value.Fail("method " + name + " does not fit the event");
}

}  // namespace vcl
