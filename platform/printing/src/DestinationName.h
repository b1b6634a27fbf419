#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "caseatoz/CaseAtoZ.h"

namespace printing {

// A destination as CUPS names it: "name" or "name/instance".
struct DestinationName {
    explicit DestinationName(std::string_view full) {
        auto slash = full.find('/');
        printer = full.substr(0, slash);
        if (slash != std::string_view::npos) {
            instance = full.substr(slash + 1);
        }
    }

    const char* instanceOrNull() const { return instance ? instance->c_str() : nullptr; }

    std::string printer;
    std::optional<std::string> instance;
};

// CUPS compares names and instances as it does here, folding only a to z.
inline bool sameDestination(std::string_view a, std::string_view b) {
    DestinationName first(a);
    DestinationName second(b);
    return caseatoz::equal(first.printer, second.printer) &&
           first.instance.has_value() == second.instance.has_value() &&
           (!first.instance || caseatoz::equal(*first.instance, *second.instance));
}

}  // namespace printing
