// The House and the teacher-mode activities 10..19 as authored under content/: every table that the
// stored activity index reads has a usable entry for them, the start cutscene of each drives only
// objects the cutscene player has bound, and every place a mission sends the player can be walked to
// from where the activity puts the player.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/timeline/TimelineAsset.h"
#include "pursuer/EnemySightNew.h"
#include "scripted/TimelineManager.h"
#include "scripted/TriggerComponents.h"
#include "session/GameManager.h"
#include "session/MyTimer.h"
#include "session/SceneLoader.h"

namespace {

// The Cutscene value of each house activity's start cutscene (Level11StartTimeLine .. Level20StartTimeLine).
int startCutscene(int activity) {
    static const int values[] = {14, 16, 18, 20, 22, 24, 26, 28, 31, 33};
    return values[activity - 10];
}

float flatDistance(const hp::Vector3& a, const hp::Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class HouseActivity : public ::testing::TestWithParam<int> {
protected:
    hp::Engine engine{hp::EngineOptions{.root = HP_SOURCE_ROOT, .headless = true, .seed = 1}};

    void SetUp() override {
        hp::PlayerPrefs::SetInt("ModePref", 1);
        hp::PlayerPrefs::SetInt("Activity", GetParam());
        engine.scenes().load("House", hp::LoadSceneMode::Single);
        engine.frames(2);
        engine.scenes().load("GamePlay", hp::LoadSceneMode::Additive);
        engine.frames(2);
        ASSERT_TRUE(GameManager::instance);
    }

    hp::GameObject* activityObject() {
        return GameManager::instance ? hp::GameObject::Find("Activity" + std::to_string(GetParam()))
                                     : nullptr;
    }
};

TEST_P(HouseActivity, TablesIndexedByTheActivityHaveAnEntry) {
    const int a = GetParam();
    auto* rooms = hp::FindObjectOfType<RoomsActivator>();
    ASSERT_NE(rooms, nullptr);
    ASSERT_EQ(rooms->Rooms.size(), 20u) << "one room per activity index of both modes";
    for (size_t i = 0; i < rooms->Rooms.size(); ++i) EXPECT_TRUE(rooms->Rooms[i]) << "room " << i;
    EXPECT_EQ(rooms->Rooms[a]->scene().name(), "House");

    auto* timer = hp::FindObjectOfType<MyTimer>(true);
    ASSERT_NE(timer, nullptr);
    ASSERT_GT(timer->LevelTimes.size(), static_cast<size_t>(a));
    EXPECT_GE(timer->LevelTimes[a], 60.0f);

    // The pursuer's route group: child number a, with at least as many points as it walks, each on the
    // walkable floor of the house.
    auto* sight = hp::FindObjectOfType<EnemySightNew>(true);
    ASSERT_NE(sight, nullptr);
    hp::Transform* group = GameManager::instance->GlowerkinPositions->GetChild(static_cast<size_t>(a));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->gameObject().name(), "Route" + std::to_string(a));
    EXPECT_GE(group->childCount(), sight->waypoints.size());
    EXPECT_LE(group->childCount(), sight->BeldamMovementPoints.size());
    for (size_t i = 0; i < group->childCount(); ++i) {
        hp::NavMeshHit hit;
        EXPECT_TRUE(
            hp::NavMesh::SamplePosition(group->GetChild(i)->position(), hit, 0.3f, hp::NavMesh::AllAreas))
            << "route point " << i << " is off the floor";
    }
}

TEST_P(HouseActivity, StartCutsceneTracksAreBound) {
    auto* tm = TimelineManager::Instance.get();
    ASSERT_NE(tm, nullptr);
    const size_t value = static_cast<size_t>(startCutscene(GetParam()));
    ASSERT_GT(tm->Custscens.size(), value);
    auto asset = hp::TimelineAsset::Load(tm->Custscens[value]);
    ASSERT_NE(asset, nullptr) << tm->Custscens[value];
    ASSERT_TRUE(tm->timelinePlayer);
    for (const hp::TimelineTrack& track : asset->tracks())
        EXPECT_NE(tm->timelinePlayer->GetGenericBinding(track.name), nullptr) << track.name;
    EXPECT_NE(asset->findTrack("House" + std::to_string(GetParam()) + "Intro"), nullptr)
        << "the activity's own intro track tells it when the cutscene is over";
}

TEST_P(HouseActivity, EveryPlayerStepCanBeWalkedTo) {
    hp::GameObject* act = activityObject();
    ASSERT_NE(act, nullptr);
    hp::Transform* start = act->transform().Find("PlayerStart");
    ASSERT_NE(start, nullptr);
    std::vector<hp::GameObject*> steps;
    for (auto* t : act->GetComponentsInChildren<TaskTriggers>(true)) steps.push_back(&t->gameObject());
    for (auto* t : act->GetComponentsInChildren<TriggerEvents>(true))
        if (!t->TriggerTags.empty() && t->TriggerTags[0] == "Player") steps.push_back(&t->gameObject());
    ASSERT_FALSE(steps.empty());
    for (hp::GameObject* step : steps) {
        hp::NavMeshPath path;
        const hp::Vector3 to = step->transform().position();
        ASSERT_TRUE(hp::NavMesh::CalculatePath(start->position(), to, hp::NavMesh::AllAreas, path))
            << step->name();
        EXPECT_EQ(path.status, hp::NavMeshPathStatus::PathComplete) << step->name();
        // The player's capsule has to reach into the volume: the path must end close to its centre.
        EXPECT_LT(flatDistance(path.corners.back(), to), 1.0f) << step->name();
    }
}

INSTANTIATE_TEST_SUITE_P(TeacherMode, HouseActivity, ::testing::Range(10, 20),
                         [](const auto& info) { return "Activity" + std::to_string(info.param); });

}  // namespace
