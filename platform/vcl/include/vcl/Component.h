#pragma once

// Objects and components. A component is made on the heap with its owner, which files it
// among its components and frees it when the owner itself goes, the last-made first. Freeing
// a component in any other way (also from inside one of its own events) takes it out of its
// owner first, and clears the owner's field that names it.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vcl/Events.h"

namespace vcl {

class DesignValue;
class DesignReader;

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    virtual std::string_view ClassName() const { return "TObject"; }
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    std::string_view ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return owner_; }

    const std::string& Name() const { return name_; }
    // Names are unique among an owner's components. A name that matches a field the owner
    // registered binds that field to this component. EComponentError for a name in use or a
    // field of another class.
    void SetName(std::string name);

    std::int32_t Tag() const { return tag_; }
    void SetTag(std::int32_t tag) { tag_ = tag; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    TComponent* FindComponent(std::string_view name) const;

    // Moves a component between owners.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();

    // A field of this component that holds the component of that name while it exists.
    template <class T>
    void RegisterField(std::string name, T*& field);

    // A method that a stored design can name as an event handler of this component's parts.
    template <class C, class... Args>
    void PublishMethod(std::string name, void (C::*method)(Args...));
    const std::any* FindMethod(std::string_view name) const;

    // Called for every component of a design once the whole design is read.
    virtual void Loaded() {}
    // Whether the component lies inside a parent control, as a control does; a design nests
    // the others in its outer object only.
    virtual bool HasParent() const { return false; }

    // Expires when the component is destroyed.
    std::weak_ptr<const void> Lifetime() const { return lifetime_; }

protected:
    // Marks the component as going: its components no longer clear its fields. A class whose
    // components refer back to it calls this and DestroyComponents() first in its destructor,
    // so that they go while it is still whole.
    void Destroying() { destroying_ = true; }

    // One property of a stored design; false when the class publishes no such property.
    virtual bool ReadProperty(std::string_view name, const DesignValue& value,
                              DesignReader& reader);
    // A component that a stored design nests inside this one; false when it cannot hold it.
    virtual bool ReadChild(TComponent* child);

private:
    friend class DesignReader;

    struct Field {
        std::function<bool(TComponent*)> bind;  // false when the component's class does not fit
        std::function<void(TComponent*)> clear;
    };

    // Component names as the system compares them: the letters a to z without regard to case.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    bool BindField(TComponent* component);
    void ClearField(TComponent* component);
    void Insert(TComponent* component);
    void Remove(TComponent* component);

    TComponent* owner_ = nullptr;
    bool destroying_ = false;
    std::string name_;
    std::int32_t tag_ = 0;
    std::vector<TComponent*> components_;
    // The named ones among components_, so that naming one more need not compare every name.
    std::unordered_map<std::string, TComponent*, NameHash, NameEqual> named_;
    std::map<std::string, Field, std::less<>> fields_;
    std::map<std::string, std::any, std::less<>> methods_;
    std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
};

// A reference that reads as null once its component is destroyed, for code that goes on
// after raising an event whose handler may have freed the component.
template <class T>
class TComponentRef {
public:
    explicit TComponentRef(T* component)
        : component_(component),
          lifetime_(component != nullptr ? component->Lifetime() : std::weak_ptr<const void>()) {}
    T* get() const { return lifetime_.expired() ? nullptr : component_; }

private:
    T* component_;
    std::weak_ptr<const void> lifetime_;
};

template <class T>
void TComponent::RegisterField(std::string name, T*& field) {
    fields_[std::move(name)] = Field{[&field](TComponent* component) {
                                         T* typed = dynamic_cast<T*>(component);
                                         if (typed == nullptr) {
                                             return false;
                                         }
                                         field = typed;
                                         return true;
                                     },
                                     [&field](TComponent* component) {
                                         if (static_cast<TComponent*>(field) == component) {
                                             field = nullptr;
                                         }
                                     }};
}

template <class C, class... Args>
void TComponent::PublishMethod(std::string name, void (C::*method)(Args...)) {
    C* self = static_cast<C*>(this);
    methods_[std::move(name)] = std::function<void(Args...)>(
        [self, method](Args... args) { (self->*method)(std::forward<Args>(args)...); });
}

}  // namespace vcl
