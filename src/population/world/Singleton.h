#pragma once
// Singleton<T>: a scene-component base that finds or creates the one component of type T.
//
// Per T it keeps three statics: the recorded instance (none at first), a lock (never contended: every
// call runs on the main thread) and `applicationIsQuitting`, set when an instance is destroyed.
// `Instance()` looks the component up in the loaded scenes, or creates an object "(singleton) T" that
// survives scene loads; see Instance() for the log lines. Nothing in the population world reads it:
// the factory and Global are added as components directly.

#include <mutex>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

template <class T>
class Singleton : public hp::Behaviour {
public:
    /// The recorded instance; looked up (or created) on first use. None after application quit (with a
    /// warning), and the recorded one with an error when the scene holds more than one T.
    static hp::Ref<T> Instance();

    static hp::Ref<T> _instance;
    static std::mutex _lock;
    static bool applicationIsQuitting;

    void OnDestroy() override { applicationIsQuitting = true; }

    /// Short type name used in the log lines ("CitizenFactory", "Global").
    static std::string typeName();
};

template <class T>
hp::Ref<T> Singleton<T>::_instance;
template <class T>
std::mutex Singleton<T>::_lock;
template <class T>
bool Singleton<T>::applicationIsQuitting = false;

#include "population/world/Singleton.inl"
