// NavMeshAgent on the crowd: following a path around the corner, stopping, the simulated position
// apart from the transform, written velocity and position, agents off the mesh, avoidance and the
// crowd membership following enable/disable/destroy.

#include <gtest/gtest.h>

#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavTestSupport.h"

namespace hp {
namespace {

// The frame step that the one-step expectations assume: at 3 m/s one step covers 3 / 60 = 0.05 m.
constexpr float kDt = 1.0f / 60.0f;

class NavMeshAgents : public test::NavCorridorFixture {
protected:
    // The position is written before the component is added, so the agent looks for the mesh at
    // its spawn point. The tests rely on this order: they read isOnNavMesh() right after this
    // call, without running a frame.
    NavMeshAgent& spawn(const std::string& name, const Vector3& at) {
        GameObject& o = GameObject::Create(name);
        o.transform().setPosition(at);
        return o.AddComponent<NavMeshAgent>();
    }
};

// Drops the height, so that a distance to a goal on the floor is not enlarged by an agent standing
// baseOffset above it.
Vector3 flat(const Vector3& v) {
    return {v.x, 0.0f, v.z};
}

TEST_F(NavMeshAgents, WalksAroundTheCornerAndStopsWithinStoppingDistance) {
    NavMeshAgent& agent = spawn("Walker", {1.5f, 0.3f, 1.5f});
    agent.speed = 3.5f;
    agent.stoppingDistance = 0.5f;
    agent.baseOffset = 0.3f;
    ASSERT_TRUE(agent.isOnNavMesh());
    const Vector3 goal(10.5f, 0.0f, 10.5f);
    NavMeshPath planned;
    // A path asked for directly between the same two points gives the length that
    // remainingDistance() is compared with. It starts at y = 0 because the agent's 0.3 m is its
    // baseOffset, not a height over the mesh.
    ASSERT_TRUE(NavMesh::CalculatePath({1.5f, 0.0f, 1.5f}, goal, NavMesh::AllAreas, planned));
    float plannedLength = 0.0f;
    for (size_t i = 0; i + 1 < planned.corners.size(); ++i)
        plannedLength += Distance(planned.corners[i], planned.corners[i + 1]);

    ASSERT_TRUE(agent.SetDestination(goal));
    // SetDestination() returning true means only that the request was taken. Until the next frame
    // the path is pending and the remaining distance is infinite, so code that waits for a small
    // distance does not take the agent as arrived.
    EXPECT_TRUE(agent.pathPending());
    EXPECT_FALSE(agent.hasPath());
    EXPECT_TRUE(std::isinf(agent.remainingDistance()));
    frames(1);
    EXPECT_FALSE(agent.pathPending());
    ASSERT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_NEAR(Distance(agent.destination(), goal), 0.0f, 0.02f);
    EXPECT_NEAR(agent.remainingDistance(), plannedLength, 0.2f);
    // The inner corner of the L is at (3, 9). The expected point lies 0.4 m off it on both axes,
    // about 0.57 m away, which leaves room for the agent's radius.
    EXPECT_LT(Distance(flat(agent.steeringTarget()), {2.6f, 0.0f, 9.4f}), 0.8f)
        << "steers to the inner corner";

    float last = agent.remainingDistance();
    float topSpeed = 0.0f;
    // The way is about 16 m, or 4.6 s at 3.5 m/s, so eight seconds leave time to speed up, brake
    // and stand still before the checks after the loop.
    for (int frame = 1; frame <= 8 * 60; ++frame) {
        frames(1);
        Vector3 p = agent.transform().position();
        ASSERT_TRUE(test::insideL(p))
            << "left the corridor at " << p.x << ", " << p.z << " (frame " << frame << ")";
        ASSERT_NEAR(p.y, 0.3f, 0.02f) << "stands baseOffset above the floor";
        topSpeed = std::max(topSpeed, glm::length(agent.velocity()));
        // Progress is sampled twice a second. Full speed covers 1.75 m in that time and 1 m is
        // demanded. Once less than 2 m was left at the last sample the check ends, because braking
        // and the stopping distance make smaller gains correct.
        if (frame % 30 == 0 && last > 2.0f) {
            EXPECT_LT(agent.remainingDistance(), last - 1.0f) << "frame " << frame;
            last = agent.remainingDistance();
        }
        // After two seconds the agent has walked 7 m at most and is still on the first leg of
        // about 8 m, so full speed and a settled facing can be expected.
        if (frame == 120) {
            Vector3 v = agent.velocity();
            EXPECT_NEAR(glm::length(v), 3.5f, 0.2f);
            EXPECT_GT(Dot(agent.transform().forward(), Normalized(flat(v))), 0.9f) << "faces where it walks";
        }
    }
    EXPECT_LE(topSpeed, 3.5f + 0.05f);
    float arrived = glm::length(flat(agent.transform().position() - goal));
    EXPECT_LE(arrived, 0.5f + 0.1f);
    EXPECT_GE(arrived, 0.3f) << "halts at the stopping distance, not at the goal";
    EXPECT_LT(glm::length(agent.velocity()), 0.05f);
    EXPECT_TRUE(agent.hasPath()) << "the path is kept after arrival";
    EXPECT_LE(agent.remainingDistance(), 0.55f);
}

TEST_F(NavMeshAgents, SimulationRunsAheadOfAStillTransformAndTakesWrittenPositions) {
    const Vector3 start(1.5f, 0.0f, 1.5f);
    NavMeshAgent& agent = spawn("Planner", start);
    // With both switches off the agent is still simulated, but the result shows only in
    // nextPosition(). The transform must stay exactly equal to its start, hence the comparisons
    // without a tolerance.
    agent.updatePosition = false;
    agent.updateRotation = false;
    ASSERT_TRUE(agent.SetDestination({1.5f, 0.0f, 8.0f}));
    advance(1.0);
    EXPECT_EQ(agent.transform().position(), start);
    EXPECT_EQ(agent.transform().rotation(), QuatIdentity);
    EXPECT_GT(agent.nextPosition().z, start.z + 2.0f);

    agent.setNextPosition({1.5f, 0.0f, 3.0f});
    EXPECT_NEAR(Distance(agent.nextPosition(), {1.5f, 0.0f, 3.0f}), 0.0f, 0.01f);
    // The target lies beyond the wall at x = 3. The mesh ends 0.6 to 0.8 m before the wall, at x =
    // 2.2 to 2.4, so 2.45 is that edge plus a small margin, while z is kept.
    agent.setNextPosition({6.0f, 0.0f, 3.0f});
    EXPECT_LE(agent.nextPosition().x, 2.45f) << "the east wall stops a written position";
    EXPECT_NEAR(agent.nextPosition().z, 3.0f, 0.05f);
    EXPECT_EQ(agent.transform().position(), start);

    // Back to the middle of the corridor, so that the next step runs straight along z. The
    // simulation had already passed z = 3.5 before the writes, so a result under 3.07 shows that
    // it did not resume from its old place.
    agent.setNextPosition({1.5f, 0.0f, 3.0f});
    frames(1);
    EXPECT_GT(agent.nextPosition().z, 3.0f) << "the next step goes on from the written position";
    EXPECT_LT(agent.nextPosition().z, 3.0f + 4.0f * kDt);

    agent.updatePosition = true;
    frames(1);
    EXPECT_NEAR(Distance(agent.transform().position(), agent.nextPosition()), 0.0f, 1e-4f)
        << "switching updatePosition on snaps the transform to the simulation";
}

TEST_F(NavMeshAgents, WrittenVelocityDrivesOneStepThenSteeringTakesOver) {
    NavMeshAgent& idle = spawn("Idle", {6.0f, 0.0f, 10.5f});
    frames(1);
    idle.setVelocity({3.0f, 0.0f, 0.0f});
    EXPECT_EQ(idle.velocity(), Vector3(3.0f, 0.0f, 0.0f)) << "reads back the written velocity";
    Vector3 before = idle.nextPosition();
    frames(1);
    EXPECT_NEAR(idle.nextPosition().x - before.x, 3.0f * kDt, 1e-3f);
    frames(1);
    // The written velocity holds for one step. In the next one the agent has no destination to
    // steer to, so its speed falls by acceleration * kDt.
    EXPECT_NEAR(idle.velocity().x, 3.0f - idle.acceleration * kDt, 0.01f)
        << "then brakes with its acceleration";
    advance(1.0);
    EXPECT_LT(glm::length(idle.velocity()), 1e-3f);

    NavMeshAgent& walker = spawn("Walker", {1.5f, 0.0f, 1.0f});
    ASSERT_TRUE(walker.SetDestination({1.5f, 0.0f, 8.0f}));
    advance(0.5);
    // The walker is heading along z and the written velocity points along x. For one step it
    // replaces the steering entirely: x gains 0.05 m and z stands still. The path is kept, so the
    // walk goes on afterwards without a new SetDestination().
    walker.setVelocity({3.0f, 0.0f, 0.0f});
    before = walker.nextPosition();
    frames(1);
    EXPECT_NEAR(walker.nextPosition().x - before.x, 3.0f * kDt, 2e-3f);
    EXPECT_NEAR(walker.nextPosition().z, before.z, 1e-3f);
    EXPECT_TRUE(walker.hasPath());
    advance(4.0);
    EXPECT_LT(glm::length(flat(walker.transform().position() - Vector3(1.5f, 0.0f, 8.0f))), 0.2f);
}

TEST_F(NavMeshAgents, AgentOffTheMeshReportsItAndCanBePlacedLater) {
    const Vector3 away(40.0f, 0.0f, 40.0f);
    NavMeshAgent& agent = spawn("Lost", away);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.SetDestination({1.5f, 0.0f, 4.0f}));
    EXPECT_TRUE(
        logged("NavMeshAgent 'Lost': SetDestination failed: the agent is not on the navigation mesh"));
    EXPECT_FALSE(agent.hasPath());
    EXPECT_TRUE(std::isinf(agent.remainingDistance()));
    EXPECT_TRUE(std::isinf(agent.destination().x));
    EXPECT_EQ(agent.velocity(), Vector3(0.0f));
    // Off the mesh these calls change nothing, even though the written position is a point on the
    // mesh. Placing the agent takes Warp() or, as for the second agent below, a moved transform
    // followed by a frame.
    agent.setVelocity({1.0f, 0.0f, 0.0f});
    agent.setNextPosition({1.5f, 0.0f, 4.0f});
    agent.ResetPath();
    frames(10);
    EXPECT_EQ(agent.transform().position(), away);
    EXPECT_EQ(agent.nextPosition(), away);

