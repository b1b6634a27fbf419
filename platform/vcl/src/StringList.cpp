/*
 * Keeps strings in order under int indexes, and checks an index given by the caller before it
 * reaches the vector.
 */
#include "vcl/StringList.h"

#include "vcl/Exceptions.h"
#include "vcl/Text.h"

namespace vcl {

const std::string& TStringList::Strings(int index) const {
    // On an empty list the limit is -1, so every index is refused.
    CheckIndex(index, Count() - 1);
    return strings_[static_cast<std::size_t>(index)];
}

int TStringList::Add(std::string text) {
    strings_.push_back(std::move(text));
    return Count() - 1;
}

void TStringList::Insert(int index, std::string text) {
    // Count() itself is allowed and appends: with three strings, 3 is valid here but not for
    // Delete.
    CheckIndex(index, Count());
    strings_.insert(strings_.begin() + index, std::move(text));
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count() - 1);
    strings_.erase(strings_.begin() + index);
}

int TStringList::IndexOf(std::string_view text) const {
    for (int i = 0; i < Count(); ++i) {
        if (SameText(strings_[static_cast<std::size_t>(i)], text)) {
            return i;
        }
    }
    return -1;
}

void TStringList::CheckIndex(int index, int limit) const {
    if (index < 0 || index > limit) {
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    }
}

}  // namespace vcl
