/*
 * Keeps menu items in a tree and shows its top level as a popup menu. TPopupMenu holds its items
 * under a root item of its own, copies them into desktop entries in the same order, and turns the
 * index that comes back into a click. A child's parent_ and its place in items_ belong together:
 * Insert and Delete change both, and a dying item takes itself out of its parent.
 */
#include "vcl/Menus.h"

#include <algorithm>

#include "Dispatch.h"
#include "desktop/Desktop.h"
#include "vcl/Design.h"

namespace vcl {

namespace {

// A design can name the popup menu and its items.
[[maybe_unused]] const bool kRegistered = [] {
    RegisterClass<TPopupMenu>("TPopupMenu");
    RegisterClass<TMenuItem>("TMenuItem");
    return true;
}();

}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    while (!items_.empty()) {
        // The child's destructor removes it from items_ through parent_, which is what makes the
        // loop end. Starting at the back leaves no later items to shift.
        delete items_.back();
    }
    if (parent_ != nullptr) {
        parent_->Remove(this);
    }
}

void TMenuItem::Click() {
    Raise(OnClick, this);
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count()) {
        throw EMenuError("Menu index out of range");
    }
    return items_[static_cast<std::size_t>(index)];
}

// From the end, where items mostly leave: an item frees its own items last first.
int TMenuItem::IndexOf(const TMenuItem* item) const {
    const auto found = std::find(items_.rbegin(), items_.rend(), item);
    // Turns the reverse position into a forward index: of three items the last is 3 from rend and
    // gives 2, the first is 1 from it and gives 0.
    return found == items_.rend() ? -1 : static_cast<int>(items_.rend() - found) - 1;
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    // An item has one parent at most, as both would free it. The checks come first, so a refused
    // insert changes nothing.
    if (item->parent_ != nullptr) {
        throw EMenuError("Menu inserted twice");
    }
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count()) {
        throw EMenuError("Menu index out of range");
    }
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

void TMenuItem::Delete(int index) {
    // Items checks the range. The item is only detached and not freed, so the caller must free it
    // or insert it elsewhere.
    TMenuItem* item = Items(index);
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
}

void TMenuItem::Remove(TMenuItem* item) {
    const int index = IndexOf(item);
    if (index < 0) {
        throw EMenuError("Menu item not found");
    }
    Delete(index);
}

bool TMenuItem::ReadProperty(std::string_view name, const DesignValue& value,
                             DesignReader& reader) {
    if (name == "Caption") {
        SetCaption(value.AsString());
    } else if (name == "Checked") {
        SetChecked(value.AsBoolean());
    } else if (name == "OnClick") {
        OnClick = reader.Method<TNotifyEvent>(value);
    } else {
        return TComponent::ReadProperty(name, value, reader);
    }
    return true;
}

bool TMenuItem::ReadChild(TComponent* child) {
    auto* item = dynamic_cast<TMenuItem*>(child);
    // Only menu items can hang under an item; another component is left to the caller.
    if (item == nullptr) {
        return false;
    }
    Add(item);
    return true;
}

// The root has no owner, so the destructor has to delete it.
TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() {
    Destroying();
    // Items destroyed here remove themselves from their parent, so the root must still be alive.
    // Deleting it afterwards frees the items that remain.
    DestroyComponents();
    delete items_;
}

void TPopupMenu::Popup(int x, int y) {
    std::vector<desktop::MenuEntry> entries;
    // Filled in step with entries, separators included, so the chosen index fits both. The
    // references notice items deleted while the menu is open.
    std::vector<TComponentRef<TMenuItem>> shown;
    for (int i = 0; i < items_->Count(); ++i) {
        TMenuItem* item = items_->Items(i);
        desktop::MenuEntry entry;
        entry.separator = item->IsLine();
        entry.caption = entry.separator ? std::string() : item->Caption();
        entry.checked = item->Checked();
        entries.push_back(std::move(entry));
        shown.emplace_back(item);
    }
    // paCenter opens like paLeft.
    const auto alignment = alignment_ == TPopupAlignment::paRight ? desktop::MenuAlignment::Right
                                                                  : desktop::MenuAlignment::Left;
    const auto chosen = desktop::current().popupMenu(desktop::Point{x, y}, alignment, entries);
    // The menu, or the item, may have gone while the menu was open.
    if (!chosen || *chosen >= shown.size()) {
        return;
    }
    // Only locals are used from here on, because this object may no longer exist.
    TMenuItem* item = shown[*chosen].get();
    if (item != nullptr && !item->IsLine()) {
        detail::GuardEvent([item] { item->Click(); });
    }
}

bool TPopupMenu::ReadProperty(std::string_view name, const DesignValue& value,
                              DesignReader& reader) {
    if (name == "Alignment") {
        SetAlignment(value.AsEnum<TPopupAlignment>({{"paLeft", TPopupAlignment::paLeft},
                                                    {"paRight", TPopupAlignment::paRight},
                                                    {"paCenter", TPopupAlignment::paCenter}}));
    } else if (name == "AutoPopup") {
        SetAutoPopup(value.AsBoolean());
    } else {
        return TComponent::ReadProperty(name, value, reader);
    }
    return true;
}

bool TPopupMenu::ReadChild(TComponent* child) {
    auto* item = dynamic_cast<TMenuItem*>(child);
    if (item == nullptr) {
        return false;
    }
    // Designed items join the root's list, the one Popup shows.
    items_->Add(item);
    return true;
}

}  // namespace vcl
