#pragma once
// Singleton<T>::Instance (header-only because it is a template).

#include <typeinfo>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

template <class T>
std::string Singleton<T>::typeName() {
    return T::singletonName;
}

template <class T>
hp::Ref<T> Singleton<T>::Instance() {
    if (applicationIsQuitting) {
        hp::log::Warning("[Singleton] Instance '" + typeName() +
                         "' already destroyed on application quit. Won't create again - returning null.");
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(_lock);
    if (!_instance) {
        _instance = hp::FindObjectOfType<T>();
        if (hp::FindObjectsOfType<T>().size() > 1) {
            hp::log::Error(
                "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                "Reopening the scene might fix it.");
            return _instance;
        }
        if (!_instance) {
            hp::GameObject& singleton = hp::GameObject::Create();
            _instance = &singleton.AddComponent<T>();
            singleton.setName("(singleton) " + typeName());
            hp::DontDestroyOnLoad(singleton);
            hp::log::Info("[Singleton] An instance of " + typeName() + " is needed in the scene, so '" +
                          singleton.name() + "' was created with DontDestroyOnLoad.");
        } else {
            hp::log::Info("[Singleton] Using instance already created: " + _instance->gameObject().name());
        }
    }
    return _instance;
}
