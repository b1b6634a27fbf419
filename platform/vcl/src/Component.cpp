/*
 * Keeps a tree of owned components, in which an owner frees what it holds and finds it again by
 * name. Each owner has a list in order of insertion, an index by name that ignores case, and a
 * table of fields that are bound to components by name. Naming, inserting and removing a component
 * must keep these three in step, which is why they go through Insert, Remove, BindField and
 * ClearField. The virtual-style readers at the end are the last stop when a design is loaded.
 */
#include "vcl/Component.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "vcl/Design.h"
#include "vcl/Exceptions.h"
#include "vcl/Text.h"

namespace vcl {

TComponent::TComponent(TComponent* owner) {
    if (owner != nullptr) {
        owner->InsertComponent(this);
    }
}

TComponent::~TComponent() {
    // Destroying comes before the children go, and this component leaves its own owner last, when
    // it holds nothing any more.
    Destroying();
    DestroyComponents();
    if (owner_ != nullptr) {
        owner_->RemoveComponent(this);
    }
}

void TComponent::SetName(std::string name) {
    if (name == name_) {
        return;
    }
    // An empty name is exempt: any number of components of one owner may be unnamed, as they never
    // enter the index.
    if (owner_ != nullptr && !name.empty()) {
        if (owner_->FindComponent(name) != nullptr) {
            throw EComponentError("A component named " + name + " already exists");
        }
    }
    // ClearField looks the field up by the component's current name, so it must run before the
    // name changes.
    if (owner_ != nullptr) {
        owner_->ClearField(this);
    }
    std::string previous = std::exchange(name_, std::move(name));
    if (owner_ == nullptr) {
        return;
    }
    // The index is still untouched here, so a refused name needs just the old name put back and
    // its field bound again before the error is thrown.
    if (!owner_->BindField(this)) {
        std::string refused = std::exchange(name_, std::move(previous));
        owner_->BindField(this);
        throw EComponentError("Field " + refused + " cannot hold a " + std::string(ClassName()));
    }
    if (!previous.empty()) {
        owner_->named_.erase(previous);
    }
    if (!name_.empty()) {
        owner_->named_.emplace(name_, this);
    }
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) {
        throw EComponentError("List index out of bounds (" + std::to_string(index) + ")");
    }
    return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) {
        return nullptr;
    }
    const auto found = named_.find(name);
    return found == named_.end() ? nullptr : found->second;
}

void TComponent::InsertComponent(TComponent* component) {
    if (component->owner_ != nullptr) {
        component->owner_->RemoveComponent(component);
    }
    // Names are unique within one owner, so a component that arrives with a name is checked
    // against those already here.
    if (!component->name_.empty() && FindComponent(component->name_) != nullptr) {
        throw EComponentError("A component named " + component->name_ + " already exists");
    }
    Insert(component);
    BindField(component);
}

void TComponent::RemoveComponent(TComponent* component) {
    // A component of another owner, or of none, is left alone, so a repeated call does no harm.
    if (component->owner_ != this) {
        return;
    }
    if (!destroying_) {
        ClearField(component);
    }
    Remove(component);
}

void TComponent::DestroyComponents() {
    // Each component is taken off the list before it is deleted. Its destructor then finds owner_
    // null and does not call back into RemoveComponent, and the loop ends even if a destructor
    // removes other components from this list.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        Remove(last);
        delete last;
    }
}

const std::any* TComponent::FindMethod(std::string_view name) const {
    auto found = methods_.find(name);
    return found == methods_.end() ? nullptr : &found->second;
}

bool TComponent::ReadProperty(std::string_view name, const DesignValue& value,
                              DesignReader& reader) {
    (void)reader;
    if (name == "Tag") {
        SetTag(value.AsInteger());
        return true;
    }
    // False travels back through the derived classes to DesignReader::Read, which turns it into an
    // error with the line number.
    return false;
}

bool TComponent::ReadChild(TComponent* child) {
    (void)child;
    return false;
}

bool TComponent::BindField(TComponent* component) {
    if (component->name_.empty()) {
        return true;
    }
    auto found = fields_.find(component->name_);
    // A name without a field counts as success; false means that the field exists and refused the
    // component.
    return found == fields_.end() || found->second.bind(component);
}

void TComponent::ClearField(TComponent* component) {
    if (component->name_.empty()) {
        return;
    }
    auto found = fields_.find(component->name_);
    if (found != fields_.end()) {
        found->second.clear(component);
    }
}

void TComponent::Insert(TComponent* component) {
    components_.push_back(component);
    if (!component->name_.empty()) {
        named_.emplace(component->name_, component);
    }
    component->owner_ = this;
}

// From the end, where components mostly leave: owners free them last-made first.
void TComponent::Remove(TComponent* component) {
    const auto found = std::find(components_.rbegin(), components_.rend(), component);
    if (found != components_.rend()) {
        // A reverse iterator's base() lies one element after the one it shows. For the last of
        // three, found.base() is the end, and stepping on once gives index 2, the element to
        // erase.
        components_.erase(std::next(found).base());
    }
    if (!component->name_.empty()) {
        named_.erase(component->name_);
    }
    component->owner_ = nullptr;
}

std::size_t TComponent::NameHash::operator()(std::string_view name) const {
    // FNV-1a over the folded bytes.
    std::size_t hash = 14695981039346656037u;
    for (const char c : name) {
        // Folding the case here keeps the hash in line with NameEqual: "Edit1" and "EDIT1" compare
        // equal, so they must land in the same bucket.
        hash ^= static_cast<unsigned char>(UpCase(c));
        hash *= 1099511628211u;
    }
    return hash;
}

bool TComponent::NameEqual::operator()(std::string_view a, std::string_view b) const {
    return SameText(a, b);
}

}  // namespace vcl
