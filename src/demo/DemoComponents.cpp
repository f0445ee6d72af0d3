/*
 * Runs four small scene components: a spinner turned on each update, a ticker that counts in a
 * sequence, a door and a clickable button. The ticker and the button announce results through
 * event lists, and the registrations at the end expose the fields and the door's Open by name.
 */
#include "demo/DemoComponents.h"

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/time/Time.h"

namespace demo {

using namespace hp;

void DemoSpinner::Update() {
    transform().Rotate(Vec3::up, degreesPerSecond * Time::deltaTime(), Space::World);
}

void DemoTicker::Start() {
    StartSequence(Run());
}

// The count is kept in the reflected field, not in a local. With limit 3 and ticks starting at 1
// it waits two intervals; with ticks already at limit it fires onDone without waiting.
Sequence DemoTicker::Run() {
    while (ticks < limit) {
        co_await WaitSeconds(interval);
        ++ticks;
        log::Info("tick {}", ticks);
    }
    onDone.Invoke();
}

void DemoDoor::Open() {
    if (isOpen) return;
    isOpen = true;
    if (panel) panel->SetActive(false);
    log::Info("door opened");
}

bool DemoButton::Click(std::string& whyNot) {
    if (!gameObject().activeInHierarchy()) {
        whyNot = "hidden";
        return false;
    }
    if (!interactable || !enabled()) {
        whyNot = "not interactable";
        return false;
    }
    onClick.Invoke();
    return true;
}

HP_REFLECT(DemoSpinner).field("degreesPerSecond", &DemoSpinner::degreesPerSecond);
HP_REFLECT(DemoTicker)
    .field("interval", &DemoTicker::interval)
    .field("limit", &DemoTicker::limit)
    .field("ticks", &DemoTicker::ticks)
    .field("onDone", &DemoTicker::onDone);
HP_REFLECT(DemoDoor)
    .field("panel", &DemoDoor::panel)
    .field("isOpen", &DemoDoor::isOpen)
    .op("Open", &DemoDoor::Open);
HP_REFLECT(DemoButton)
    .field("interactable", &DemoButton::interactable)
    .field("onClick", &DemoButton::onClick);

}  // namespace demo