    EXPECT_FALSE(agent.Warp({-40.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(logged("Warp to (-40.00, 0.00, 0.00) failed"));
    ASSERT_TRUE(agent.Warp({1.5f, 0.0f, 4.0f}));
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_NEAR(Distance(agent.transform().position(), {1.5f, 0.0f, 4.0f}), 0.0f, 0.01f);
    EXPECT_TRUE(agent.SetDestination({1.5f, 0.0f, 6.0f}));

    NavMeshAgent& other = spawn("Dropped", away);
    EXPECT_FALSE(other.isOnNavMesh());
    other.transform().setPosition({2.0f, 0.0f, 2.0f});
    frames(1);
    EXPECT_TRUE(other.isOnNavMesh()) << "placed once its transform is moved onto the mesh";
}

TEST_F(NavMeshAgents, HeadOnAgentsAvoidEachOther) {
    // Exactly head-on in a corridor with room for two: without avoidance the two would push against
    // each other forever; with it they step aside and pass.
    NavMeshAgent& a = spawn("North", {1.5f, 0.0f, 1.0f});
    NavMeshAgent& b = spawn("South", {1.5f, 0.0f, 8.0f});
    // The test depends on the default avoidance type, so a changed default fails here and not in
    // the distances below.
    ASSERT_EQ(a.obstacleAvoidanceType, ObstacleAvoidanceType::HighQuality);
    ASSERT_TRUE(a.SetDestination({1.5f, 0.0f, 8.0f}));
    ASSERT_TRUE(b.SetDestination({1.5f, 0.0f, 1.0f}));
    float closest = 1e9f;
    float sidestep = 0.0f;
    for (int i = 0; i < 6 * 60; ++i) {
        frames(1);
        // Measured after each frame, because the closest moment lies somewhere in the middle of
        // the walk. Two radii of 0.5 m make 1 m between centres, and the bound allows 5 cm less.
        closest = std::min(closest, glm::length(flat(a.transform().position() - b.transform().position())));
        sidestep = std::max(sidestep, std::fabs(a.transform().position().x - 1.5f));
    }
    EXPECT_GE(closest, 0.95f) << "two 0.5 m agents keep their radii apart";
    // Start and goal share x = 1.5, so a sideways move can come only from the avoidance.
    EXPECT_GT(sidestep, 0.3f) << "they pass side by side";
    EXPECT_LT(glm::length(flat(a.transform().position() - Vector3(1.5f, 0.0f, 8.0f))), 0.3f);
    EXPECT_LT(glm::length(flat(b.transform().position() - Vector3(1.5f, 0.0f, 1.0f))), 0.3f);
}

TEST_F(NavMeshAgents, StoppedAgentHoldsItsPathAndResetPathDropsIt) {
    NavMeshAgent& agent = spawn("Walker", {1.5f, 0.0f, 1.0f});
    ASSERT_TRUE(agent.SetDestination({1.5f, 0.0f, 8.0f}));
    advance(0.5);
    agent.setIsStopped(true);
    // One second is enough to brake to a standstill, so the position held next is a resting one.
    advance(1.0);
    EXPECT_LT(glm::length(agent.velocity()), 1e-3f);
    EXPECT_LT(glm::length(agent.desiredVelocity()), 1e-3f);
    EXPECT_TRUE(agent.hasPath());
    Vector3 held = agent.transform().position();
    advance(0.5);
    EXPECT_LT(Distance(agent.transform().position(), held), 1e-3f);

    // Resuming needs no new destination, because the stop left the path in place.
    agent.setIsStopped(false);
    advance(0.5);
    EXPECT_GT(agent.transform().position().z, held.z + 0.5f);
    agent.ResetPath();
    EXPECT_FALSE(agent.hasPath());
    EXPECT_TRUE(std::isinf(agent.remainingDistance()));
    EXPECT_NEAR(Distance(agent.destination(), agent.nextPosition()), 0.0f, 1e-4f)
        << "without a destination it reports its own position";
    advance(1.0);
    EXPECT_LT(glm::length(agent.velocity()), 1e-3f);
    // The goal is at z = 8. Ending more than 1 m short of it shows that the agent halted because
    // the path was dropped, not because it arrived.
    EXPECT_LT(agent.transform().position().z, 8.0f - 1.0f);
}

TEST_F(NavMeshAgents, DisabledAndDestroyedAgentsLeaveTheCrowd) {
    // A walker goes straight up corridor A past a standing agent; while that one is in the crowd the
    // walker swerves around it.
    auto sweep = [&](bool keepObstacle) {
        // Returns the walker's largest sideways distance from the line x = 1.5. The standing agent
        // is right on that line, so the result tells whether the walker took notice of it.
        NavMeshAgent& obstacle = spawn("Obstacle", {1.5f, 0.0f, 5.0f});
        NavMeshAgent& walker = spawn("Walker", {1.5f, 0.0f, 1.0f});
        if (!keepObstacle) obstacle.setEnabled(false);
        EXPECT_EQ(obstacle.isOnNavMesh(), keepObstacle);
        walker.SetDestination({1.5f, 0.0f, 9.0f});
        float swerve = 0.0f;
        for (int i = 0; i < 4 * 60; ++i) {
            frames(1);
            swerve = std::max(swerve, std::fabs(walker.transform().position().x - 1.5f));
        }
        Destroy(walker.gameObject());
        Destroy(obstacle.gameObject());
        // A frame after the two Destroy() calls lets them take effect, so the next sweep does not
        // meet agents of this one.
        frames(1);
        return swerve;
    };
    EXPECT_GT(sweep(true), 0.3f);
    EXPECT_LT(sweep(false), 0.05f);

    NavMeshAgent& agent = spawn("Toggled", {1.5f, 0.0f, 1.0f});
    ASSERT_TRUE(agent.SetDestination({1.5f, 0.0f, 8.0f}));
    advance(0.5);
    agent.setEnabled(false);
    Vector3 held = agent.transform().position();
    advance(0.5);
    EXPECT_EQ(agent.transform().position(), held);
    EXPECT_FALSE(agent.SetDestination({1.5f, 0.0f, 8.0f}));
    agent.setEnabled(true);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.hasPath()) << "re-enabling starts without a path";

    // Disabling dropped the path, so a new one is needed for the agent to be destroyed in the
    // middle of a walk.
    ASSERT_TRUE(agent.SetDestination({1.5f, 0.0f, 8.0f}));
    frames(5);
    Destroy(agent.gameObject());
    frames(30);  // the crowd keeps stepping without it
    EXPECT_EQ(errorCount(), 0u);
}

TEST_F(NavMeshAgents, CrowdGrowsPastItsFirstCapacityKeepingPaths) {
    // The plaza covers x 50 to 80 and z 0 to 30, well away from the corridor, so the extra agents
    // do not get in the walker's way.
    test::makeNavBox("Plaza", {65.0f, -0.1f, 15.0f}, {30.0f, 0.2f, 30.0f});
    ASSERT_TRUE(NavMesh::BuildNavMesh());
    NavMeshAgent& walker = spawn("Walker", {1.5f, 0.0f, 1.0f});
    ASSERT_TRUE(walker.SetDestination({10.5f, 0.0f, 10.5f}));
    advance(0.5);
    // More agents than the crowd was first made for (128).
    std::vector<NavMeshAgent*> crowd;
    // Rows of 14 agents, 2 m apart; the integer division gives the row. The last one, i = 149, is
    // in column 9 of row 10, at (69, 22). With radii of 0.5 m neighbours start 1 m clear of each
    // other.
    for (int i = 0; i < 150; ++i)
        crowd.push_back(&spawn("Extra", {51.0f + 2.0f * (i % 14), 0.0f, 2.0f + 2.0f * (i / 14)}));
    for (NavMeshAgent* a : crowd) ASSERT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(walker.hasPath());
    // The agent added last lies beyond the first capacity. It has to walk about 19 m to (51, 28),
    // which shows that the added places work as well as the old ones.
    ASSERT_TRUE(crowd.back()->SetDestination({51.0f, 0.0f, 28.0f}));
    advance(8.0);
    EXPECT_LT(walker.remainingDistance(), 0.1f);
    EXPECT_LT(crowd.back()->remainingDistance(), 0.1f);
}

}  // namespace
}  // namespace hp
