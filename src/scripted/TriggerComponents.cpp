/*
 * Small components that turn trigger contacts, clicks, delays and lifecycle callbacks into event
 * lists, plus one that keeps an arrow aimed. ConditionalTriggerEvents is an extra list that
 * TriggerEvents and ButtonEventsAssign refer to and fire after their own; it can be attached or
 * removed at run time. TaskTriggers and ButtonEventsAssign take over a button by clearing its
 * run-time listeners first, so the last one to do so receives the clicks.
 */
#include "scripted/TriggerComponents.h"

#include <fmt/format.h>

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "session/GameManager.h"

namespace {
void showButton(const hp::Ref<hp::Button>& b, bool v) {
    if (b) b->gameObject().SetActive(v);
}
}  // namespace

void ConditionalTriggerEvents::OnEvent() {
    OnTriggerEvent.Invoke();
}

void TaskTriggers::Start() {
    // Taken once, here. While ActionBtn is empty the button steps below do nothing, but the event
    // lists still fire.
    if (GameManager::instance) ActionBtn = GameManager::instance->ActionBtn;
}

void TaskTriggers::OnTriggerEnter(hp::Collider& other) {
    if (!other.CompareTag("Player")) return;
    OnTriggerEvent.Invoke();
    showButton(ActionBtn, true);
    if (ActionBtn) {
        // The button comes from GameManager and can serve several triggers, so listeners left by
        // another one must go; otherwise a click would run that trigger's ClickEvent too.
        ActionBtn->onClick.RemoveAllListeners();
        hp::Ref<TaskTriggers> self(this);
        ActionBtn->onClick.AddListener([self] {
            if (self) self->ClickEvent();
        });
    }
}

void TaskTriggers::OnTriggerExit(hp::Collider& other) {
    if (!other.CompareTag("Player")) return;
    OnExitEvent.Invoke();
    showButton(ActionBtn, false);
}

void TaskTriggers::ClickEvent() {
    OnClickEvent.Invoke();
    // One click uses the button up: it stays hidden until the player enters again or something
    // else shows it.
    showButton(ActionBtn, false);
}

bool TriggerEvents::tagPasses(const hp::Collider& other) const {
    // Only the first tag counts: with "Player" and "Enemy" listed, an Enemy collider is turned
    // away. An empty list lets nothing through.
    return !TriggerTags.empty() && other.CompareTag(TriggerTags[0]);
}

void TriggerEvents::OnTriggerEnter(hp::Collider& other) {
    if (!tagPasses(other)) return;
    OnTriggerEnterEvent.Invoke();
    // Read after the main list has fired, so a conditional list attached or removed by then
    // already counts for this entry.
    if (OnEnterConditionalEvents) OnEnterConditionalEvents->OnEvent();
}

void TriggerEvents::OnTriggerExit(hp::Collider& other) {
    if (!tagPasses(other)) return;
    OnTriggerExitEvent.Invoke();
    if (OnExitConditionalEvents) OnExitConditionalEvents->OnEvent();
}

void TriggerEvents::AddOnEnterConditionalEvent(ConditionalTriggerEvents& events) {
    OnEnterConditionalEvents = events;
}
void TriggerEvents::AddOnExitConditionalEvent(ConditionalTriggerEvents& events) {
    OnExitConditionalEvents = events;
}
void TriggerEvents::RemoveOnEnterConditionalEvent() {
    OnEnterConditionalEvents.reset();
}
void TriggerEvents::RemoveOnExitConditionalEvent() {
    OnExitConditionalEvents.reset();
}

void DelayTriggerEvent::TriggerEvent(float time) {
    StartSequence(Delay(time));
}

hp::Sequence DelayTriggerEvent::Delay(float time) {
    // The label chooses the path once, at the start: a plain wait without one, a countdown with
    // one. The countdown tests it again at each use, because it may go away between frames, and
    // runs on without it.
    if (!TimerText) {
        co_await hp::WaitSeconds(time);
        Events.Invoke();
        co_return;
    }
    float remaining = time;
    // A time of 0 skips the loop and fires the events at once.
    while (!hp::Mathf::Approximately(remaining, 0.0f)) {
        if (TimerText) {
            TimerText->gameObject().SetActive(true);
        }
        // MoveTowards stops at the target, so the count cannot overshoot: 0.01 left with a 0.02
        // step gives 0. While deltaTime is 0 the countdown stands still.
        remaining = hp::Mathf::MoveTowards(remaining, 0.0f, hp::Time::deltaTime());
        // Rounded to whole seconds: 2.6 shows as 3 and 2.4 as 2, so "0" is already up during about
        // the last half second.
        if (TimerText) TimerText->text = fmt::format("{:.0f}", remaining);
        co_await hp::NextFrame();
    }
    Events.Invoke();
    if (TimerText) TimerText->gameObject().SetActive(false);
}

