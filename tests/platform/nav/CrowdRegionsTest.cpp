// The agents' crowd split into regions: agents walking across the strips are handed over at the
// borders and still reach their destinations; going back to one crowd keeps them and their goals.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/JobPool.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavWorld.h"
#include "platform/physics/Physics.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

class CrowdRegions : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A flat 30 m x 10 m floor: three regions of 10 m along x.
        GameObject& floor = GameObject::Create("Floor");
        floor.transform().setPosition(Vector3(0.0f, -0.5f, 0.0f));
        floor.AddComponent<BoxCollider>().size = Vector3(30.0f, 1.0f, 10.0f);
        ASSERT_TRUE(NavMesh::BuildNavMesh());
    }

    NavMeshAgent& walker(const Vector3& from, const Vector3& to) {
        GameObject& o = GameObject::Create("Walker" + std::to_string(agents.size()));
        o.transform().setPosition(from);
        NavMeshAgent& a = o.AddComponent<NavMeshAgent>();
        a.speed = 3.0f;
        a.stoppingDistance = 0.2f;
        agents.push_back(&a);
        goals.push_back(to);
        return a;
    }

    std::vector<NavMeshAgent*> agents;
    std::vector<Vector3> goals;
};

TEST_F(CrowdRegions, AgentsCrossTheBordersAndArrive) {
    JobPool::shared().setThreadCount(4);
    NavWorld& nav = *NavWorld::get();
    NavMesh::SetCrowdRegions(3);
    EXPECT_EQ(NavMesh::CrowdRegions(), 3);
    // Two files walking toward each other along the whole floor.
    for (int k = 0; k < 5; ++k) {
        float z = -4.0f + 2.0f * static_cast<float>(k);
        walker({-13.0f, 0.0f, z}, {13.0f, 0.0f, z + 0.5f});
        walker({13.0f, 0.0f, z + 0.5f}, {-13.0f, 0.0f, z});
    }
    for (size_t k = 0; k < agents.size(); ++k) ASSERT_TRUE(agents[k]->SetDestination(goals[k]));
    frames(60 * 15);
    for (size_t k = 0; k < agents.size(); ++k) {
        Vector3 p = agents[k]->transform().position();
        EXPECT_LT(Distance(Vector3(p.x, 0.0f, p.z), Vector3(goals[k].x, 0.0f, goals[k].z)), 1.0f)
            << agents[k]->name() << " ends at " << p.x << ", " << p.z;
    }
    // Every agent crossed both inner borders.
    EXPECT_GE(nav.handovers(), 2u * agents.size());

    // Back to the single crowd: the agents stay on the mesh and walk to new goals.
    NavMesh::SetCrowdRegions(1);
    EXPECT_EQ(NavMesh::CrowdRegions(), 1);
    uint64_t before = nav.handovers();
    for (size_t k = 0; k < agents.size(); ++k) {
        ASSERT_TRUE(agents[k]->isOnNavMesh());
        ASSERT_TRUE(agents[k]->SetDestination(Vector3(-goals[k].x, 0.0f, goals[k].z)));
    }
    frames(60 * 15);
    for (size_t k = 0; k < agents.size(); ++k) {
        Vector3 p = agents[k]->transform().position();
        EXPECT_LT(std::abs(p.x + goals[k].x), 1.0f) << agents[k]->name();
    }
    EXPECT_EQ(nav.handovers(), before);
    JobPool::shared().setThreadCount(0);
}

}  // namespace
}  // namespace hp
