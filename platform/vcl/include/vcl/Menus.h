#pragma once

// Popup menus and their items. An item is a component of its owner and, once inserted, a
// part of its parent item's list; freeing it takes it out of both. Popup() shows the menu's
// items modally through the desktop and runs the chosen item's click after the menu has
// closed; the click may free the item, its siblings or the menu itself.

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Component.h"

namespace vcl {

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    // Frees its own items too.
    ~TMenuItem() override;
    std::string_view ClassName() const override { return "TMenuItem"; }

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }
    // A caption of "-" makes the item a separator line.
    bool IsLine() const { return caption_ == "-"; }

    TNotifyEvent OnClick;
    virtual void Click();

    TMenuItem* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // EMenuError for an index outside the list.
    TMenuItem* Items(int index) const;
    TMenuItem* operator[](int index) const { return Items(index); }
    int IndexOf(const TMenuItem* item) const;
    // EMenuError when the item is in a menu already or the index is outside 0 to Count().
    void Insert(int index, TMenuItem* item);
    void Add(TMenuItem* item) { Insert(Count(), item); }
    // Take an item out of the list without freeing it.
    void Delete(int index);
    void Remove(TMenuItem* item);

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;
    bool ReadChild(TComponent* child) override;

private:
    std::string caption_;
    bool checked_ = false;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

enum class TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    std::string_view ClassName() const override { return "TPopupMenu"; }

    // The menu's top-level items.
    TMenuItem* Items() const { return items_; }

    TPopupAlignment Alignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment alignment) { alignment_ = alignment; }
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool autoPopup) { autoPopup_ = autoPopup; }

    // Shows the menu at the screen point (its right edge there when right-aligned) and waits
    // for the user. The chosen item's click runs once the menu has closed; a library error
    // from it is shown in the standard error box.
    void Popup(int x, int y);

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;
    bool ReadChild(TComponent* child) override;

private:
    TMenuItem* items_;
    TPopupAlignment alignment_ = TPopupAlignment::paLeft;
    bool autoPopup_ = true;
};

}  // namespace vcl
