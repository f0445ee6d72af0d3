// The shipped gameplay content (content/scenes/School.json over GamePlay.json) keeps the authoring limits
// the session, pursuer and cutscene code rely on: one activity object, route group and timer entry per
// activity index, routes at least as long as the teacher's waypoint list, cutscene timelines that load
// and bind, the school's rooms table and a free, reachable yard.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneManager.h"
#include "platform/timeline/PlayableDirector.h"
#include "platform/timeline/TimelineAsset.h"
#include "pursuer/EnemySightNew.h"
#include "scripted/TimelineManager.h"
#include "session/Activity.h"
#include "session/GameManager.h"
#include "session/MyTimer.h"
#include "session/SceneLoader.h"

namespace {

constexpr size_t kActivities = 20;
constexpr size_t kSchoolActivities = 10;

class GamePlayContent : public ::testing::Test {
protected:
    hp::Engine engine{hp::EngineOptions{.root = HP_SOURCE_ROOT, .headless = true, .seed = 1}};

    void SetUp() override {
        engine.scenes().load("School", hp::LoadSceneMode::Single);
        engine.scenes().load("GamePlay", hp::LoadSceneMode::Additive);
        engine.frames(2);
        ASSERT_TRUE(GameManager::instance);
    }

    hp::GameObject* find(const char* path) { return hp::GameObject::Find(path); }

    // Whether `list` holds a call of `op` (on any target).
    static bool calls(const hp::EventList& list, const std::string& op) {
        for (const auto& c : list.calls)
            if (c.op == op) return true;
        return false;
    }
};

TEST_F(GamePlayContent, EveryActivityIndexHasAnActivityARouteAndATime) {
    GameManager& gm = *GameManager::instance;
    hp::GameObject* acts = find("Activities");
    ASSERT_NE(acts, nullptr);
    ASSERT_EQ(acts->transform().childCount(), kActivities);

    auto* sight = gm.Teacher->GetComponent<EnemySightNew>();
    ASSERT_NE(sight, nullptr);
    ASSERT_TRUE(gm.GlowerkinPositions);
    ASSERT_EQ(gm.GlowerkinPositions->childCount(), kActivities);
    for (size_t i = 0; i < kActivities; ++i) {
        // A shorter group leaves a hole in the waypoints and the teacher stops at it for good.
        size_t points = gm.GlowerkinPositions->GetChild(i)->childCount();
        EXPECT_GE(points, sight->waypoints.size()) << "route group " << i;
        EXPECT_LE(points, sight->BeldamMovementPoints.size()) << "route group " << i;
    }

    auto* timer = gm.TimerControl->GetComponent<MyTimer>();
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(timer->LevelTimes.size(), kActivities);
    for (size_t i = 0; i < kActivities; ++i) EXPECT_GT(timer->LevelTimes[i], 10.0f) << "activity " << i;
}

TEST_F(GamePlayContent, SchoolActivitiesOpenWithACutsceneAnObjectiveAndWinThroughTheController) {
    hp::GameObject* acts = find("Activities");
    ASSERT_NE(acts, nullptr);
    for (size_t i = 0; i < kSchoolActivities; ++i) {
        auto* act = acts->transform().GetChild(i)->gameObject().GetComponent<Activity>();
        ASSERT_NE(act, nullptr) << "activity " << i;
        EXPECT_TRUE(calls(act->OnInit, "Play")) << "activity " << i;
        EXPECT_TRUE(calls(act->OnInit, "ShowObjectives")) << "activity " << i;
        ASSERT_EQ(act->OnComplete.calls.size(), 1u) << "activity " << i;
        EXPECT_EQ(act->OnComplete.calls[0].op, "ActivityComplete") << "activity " << i;
        EXPECT_NE(dynamic_cast<GameManager*>(hp::Object::resolve(act->OnComplete.calls[0].target)), nullptr)
            << "activity " << i;
    }
}

TEST_F(GamePlayContent, EveryCutsceneLoadsAndEachOfItsTracksIsBound) {
    ASSERT_TRUE(TimelineManager::Instance);
    TimelineManager& tm = *TimelineManager::Instance;
    ASSERT_TRUE(tm.timelinePlayer);
    EXPECT_EQ(tm.Custscens.size(), 48u);
    for (size_t i = 0; i < tm.Custscens.size(); ++i) {
        auto asset = hp::TimelineAsset::Load(tm.Custscens[i]);
        ASSERT_NE(asset, nullptr) << tm.Custscens[i];
        for (const auto& track : asset->tracks())
            EXPECT_NE(tm.timelinePlayer->GetGenericBinding(track.name), nullptr)
                << tm.Custscens[i] << " track " << track.name;
    }
}

TEST_F(GamePlayContent, SchoolRoomsCoverItsActivitiesAndTheYardHoldsOnlyItsCrowdAndIsReachable) {
    auto* rooms = hp::FindObjectOfType<RoomsActivator>();
    ASSERT_NE(rooms, nullptr);
    ASSERT_GE(rooms->Rooms.size(), kSchoolActivities);
    for (size_t i = 0; i < kSchoolActivities; ++i) EXPECT_TRUE(rooms->Rooms[i]) << "room of activity " << i;

    hp::GameObject* yard = find("SchoolEnvironment/Yard");
    ASSERT_NE(yard, nullptr);
    hp::Vector3 centre = yard->transform().position() + hp::Vector3(0, 0.5f, 0);
    // Nothing but the yard's own floor and its ambient crowd (the population's markers, citizens and
    // workers) stands in its central 30 m x 30 m: no wall, trigger or prop of the school.
    hp::GameObject* crowd = hp::GameObject::Find("Hive Walk");
    ASSERT_NE(crowd, nullptr) << "the yard's population";
    auto partOfTheCrowd = [&](const hp::GameObject& o) {
        if (o.layer() == hp::LayerMask::NameToLayer("Gajos")) return true;
        for (const hp::Transform* t = &o.transform(); t; t = t->parent())
            if (&t->gameObject() == crowd) return true;
        return false;
    };
    for (hp::Collider* c : hp::FindObjectsOfType<hp::Collider>()) {
        if (&c->gameObject() == yard || partOfTheCrowd(c->gameObject())) continue;
        hp::Vector3 d = c->transform().position() - centre;
        EXPECT_FALSE(std::abs(d.x) < 15 && std::abs(d.z) < 15)
            << c->gameObject().name() << " stands in the yard";
    }

    hp::NavMeshPath path;
    ASSERT_TRUE(hp::NavMesh::CalculatePath(GameManager::instance->Player->transform().position(), centre,
                                           hp::NavMesh::AllAreas, path));
    EXPECT_EQ(path.status, hp::NavMeshPathStatus::PathComplete);
    for (hp::Vector3 corner : {hp::Vector3(-14, 0, -14), hp::Vector3(14, 0, 14)}) {
        hp::NavMeshHit hit;
        EXPECT_TRUE(hp::NavMesh::SamplePosition(centre + corner, hit, 0.5f, hp::NavMesh::AllAreas))
            << "yard corner " << corner.x << ", " << corner.z;
    }
}

}  // namespace