void ButtonEventsAssign::AssignEvents() {
    if (!Button) {
        hp::log::Error("Button Not Assigned");
        return;
    }
    Button->gameObject().SetActive(true);
    Button->onClick.RemoveAllListeners();
    hp::Ref<ButtonEventsAssign> self(this);
    Button->onClick.AddListener([self] {
        if (self) self->Clicked();
    });
}

void ButtonEventsAssign::Clicked() {
    OnButtonClick.Invoke();
    if (ConditionalEvents) ConditionalEvents->OnEvent();
    // Hiding comes after both lists, so the button ends up hidden even if one of them showed it.
    showButton(Button, false);
}

void ButtonEventsAssign::AddConditionalEvent(ConditionalTriggerEvents& events) {
    ConditionalEvents = events;
}
void ButtonEventsAssign::RemoveConditionalEvent() {
    ConditionalEvents.reset();
}

void EventTriggers::OnEnable() {
    OnEnableEvent.Invoke();
}
void EventTriggers::Start() {
    OnStartEvent.Invoke();
}

void DestinationEvent::DPeventTrigger() {
    Departure_event.Invoke();
}
// There is no tag test here: whichever collider enters fires the departure list.
void DestinationEvent::OnTriggerEnter(hp::Collider&) {
    DPeventTrigger();
}
void DestinationEvent::OnTriggerExit(hp::Collider&) {
    if (!button) return;
    // Leaving drops the listeners as well as hiding the button, so it needs new ones before a
    // click does anything again at run time.
    button->onClick.RemoveAllListeners();
    button->gameObject().SetActive(false);
}

void ArrowController::Update() {
    // Aimed afresh each frame because either object may move; without a Target the last rotation
    // stays.
    if (Target) transform().LookAt(Target->transform().position());
}

HP_REFLECT(ConditionalTriggerEvents)
    .field("OnTriggerEvent", &ConditionalTriggerEvents::OnTriggerEvent)
    .op("OnEvent", &ConditionalTriggerEvents::OnEvent);
// ActionBtn is not registered as a field, since Start fills it from GameManager.
HP_REFLECT(TaskTriggers)
    .field("OnTriggerEvent", &TaskTriggers::OnTriggerEvent)
    .field("OnExitEvent", &TaskTriggers::OnExitEvent)
    .field("OnClickEvent", &TaskTriggers::OnClickEvent)
    .op("ClickEvent", &TaskTriggers::ClickEvent);
HP_REFLECT(TriggerEvents)
    .field("TriggerTags", &TriggerEvents::TriggerTags)
    .field("OnTriggerEnterEvent", &TriggerEvents::OnTriggerEnterEvent)
    .field("OnTriggerExitEvent", &TriggerEvents::OnTriggerExitEvent)
    .field("OnEnterConditionalEvents", &TriggerEvents::OnEnterConditionalEvents)
    .field("OnExitConditionalEvents", &TriggerEvents::OnExitConditionalEvents)
    .op("AddOnEnterConditionalEvent", &TriggerEvents::AddOnEnterConditionalEvent)
    .op("AddOnExitConditionalEvent", &TriggerEvents::AddOnExitConditionalEvent)
    .op("RemoveOnEnterConditionalEvent", &TriggerEvents::RemoveOnEnterConditionalEvent)
    .op("RemoveOnExitConditionalEvent", &TriggerEvents::RemoveOnExitConditionalEvent);
HP_REFLECT(DelayTriggerEvent)
    .field("Events", &DelayTriggerEvent::Events)
    .field("FocusPoint", &DelayTriggerEvent::FocusPoint)
    .field("foucsAuto", &DelayTriggerEvent::foucsAuto)
    .field("TimerText", &DelayTriggerEvent::TimerText)
    .op("TriggerEvent", &DelayTriggerEvent::TriggerEvent);
HP_REFLECT(ButtonEventsAssign)
    .field("Button", &ButtonEventsAssign::Button)
    .field("OnButtonClick", &ButtonEventsAssign::OnButtonClick)
    .field("ConditionalEvents", &ButtonEventsAssign::ConditionalEvents)
    .op("AssignEvents", &ButtonEventsAssign::AssignEvents)
    .op("AddConditionalEvent", &ButtonEventsAssign::AddConditionalEvent)
    .op("RemoveConditionalEvent", &ButtonEventsAssign::RemoveConditionalEvent);
HP_REFLECT(EventTriggers)
    .field("OnEnableEvent", &EventTriggers::OnEnableEvent)
    .field("OnStartEvent", &EventTriggers::OnStartEvent);
HP_REFLECT(DestinationEvent)
    .field("button", &DestinationEvent::button)
    .field("Departure_event", &DestinationEvent::Departure_event)
    .op("DPeventTrigger", &DestinationEvent::DPeventTrigger);
HP_REFLECT(ArrowController).field("Target", &ArrowController::Target);
