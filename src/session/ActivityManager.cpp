/*
 * Chooses which child of a parent object is active, using an index kept by the save manager. Init
 * takes that manager, gathers the children and shows one; the unlock calls only store a new index,
 * which takes effect at the next NextActivity.
 */
#include "session/ActivityManager.h"

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/time/Time.h"

hp::Ref<ActivityManager> ActivityManager::Instance;

void ActivityManager::Awake() {
    if (!Instance) Instance = this;
}

void ActivityManager::Init() {
    // Must come before NextActivity, which falls back to index 0 when there is no save manager.
    saveManager = SaveManager::Instance;
    CollectActivities();
    NextActivity();
}

void ActivityManager::CollectActivities() {
    // Undoes a time stop left from earlier play, which would otherwise hold up scaled waits such
    // as an activity's start delay.
    hp::Time::setTimeScale(1.0f);
    Activity.clear();
    if (!Activities) return;
    hp::Transform& parent = Activities->transform();
    for (size_t i = 0; i < parent.childCount(); ++i) Activity.emplace_back(parent.GetChild(i)->gameObject());
}

void ActivityManager::NextActivity() {
    // Hiding comes before the index check, so a bad index leaves nothing on screen.
    for (auto& a : Activity)
        if (a) a->SetActive(false);
    int index = saveManager ? saveManager->Activity() : 0;
    // A stored index without an activity object is a content error: show nothing and say so.
    if (index < 0 || index >= static_cast<int>(Activity.size()) || !Activity[index]) {
        hp::log::Error("ActivityManager: no activity object for index {} ({} activities)", index,
                       Activity.size());
        return;
    }
    Activity[index]->SetActive(true);
}

void ActivityManager::NexActivityUnlock() {
    // No upper bound is applied here; NextActivity checks the range when it reads the index.
    if (saveManager) saveManager->setActivity(saveManager->Activity() + 1);
}

void ActivityManager::NexActivityUnlock(int i) {
    if (saveManager) saveManager->setActivity(i);
}

HP_REFLECT(ActivityManager)
    .staticField("Instance", &ActivityManager::Instance)
    .field("Activities", &ActivityManager::Activities)
    .field("Activity", &ActivityManager::Activity)
    .op("Init", &ActivityManager::Init)
    .op("NextActivity", &ActivityManager::NextActivity)
    .op("NexActivityUnlock", static_cast<void (ActivityManager::*)()>(&ActivityManager::NexActivityUnlock))
    .op("NexActivityUnlock",
        static_cast<void (ActivityManager::*)(int)>(&ActivityManager::NexActivityUnlock));
