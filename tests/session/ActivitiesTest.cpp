// The activity manager shows the stored activity; activities announce, complete and fail.

#include <gtest/gtest.h>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/prefs/PlayerPrefs.h"
#include "session/Activity.h"
#include "session/ActivityManager.h"
#include "session/SaveManager.h"

namespace {

// Builds a row of activities under one parent and checks which of them the manager shows and what
// their events do. The stored "Activity" number links the two sides: the manager reads it to
// choose a child by index, and unlocking writes it. Cash is kept in the same preferences, so tests
// set and read those keys directly. The manager shows nothing until Init or NextActivity is
// called.
class Activities : public ::testing::Test {
protected:
    hp::Engine engine{hp::EngineOptions{.root = {}, .dataDir = {}, .headless = true, .seed = 1}};
    std::vector<Activity*> acts;
    ActivityManager* manager = nullptr;

    void build(int count) {
        // The save manager is created first and the activity manager last, when the children it
        // will choose from exist. The order in which children are added gives them their index.
        hp::GameObject::Create("Save").AddComponent<SaveManager>();
        auto& parent = hp::GameObject::Create("Activities");
        for (int i = 0; i < count; ++i) {
            auto& child = hp::GameObject::Create("Activity" + std::to_string(i));
            child.transform().SetParent(&parent.transform());
            acts.push_back(&child.AddComponent<Activity>());
        }
        manager = &hp::GameObject::Create("Manager").AddComponent<ActivityManager>();
        manager->Activities = parent;
    }
    // The index is not checked, so i must be below the count passed to build().
    bool shown(int i) const { return acts[i]->gameObject().activeSelf(); }
};

TEST_F(Activities, ShowsOnlyTheStoredActivity) {
    build(3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(shown(i)) << "each activity hides itself when created";
    manager->Init();
    EXPECT_TRUE(shown(0)) << "no stored index shows activity 0";
    // Writing the preference alone changes nothing on screen. NextActivity reads it again and
    // switches from 0 to 2.
    hp::PlayerPrefs::SetInt("Activity", 2);
    manager->NextActivity();
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(shown(2));
}

TEST_F(Activities, InitFiresAfterItsDelayAndIsCancelledByHiding) {
    build(2);
    int inits = 0;
    // Set before Init shows the activity, since showing it starts the delay. The checks at 0.9 s
    // and 1.1 s bracket the 1 s.
    acts[0]->OnInitDelayTimer = 1.0f;
    acts[0]->OnInit.AddListener([&] { ++inits; });
    manager->Init();
    engine.advance(0.9);
    EXPECT_EQ(inits, 0);
    engine.advance(0.2);
    EXPECT_EQ(inits, 1);

    int completes = 0;
    acts[0]->OnComplete.AddListener([&] { ++completes; });
    acts[0]->ActivityComplete(2.5f);
    engine.advance(1.0);
    // Hidden 1 s into a 2.5 s delay. The 3 s that follow run well past the moment it would have
    // completed.
    acts[0]->gameObject().SetActive(false);
    engine.advance(3.0);
    EXPECT_EQ(completes, 0) << "hiding the activity cancels its delayed completion";
}

TEST_F(Activities, CompletionAddsAThousandToTheCashShownOnScreen) {
    build(1);
    int completes = 0;
    acts[0]->OnComplete.AddListener([&] { ++completes; });
    acts[0]->ActivityComplete();
    // 500 + 1000. The fallback of -1 would reveal a key that was never written.
    EXPECT_EQ(hp::PlayerPrefs::GetInt("Cash", -1), 1500) << "a fresh installation starts from 500";
    // Overwrites the stored amount to show that completion adds to the current value: 300 + 1000 =
    // 1300, not 2500.
    hp::PlayerPrefs::SetInt("Cash", 300);
    acts[0]->ActivityComplete();
    EXPECT_EQ(hp::PlayerPrefs::GetInt("Cash", -1), 1300);
    EXPECT_EQ(completes, 2) << "nothing guards a second completion";
    int fails = 0;
    acts[0]->OnFailed.AddListener([&] { ++fails; });
    // Failing runs its own event and leaves the cash alone.
    acts[0]->ActivityFailed();
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(hp::PlayerPrefs::GetInt("Cash", -1), 1300);
}

TEST_F(Activities, UnlockingTheNextActivityOnlyStoresIt) {
    build(6);
    hp::PlayerPrefs::SetInt("Activity", 4);
    manager->Init();
    // Stores 4 + 1 = 5, the last of the six activities, while activity 4 stays on screen.
    manager->NexActivityUnlock();
    EXPECT_EQ(hp::PlayerPrefs::GetInt("Activity", -1), 5);
    EXPECT_TRUE(shown(4));
    // With an argument, the given index is stored as it is, even when it is lower than the current
    // one.
    manager->NexActivityUnlock(2);
    EXPECT_EQ(hp::PlayerPrefs::GetInt("Activity", -1), 2);
}

TEST_F(Activities, AStoredIndexWithoutAnActivityShowsNothingAndSaysSo) {
    build(2);
    // Only indices 0 and 1 exist. The manager logs the bad index instead of falling back to
    // another activity.
    hp::PlayerPrefs::SetInt("Activity", 7);
    manager->Init();
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(engine.capturedLog().contains("no activity object for index 7"));
}

}  // namespace
