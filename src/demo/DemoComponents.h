#pragma once
// A few small components for the engine's demo scene ("Demo"): they show the frame loop, sequences,
// event lists and clicks working, headless or in a window.

#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Clickable.h"
#include "platform/core/EventList.h"
#include "platform/core/Object.h"

namespace hp {
class GameObject;
}

namespace demo {

/// Turns its object about the world up axis.
class DemoSpinner : public hp::Behaviour {
public:
    float degreesPerSecond = 90.0f;  ///< turning speed, degrees per scaled second
    void Update() override;
};

/// Logs "tick N" every `interval` scaled seconds; after `limit` ticks fires `onDone` once.
class DemoTicker : public hp::Behaviour {
public:
    float interval = 1.0f;  ///< seconds between ticks
    int limit = 3;          ///< ticks before onDone fires
    int ticks = 0;          ///< ticks so far
    hp::EventList onDone;
    void Start() override;

private:
    hp::Sequence Run();
};

/// A door that opens by hiding its panel.
class DemoDoor : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> panel;  ///< the object hidden when the door opens
    bool isOpen = false;
    void Open();
};

/// A minimal clickable button: fires `onClick` when clicked while active and interactable.
class DemoButton : public hp::Behaviour, public hp::Clickable {
public:
    bool interactable = true;
    hp::EventList onClick;
    bool Click(std::string& whyNot) override;
};

}  // namespace demo
