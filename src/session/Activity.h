#pragma once
// One playable mission of the gameplay scene. It hides itself when created; the activity manager
// shows the current one, which then announces its start after OnInitDelayTimer seconds.

#include "platform/core/Behaviour.h"
#include "platform/core/EventList.h"

class Activity : public hp::Behaviour {
public:
    int Cash = 100;                 ///< kept in the scene data; the completion reward is a fixed 1000
    float OnInitDelayTimer = 0.0f;  ///< seconds (scaled) between being shown and OnInit firing
    float OnCompleteDelayTimer =
        0.0f;                  ///< kept in the scene data; the delayed completion takes its own delay
    hp::EventList OnInit;      ///< fired when the activity starts
    hp::EventList OnComplete;  ///< fired when the activity is completed
    hp::EventList OnFailed;    ///< fired when the activity is failed

    /// Starts another start sequence (as being enabled does).
    void OnActivityInit();
    /// Completes after `delay` scaled seconds (cancelled if the activity is hidden first).
    void ActivityComplete(float delay);
    /// Completes now: adds 1000 to the cash balance (read with default 500), then fires OnComplete.
    void ActivityComplete();
    /// Fires OnFailed; nothing else.
    void ActivityFailed();

    void Awake() override;
    void OnEnable() override;

private:
    hp::Sequence StartSequence_(float delay);
    hp::Sequence CompleteSequence(float delay);
};
