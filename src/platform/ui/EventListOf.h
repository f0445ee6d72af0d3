#pragma once
// EventListOf<T>: an event list whose run-time listeners receive a value (a slider's new value, an
// input field's text). It is an EventList for everything else: scene files author its calls the same
// way, and firing runs the authored calls first (each with its own authored argument, as the scene
// loader requires one for ops that take a parameter), then the listeners in the order they were added.
// Plain `void()` listeners are allowed too; RemoveAllListeners removes both kinds.

#include <functional>
#include <memory>
#include <utility>

#include "platform/core/EventList.h"

namespace hp {

template <class T>
class EventListOf : public EventList {
public:
    EventListOf() = default;
    // Copies carry the authored entries only (as EventList's do); each copy has its own value slot.
    EventListOf(const EventListOf& o) : EventList(o) {}
    EventListOf& operator=(const EventListOf& o) {
        EventList::operator=(o);
        return *this;
    }
    // A moved-from list keeps a usable (shared) slot, so firing it stays safe.
    EventListOf(EventListOf&& o) noexcept : EventList(std::move(o)), value_(o.value_) {}
    EventListOf& operator=(EventListOf&& o) noexcept {
        EventList::operator=(std::move(o));
        value_ = o.value_;
        return *this;
    }

    using EventList::AddListener;
    /// Adds a run-time listener that is handed the value the list is fired with.
    void AddListener(std::function<void(T)> fn) {
        EventList::AddListener([slot = value_, fn = std::move(fn)] { fn(*slot); });
    }
    /// Calls every authored entry, then every listener with `value`. Safe against a listener firing
    /// the same list again (each listener sees the value of the firing that called it).
    void Invoke(const T& value) const {
        T previous = std::exchange(*value_, value);
        EventList::Invoke();
        *value_ = std::move(previous);
    }

private:
    std::shared_ptr<T> value_ = std::make_shared<T>();
};

}  // namespace hp
