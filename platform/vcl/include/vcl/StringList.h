#pragma once

// An ordered list of texts.

#include <string>
#include <string_view>
#include <vector>

#include "vcl/Component.h"

namespace vcl {

class TStringList : public TObject {
public:
    std::string_view ClassName() const override { return "TStringList"; }

    int Count() const { return static_cast<int>(strings_.size()); }
    // EStringListError for an index outside the list.
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    int Add(std::string text);
    void Insert(int index, std::string text);
    void Delete(int index);
    void Clear() { strings_.clear(); }
    // The first entry equal to text, letters a to z compared without regard to case; -1 if none.
    int IndexOf(std::string_view text) const;

    auto begin() const { return strings_.begin(); }
    auto end() const { return strings_.end(); }

private:
    void CheckIndex(int index, int limit) const;
    std::vector<std::string> strings_;
};

}  // namespace vcl
