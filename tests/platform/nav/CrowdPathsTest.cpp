// Long paths for the agents' crowd: on a mesh where a path takes many search steps, an agent asked
// for the same far point every frame still gets its path, a crowd of agents asking at once gets theirs
// within a few frames, each one walkable and ending at the destination, and the run does not depend on
// the number of worker threads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/JobPool.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/Physics.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

constexpr float kLength = 400.0f;  // metres of the strip along x
const Vector3 kFarEnd(kLength - 2.0f, 0.0f, 0.0f);

/// A strip 3 m wide and 400 m long baked in 3.2 m tiles: a path from one end to the other crosses
/// over a hundred polygons, more than the crowd's own search does in a frame.
class CrowdPaths : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject& floor = GameObject::Create("Strip");
        floor.transform().setPosition(Vector3(kLength * 0.5f, -0.5f, 0.0f));
        floor.AddComponent<BoxCollider>().size = Vector3(kLength, 1.0f, 3.0f);
        GameObject::Create("Surface").AddComponent<NavMeshSurface>().tileSize = 16;
        ASSERT_TRUE(NavMesh::BuildNavMesh());
        ASSERT_TRUE(NavMesh::CalculatePath({1.0f, 0.0f, 0.0f}, kFarEnd, NavMesh::AllAreas, planned));
        ASSERT_EQ(planned.status, NavMeshPathStatus::PathComplete);
    }

    NavMeshAgent& spawn(const Vector3& at) {
        GameObject& o = GameObject::Create("Walker" + std::to_string(agents.size()));
        o.transform().setPosition(at);
        NavMeshAgent& a = o.AddComponent<NavMeshAgent>();
        a.radius = 0.3f;
        agents.push_back(&a);
        return a;
    }

    NavMeshPath planned;
    std::vector<NavMeshAgent*> agents;
};

TEST_F(CrowdPaths, AskingEveryFrameForTheSameFarPointKeepsTheSearchGoing) {
    NavMeshAgent& agent = spawn({1.0f, 0.0f, 0.0f});
    int frame = 0;
    for (; frame < 60 && !(agent.hasPath() && !agent.pathPending()); ++frame) {
        // What a walker does while its path is not there yet: asks again.
        ASSERT_TRUE(agent.SetDestination(kFarEnd));
        frames(1);
    }
    ASSERT_LT(frame, 60) << "no path after a second of asking";
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_GT(agent.remainingDistance(), kLength - 20.0f);
}

TEST_F(CrowdPaths, ACrowdAskingAtOnceGetsWalkablePathsToItsDestination) {
    // Far more far-away requests at once than the crowd's own queue serves in many frames.
    for (int i = 0; i < 24; ++i) spawn({1.0f + 1.2f * static_cast<float>(i / 2), 0.0f, i % 2 ? 0.5f : -0.5f});
    for (NavMeshAgent* a : agents) ASSERT_TRUE(a->SetDestination(kFarEnd));
    frames(4);
    NavWorld& nav = *NavWorld::get();
    for (NavMeshAgent* a : agents) {
        SCOPED_TRACE(a->name());
        ASSERT_TRUE(a->hasPath());
        ASSERT_FALSE(a->pathPending());
        EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
        std::vector<Vector3> corners = nav.agentPathCorners(*a);
        ASSERT_GE(corners.size(), 2u);
        EXPECT_LT(Distance(corners.front(), a->nextPosition()), 0.05f) << "starts where the agent stands";
        EXPECT_LT(Distance(corners.back(), kFarEnd), 0.05f) << "ends at the destination";
        float length = 0.0f;
        for (size_t k = 0; k + 1 < corners.size(); ++k) {
            NavMeshHit hit;
            EXPECT_FALSE(NavMesh::Raycast(corners[k], corners[k + 1], hit, NavMesh::AllAreas))
                << "leg " << k << " leaves the mesh at " << hit.position.x << ", " << hit.position.z;
            length += Distance(corners[k], corners[k + 1]);
        }
        EXPECT_NEAR(length, kFarEnd.x - a->nextPosition().x, 0.5f) << "no detour or loop";
        EXPECT_NEAR(a->remainingDistance(), length, 0.05f);
    }
    advance(2.0);
    for (NavMeshAgent* a : agents)
        EXPECT_GT(a->velocity().x, 2.0f) << a->name() << " walks toward the far end";
}

TEST_F(CrowdPaths, SameRunWithOneWorkerThreadAndWithFour) {
    auto run = [&](size_t threads) {
        JobPool::shared().setThreadCount(threads);
        // Two groups crossing each other, asking again on the way (every 30 frames), so that searches
        // keep arriving while agents walk.
        for (int i = 0; i < 40; ++i) {
            float x =
                i < 20 ? 1.0f + 1.5f * static_cast<float>(i / 2) : 150.0f - 1.5f * static_cast<float>(i / 2);
            spawn({x, 0.0f, i % 2 ? 0.6f : -0.6f});
        }
        std::vector<Vector3> trace;
        for (int frame = 0; frame < 240; ++frame) {
            if (frame % 30 == 0) {
                for (size_t i = 0; i < agents.size(); ++i) {
                    float goal = i < 20 ? kFarEnd.x - static_cast<float>(frame) * 0.1f : 2.0f + 0.2f * frame;
                    agents[i]->SetDestination({goal, 0.0f, 0.0f});
                }
            }
            frames(1);
            for (NavMeshAgent* a : agents) trace.push_back(a->nextPosition());
        }
        return trace;
    };
    std::vector<Vector3> one = run(1);
    TearDown();
    agents.clear();
    SetUp();
    std::vector<Vector3> four = run(4);
    JobPool::shared().setThreadCount(0);
    ASSERT_EQ(one.size(), four.size());
    for (size_t k = 0; k < one.size(); ++k)
        ASSERT_EQ(one[k], four[k]) << "agent " << k % 40 << ", frame " << k / 40;
    EXPECT_GT(Distance(one[one.size() - 40], one[0]), 5.0f) << "the agents walked";
}

}  // namespace
}  // namespace hp
