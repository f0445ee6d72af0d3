#pragma once
// The generic components activities are authored with: they turn the player walking into a volume, a
// button press, a component being enabled or a delay running out into calls of event lists.

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/EventList.h"
#include "platform/core/Object.h"

namespace hp {
class Button;
class Collider;
class GameObject;
class Text;
class Transform;
}  // namespace hp

/// An extra event list that a trigger or an armed button can carry for a while.
class ConditionalTriggerEvents : public hp::Behaviour {
public:
    hp::EventList OnTriggerEvent;
    /// Fires OnTriggerEvent.
    void OnEvent();
};

/// Drives the shared context action button: entering arms it with this volume's click.
class TaskTriggers : public hp::Behaviour {
public:
    hp::EventList OnTriggerEvent;  ///< fired when the player enters
    hp::EventList OnExitEvent;     ///< fired when the player leaves
    hp::EventList OnClickEvent;    ///< fired when the player presses the action button inside
    /// Fires OnClickEvent and hides the action button.
    void ClickEvent();

    void Start() override;
    void OnTriggerEnter(hp::Collider& other) override;
    void OnTriggerExit(hp::Collider& other) override;

private:
    hp::Ref<hp::Button> ActionBtn;
};

/// Fires its lists when a collider with the first listed tag enters or leaves.
class TriggerEvents : public hp::Behaviour {
public:
    std::vector<std::string> TriggerTags{"Player"};  ///< only element 0 is compared
    hp::EventList OnTriggerEnterEvent;
    hp::EventList OnTriggerExitEvent;
    hp::Ref<ConditionalTriggerEvents> OnEnterConditionalEvents;
    hp::Ref<ConditionalTriggerEvents> OnExitConditionalEvents;

    void AddOnEnterConditionalEvent(ConditionalTriggerEvents& events);
    void AddOnExitConditionalEvent(ConditionalTriggerEvents& events);
    void RemoveOnEnterConditionalEvent();
    void RemoveOnExitConditionalEvent();

    void OnTriggerEnter(hp::Collider& other) override;
    void OnTriggerExit(hp::Collider& other) override;

private:
    bool tagPasses(const hp::Collider& other) const;
};

/// Fires Events after a delay, optionally counting down on a label.
class DelayTriggerEvent : public hp::Behaviour {
public:
    hp::EventList Events;               ///< fired when the delay ends
    hp::Ref<hp::Transform> FocusPoint;  ///< scene data; not used
    bool foucsAuto = false;             ///< scene data; not used
    hp::Ref<hp::Text> TimerText;        ///< optional countdown label

    /// Starts a delay of `time` scaled seconds (each call starts an independent one).
    void TriggerEvent(float time);

private:
    hp::Sequence Delay(float time);
};

/// Arms an on-screen button with this component's click handler.
class ButtonEventsAssign : public hp::Behaviour {
public:
    hp::Ref<hp::Button> Button;
    hp::EventList OnButtonClick;
    hp::Ref<ConditionalTriggerEvents> ConditionalEvents;

    void AssignEvents();
    void AddConditionalEvent(ConditionalTriggerEvents& events);
    void RemoveConditionalEvent();

private:
    void Clicked();
};

/// Fires OnEnableEvent each time it is enabled and OnStartEvent once when it starts.
class EventTriggers : public hp::Behaviour {
public:
    hp::EventList OnEnableEvent;
    hp::EventList OnStartEvent;
    void OnEnable() override;
    void Start() override;
};

/// Fires Departure_event when anything enters; disarms `button` when anything leaves.
class DestinationEvent : public hp::Behaviour {
public:
    hp::Ref<hp::Button> button;
    hp::EventList Departure_event;
    void DPeventTrigger();
    void OnTriggerEnter(hp::Collider& other) override;
    void OnTriggerExit(hp::Collider& other) override;
};

/// Turns its object to look at Target every frame.
class ArrowController : public hp::Behaviour {
public:
    hp::Ref<hp::GameObject> Target;
    void Update() override;
};
