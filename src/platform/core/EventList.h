#pragma once
// EventList: an ordered list of authored calls ({target, component, op, arg}) plus run-time listeners.
// Firing calls the authored entries in order, then the listeners in the order they were added. An
// entry whose target is gone (destroyed, or the component is missing) is skipped; a call that fails is
// logged and the rest still run.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Reflect.h"

namespace hp {

struct EventCall {
    ObjectId target;        ///< a GameObject or a component
    std::string component;  ///< component type name on a GameObject target; empty = the target itself
    std::string op;         ///< op name; when no op has that name, a settable field or property
    std::optional<Value> arg;
};

class EventList {
public:
    EventList() = default;
    // Copies carry the authored entries only: listeners belong to the run that added them.
    EventList(const EventList& o) : calls(o.calls) {}
    EventList& operator=(const EventList& o) {
        calls = o.calls;
        return *this;
    }
    EventList(EventList&&) = default;
    EventList& operator=(EventList&&) = default;

    /// Calls every authored entry, then every listener (as they were when it started: entries may
    /// change the list or destroy its owner).
    void Invoke() const;
    /// Adds a run-time listener.
    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    /// Removes the run-time listeners (authored entries stay).
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }

    std::vector<EventCall> calls;

    /// Runs one call; returns false (with a log line) when it could not be made. A gone target is
    /// skipped silently and counts as made.
    static bool invokeCall(const EventCall& call);

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace hp
