#pragma once

#include <cups/cups.h>

#include <string>
#include <utility>

namespace printing {

// A list of destinations that libcups keeps sorted as CUPS sorts them (by name, then by
// instance, folding a to z), freed with the object.
struct DestinationList {
    DestinationList() = default;
    DestinationList(DestinationList&& other) noexcept
        : count(std::exchange(other.count, 0)), dests(std::exchange(other.dests, nullptr)) {}
    DestinationList& operator=(DestinationList&& other) noexcept {
        std::swap(count, other.count);
        std::swap(dests, other.dests);
        return *this;
    }
    DestinationList(const DestinationList&) = delete;
    DestinationList& operator=(const DestinationList&) = delete;
    ~DestinationList() { cupsFreeDests(count, dests); }

    const cups_dest_t* begin() const { return dests; }
    const cups_dest_t* end() const { return dests + count; }

    int count = 0;
    cups_dest_t* dests = nullptr;
};

inline DestinationList copyOf(const DestinationList& list) {
    DestinationList copy;
    for (const cups_dest_t& dest : list) {
        copy.count = cupsCopyDest(const_cast<cups_dest_t*>(&dest), copy.count, &copy.dests);
    }
    return copy;
}

// "name" or "name/instance".
inline std::string fullName(const cups_dest_t& dest) {
    std::string name = dest.name;
    if (dest.instance != nullptr) {
        name += '/';
        name += dest.instance;
    }
    return name;
}

}  // namespace printing
