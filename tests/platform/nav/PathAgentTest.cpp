// PathAgent with DestinationSetter: chasing a moving target around the corner, holding position,
// reading desired velocity without moving, repathing after being moved, and an agent off the mesh.

#include <gtest/gtest.h>

#include "platform/nav/DestinationSetter.h"
#include "platform/nav/NavTestSupport.h"
#include "platform/nav/PathAgent.h"

namespace hp {
namespace {

// Drives path-following agents through the baked L-shaped corridor and checks where they go and
// what velocity they ask for. Each test places a target, creates an agent whose DestinationSetter
// refers to that target's Transform, lets the engine run, and then reads the agent's state. Two
// tests clear canMove, so the reported velocity and path can be examined while the agent stays
// where the test put it.
class PathAgents : public test::NavCorridorFixture {
protected:
    PathAgent& chaser(const std::string& name, const Vector3& at, Transform* target) {
        GameObject& o = GameObject::Create(name);
        o.transform().setPosition(at);
        PathAgent& ai = o.AddComponent<PathAgent>();
        o.AddComponent<DestinationSetter>().target = Ref<Transform>(target);
        return ai;
    }
};

// Measures on the ground plane only, so a small height difference between agent and target does
// not count against the arrival limits.
float flatDistance(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

TEST_F(PathAgents, FollowsAMovingTargetAroundTheCornerAndStopsAtIt) {
    GameObject& target = GameObject::Create("Target");
    target.transform().setPosition({1.5f, 0.0f, 10.5f});
    PathAgent& ai = chaser("Chaser", {1.5f, 0.0f, 1.5f}, &target.transform());
    ai.maxSpeed = 2.5f;
    frames(2);
    EXPECT_EQ(ai.destination(), target.transform().position());
    ASSERT_TRUE(ai.hasPath());
    Vector3 v = ai.desiredVelocity();
    EXPECT_NEAR(glm::length(v), 2.5f, 1e-3f);
    EXPECT_EQ(v.y, 0.0f);
    // A z part above 0.8 means within about 37 degrees of straight up corridor A.
    EXPECT_GT(Normalized(v).z, 0.8f) << "heads up corridor A first";

    // The target needs about 540 of these 600 frames to cover 9 m at 1/60 m per frame, which
    // leaves roughly one second for the chaser to close up.
    for (int frame = 0; frame < 10 * 60; ++frame) {
        Vector3 t = target.transform().position();
        // The min keeps the last step from carrying the target past x = 10.5.
        if (t.x < 10.5f) target.transform().setPosition({std::min(10.5f, t.x + 1.0f / 60.0f), 0.0f, t.z});
        frames(1);
        Vector3 p = ai.transform().position();
        ASSERT_TRUE(test::insideL(p))
            << "left the corridor at " << p.x << ", " << p.z << " (frame " << frame << ")";
        ASSERT_NEAR(p.y, 0.0f, 0.02f);
    }
    EXPECT_LE(flatDistance(ai.transform().position(), target.transform().position()),
              ai.endReachedDistance + 0.05f);
    EXPECT_TRUE(ai.reachedEndOfPath());
    EXPECT_EQ(ai.desiredVelocity(), Vector3(0.0f));
    EXPECT_GT(Dot(ai.transform().forward(), Vec3::right), 0.9f) << "turned toward its last leg";
}

TEST_F(PathAgents, OwnTransformAsTargetHoldsPosition) {
    GameObject& target = GameObject::Create("Target");
    target.transform().setPosition({1.5f, 0.0f, 8.0f});
    PathAgent& ai = chaser("Teacher", {1.5f, 0.0f, 1.5f}, &target.transform());
    advance(0.5);
    // Proves the agent was under way first; otherwise the standstill checked below would pass for
    // an agent that never moved.
    ASSERT_GT(glm::length(ai.desiredVelocity()), 0.5f);
    ai.GetComponent<DestinationSetter>()->target = Ref<Transform>(ai.transform());
    frames(2);
    // Recorded two frames after the switch, so the new target has taken effect before the position
    // is compared.
    Vector3 held = ai.transform().position();
    advance(1.0);
    EXPECT_EQ(ai.desiredVelocity(), Vector3(0.0f));
    EXPECT_LT(flatDistance(ai.transform().position(), held), 0.01f);
}

TEST_F(PathAgents, WithoutCanMoveOnlyReportsTheVelocityItWants) {
    GameObject& target = GameObject::Create("Target");
    target.transform().setPosition({10.5f, 0.0f, 10.5f});
    PathAgent& ai = chaser("Driven", {1.5f, 0.0f, 1.5f}, &target.transform());
    ai.canMove = false;
    ai.maxSpeed = 0.69f;
    advance(1.0);
    EXPECT_EQ(ai.transform().position(), Vector3(1.5f, 0.0f, 1.5f));
    EXPECT_NEAR(glm::length(ai.desiredVelocity()), 0.69f, 1e-3f);
    // The straight line from (1.5, 1.5) to (10.5, 10.5) runs at 45 degrees and would give z =
    // 0.71, so passing 0.8 requires following the corridor.
    EXPECT_GT(Normalized(ai.desiredVelocity()).z, 0.8f) << "along the path, not straight at the target";
    ai.maxSpeed = 1.0f;
    // No frame runs between the assignment and this reading, so the speed cannot come from a value
    // stored during the last step.
    EXPECT_NEAR(glm::length(ai.desiredVelocity()), 1.0f, 1e-3f) << "a new top speed applies at once";
    ai.maxSpeed = 0.0f;
    EXPECT_EQ(ai.desiredVelocity(), Vector3(0.0f));
}

TEST_F(PathAgents, MovedAgentSearchesANewPathWithinTheRepathRate) {
    GameObject& target = GameObject::Create("Target");
    target.transform().setPosition({10.5f, 0.0f, 10.5f});
    PathAgent& ai = chaser("Moved", {1.5f, 0.0f, 1.5f}, &target.transform());
    ai.canMove = false;
    frames(2);
    ASSERT_TRUE(ai.hasPath());
    ai.transform().setPosition({1.5f, 0.0f, 10.5f});
    // Waits slightly longer than one repath interval, so a periodic search falls inside the wait.
    advance(ai.repathRate + 0.05);
    ASSERT_TRUE(ai.hasPath());
    EXPECT_LT(flatDistance(ai.pathCorners().front(), {1.5f, 0.0f, 10.5f}), 0.05f);
    EXPECT_GT(Normalized(ai.desiredVelocity()).x, 0.9f) << "now straight along corridor B";
    // Both ends now lie on z = 10.5, so the path is 10.5 - 1.5 = 9 m.
    EXPECT_NEAR(ai.remainingDistance(), 9.0f, 0.1f);
}

TEST_F(PathAgents, AgentOffTheMeshWantsNothingAndSaysWhyOnce) {
    GameObject& target = GameObject::Create("Target");
    target.transform().setPosition({1.5f, 0.0f, 8.0f});
    PathAgent& ai = chaser("Lost", {40.0f, 0.0f, 40.0f}, &target.transform());
    advance(2.0);
    EXPECT_FALSE(ai.hasPath());
    EXPECT_EQ(ai.desiredVelocity(), Vector3(0.0f));
    // Infinity keeps having no path distinct from having arrived, where the distance left is near
    // zero.
    EXPECT_TRUE(std::isinf(ai.remainingDistance()));
    EXPECT_EQ(ai.transform().position(), Vector3(40.0f, 0.0f, 40.0f));
    // Counts lines that begin with the message; two seconds without a path must still log it just
    // once.
    size_t warnings = 0;
    for (const LogLine& l : engine().capturedLog().lines)
        warnings += l.text.find("PathAgent 'Lost': no path") == 0;
    EXPECT_EQ(warnings, 1u);
}

}  // namespace
}  // namespace hp
