/*
 * Runs a mission's stages as event lists, some fired from timed sequences. Being enabled starts
 * the wait that ends in OnInit; completion pays the reward and fires OnComplete, at once or after
 * a delay of its own.
 */
#include "session/Activity.h"

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"
#include "session/PlayerPrefsManager.h"

void Activity::Awake() {
    gameObject().SetActive(false);
}

void Activity::OnEnable() {
    StartSequence(StartSequence_(OnInitDelayTimer));
}

void Activity::OnActivityInit() {
    StartSequence(StartSequence_(OnInitDelayTimer));
}

void Activity::ActivityComplete(float delay) {
    StartSequence(CompleteSequence(delay));
}

void Activity::ActivityComplete() {
    // The saturating add keeps a balance near the integer limit from wrapping to a negative.
    // Storing comes before OnComplete, so listeners that read the balance already see the reward:
    // 500 reads as 1500.
    PlayerPrefsManager::setCashPref(hp::Mathf::SaturatingAdd(PlayerPrefsManager::CashPref(), 1000));
    OnComplete.Invoke();
}

void Activity::ActivityFailed() {
    OnFailed.Invoke();
}

hp::Sequence Activity::StartSequence_(float delay) {
    co_await hp::WaitSeconds(delay);
    OnInit.Invoke();
}

hp::Sequence Activity::CompleteSequence(float delay) {
    co_await hp::WaitSeconds(delay);
    // Picks the overload without arguments, so the wait is not started again.
    ActivityComplete();
}

HP_REFLECT(Activity)
    .field("Cash", &Activity::Cash)
    .field("OnInitDelayTimer", &Activity::OnInitDelayTimer)
    .field("OnCompleteDelayTimer", &Activity::OnCompleteDelayTimer)
    .field("OnInit", &Activity::OnInit)
    .field("OnComplete", &Activity::OnComplete)
    .field("OnFailed", &Activity::OnFailed)
    .op("OnActivityInit", &Activity::OnActivityInit)
    .op("ActivityComplete", static_cast<void (Activity::*)()>(&Activity::ActivityComplete))
    .op("ActivityComplete", static_cast<void (Activity::*)(float)>(&Activity::ActivityComplete))
    .op("ActivityFailed", &Activity::ActivityFailed);
