#pragma once
// Dispatcher: the component whose timed sequence (started on the citizen) runs the behaviour steps
// and carries an interaction through its link states.

#include <functional>
#include <map>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"

class GajoCitizen;

class Dispatcher : public hp::Behaviour {
public:
    using StopInteractionHandler = std::function<void()>;

    hp::Ref<GajoCitizen> _owner;
    bool isDispatcherActive = false;
    int lastActionPerformed = -1;  ///< not used

    /// Subscribers of the stop request, by subscription id (raised in id order).
    static inline std::map<int, StopInteractionHandler> requestStopInteraction;
    static int subscribe(StopInteractionHandler h);
    static void unsubscribe(int id);

    /// The dispatch sequence: waits 1 s, then loops while the owner exists, by its handler's link
    /// state (NEPIA: one behaviour pass; WANTS_TO_GET_LINK: waits dispatcherSpeed, then IN_LINK;
    /// IN_LINK: ends the interaction on both sides, waits 1 s), with a frame's wait each turn. A pass
    /// finding its owner not alive only waits a frame.
    hp::Sequence init();
    /// One behaviour pass: mood and gait, "value_MoodArousal", processBehavior; then waits the loop's
    /// dispatcherSpeed.
    hp::Sequence dispatch();
    /// Exuberance or relaxation from the mood's sign pattern; passes both to the gait.
    void overlaysLocomotionWithEmotion();
    /// Recounts the owner's neighbours over the factory list ("collision" when closer than hitDistance).
    void hitTest();
    void setOwner(GajoCitizen* owner);
    void enable() { isDispatcherActive = true; }
    void disable() { isDispatcherActive = false; }
    bool isActive() const { return isDispatcherActive; }
    void die();
    /// Raises requestStopInteraction when it has subscribers (the argument is not passed on).
    void PublishStopInteractionOfPartner(GajoCitizen* g1);

private:
    static inline int nextSubscription_ = 1;
};
