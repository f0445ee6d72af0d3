// Locomotion details: turning triggers, the restart of an agent without a target, and the pull-back
// of characters that left the mesh.

#include "platform/anim/Animator.h"
#include "platform/core/JobPool.h"
#include "platform/nav/NavMeshAgent.h"
#include "population/agents/GajoCitizen.h"
#include "population/world/Navigation.h"
#include "population/world/WalkerAI.h"
#include "population/world/WorldFixture.h"

using namespace hp;

class Locomotion : public test::WorldFixture {
protected:
    GajoCitizen& walker() {
        floor(20.0f);
        population({{0, 0, 0}});
        CitizenFactory::criaGajo_Producao(0, 1.0f);
        frames(2);
        return citizen(0);
    }
};

TEST_F(Locomotion, TurnsTowardTheSideOfTheTargetAndDoesNotRetriggerAStartedTurn) {
    GajoCitizen& c = walker();
    Navigation& nav = *c.walker->navigation();
    Animator& anim = *c.GetComponent<Animator>();
    c.transform().setRotation(QuatIdentity);  // facing +z; +x is to the right
    anim.ResetTrigger("step_right");
    anim.ResetTrigger("step_left");
    nav.makeOneRotationStep({1, 0, 1});
    EXPECT_TRUE(anim.GetBool("step_right"));
    EXPECT_FALSE(anim.GetBool("step_left"));
    anim.ResetTrigger("step_right");
    nav.makeOneRotationStep({-1, 0, 1});
    EXPECT_TRUE(anim.GetBool("step_left"));

    anim.ResetTrigger("step_left");
    anim.Play("turning-right", 0, 0.0f);
    nav.stepRight();
    EXPECT_FALSE(anim.GetBool("step_right")) << "the right turn has not played through once";
    anim.Play("turning-right", 0, 1.05f);
    nav.stepRight();
    EXPECT_TRUE(anim.GetBool("step_right"));
}

TEST_F(Locomotion, AStoppedAgentWithATargetIsSentOnAgain) {
    // (A target of exactly (0, 0, 0) counts as none, but the mesh surface here lies a millimetre above
    // the floor, so a destination never reads as exactly the origin.)
    GajoCitizen& c = walker();
    Navigation& nav = *c.walker->navigation();
    NavMeshAgent& agent = *c.GetComponent<NavMeshAgent>();
    Animator& anim = *c.GetComponent<Animator>();
    agent.SetDestination({5, 0, 5});
    frames(1);
    agent.setIsStopped(true);
    anim.ResetTrigger("step_right");
    anim.Play("Idle", 0, 0.0f);
    nav.stopAndRestart();
    EXPECT_FALSE(agent.isStopped());
    EXPECT_TRUE(anim.GetBool("step_right"));
    EXPECT_NEAR(agent.destination().x, 5.0f, 0.3f);
}

TEST_F(Locomotion, FiveIdenticalPullBacksMarkTheAgentAsStuckOutsideTheMesh) {
    GajoCitizen& c = walker();
    Navigation& nav = *c.walker->navigation();
    Vector3 off(9.9f, 0.0f, 0.0f);  // beyond the walkable edge (about 9.5 m from the centre)
    auto pullFrom = [&](const Vector3& p) {
        c.transform().setPosition(p);
        nav.fixThoseOutsideNavmesh();
    };
    nav.indexListaCorrigidos = 0;
    nav.locomotionMode = Navigation::LocomotionMode::MODE_WALKING;
    for (int k = 0; k < 4; ++k) pullFrom(off);
    pullFrom({0.0f, 0.0f, 9.9f});  // the fifth lands elsewhere
    EXPECT_NE(nav.locomotionMode, Navigation::LocomotionMode::OUTSIDE_NAVMESH);
    EXPECT_LT(c.transform().position().z, 9.6f) << "pulled back onto the edge";
    EXPECT_EQ(nav.indexListaCorrigidos, 5);
    pullFrom(off);  // the sixth stores nothing and the index starts again
    EXPECT_EQ(nav.indexListaCorrigidos, 0);

    for (int k = 0; k < 5; ++k) pullFrom(off);
    EXPECT_EQ(nav.locomotionMode, Navigation::LocomotionMode::OUTSIDE_NAVMESH);
}

// The contact sweeps prepared for the whole crowd before the fixed step are taken only for an
// unchanged world: a neighbour that moved into the way after the preparation is still met.
TEST_F(Locomotion, APreparedContactIsTakenOnlyWhileNothingMoved) {
    struct ThreadsForThisTest {
        size_t before = JobPool::shared().threadCount();
        ThreadsForThisTest() { JobPool::shared().setThreadCount(4); }
        ~ThreadsForThisTest() { JobPool::shared().setThreadCount(before); }
    } threads;
    floor(20.0f);
    population({{0, 0, 0}, {6, 0, 0}});
    CitizenFactory::criaGajo_Producao(0, 1.0f);
    CitizenFactory::criaGajo_Producao(1, 1.0f);
    frames(2);
    GajoCitizen& a = citizen(0);
    GajoCitizen& b = citizen(1);
    Navigation& nav = *a.walker->navigation();
    NavMeshAgent& agent = *a.GetComponent<NavMeshAgent>();
    struct Case {
        const char* what;
        bool neighbourNearAtPreparation;
        bool neighbourNearAtTheStep;
    } cases[] = {
        {"far at both", false, false},
        {"near at both", true, true},
        {"moved into the way after the preparation", false, true},
        {"moved away after the preparation", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a.transform().setPosition({0, 0, 0});
        auto place = [&](bool near) {
            b.transform().setPosition(near ? Vector3(0.6f, 0, 0) : Vector3(6, 0, 0));
        };
        place(c.neighbourNearAtPreparation);
        nav.startWalking();
        agent.setVelocity({1, 0, 0});
        Navigation::prepareContacts();
        place(c.neighbourNearAtTheStep);
        nav.FixedUpdate();
        EXPECT_EQ(nav.podeAndar, !c.neighbourNearAtTheStep);
    }
}
