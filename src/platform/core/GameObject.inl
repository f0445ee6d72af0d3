#pragma once
// Template members of GameObject and the object-finding functions.

#include "platform/core/Transform.h"

namespace hp {

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (size_t i = 0; i < transform().childCount(); ++i) {
        if (T* t = transform().GetChild(i)->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (size_t i = 0; i < transform().childCount(); ++i) {
        auto sub = transform().GetChild(i)->gameObject().GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = &transform(); t; t = t->parent()) {
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace hp
