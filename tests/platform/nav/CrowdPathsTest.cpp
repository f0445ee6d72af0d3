// Long paths for the agents' crowd: on a mesh where a path takes many search steps, an agent asked
// for the same far point every frame still gets its path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"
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

}  // namespace
}  // namespace hp
