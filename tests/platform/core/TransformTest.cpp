// Transforms: local and world pose under a parent, re-parenting, the Euler convention, directions, LookAt.

#include "platform/core/Transform.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "support/EngineFixture.h"

namespace hp {
namespace {

::testing::AssertionResult near(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    if (glm::length(a - b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}
// Same rotation (q and -q are the same rotation): the rotated axes agree within `tol` (1e-4 is about
// 0.006 degrees; Angle() reads anything under 0.16 degrees as 0, too coarse here).
::testing::AssertionResult sameRotation(const Quaternion& a, const Quaternion& b, float tol = 1e-4f) {
    float worst = 0.0f;
    for (const Vector3& axis : {Vec3::right, Vec3::up, Vec3::forward})
        worst = std::max(worst, glm::length(a * axis - b * axis));
    if (worst <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotated axes differ by up to " << worst;
}

class TransformTest : public test::EngineFixture {
protected:
    Transform& make(const char* name, Vector3 pos = Vector3(0), Vector3 euler = Vector3(0),
                    Vector3 scale = Vector3(1), Transform* parent = nullptr) {
        Transform& t = GameObject::Create(name).transform();
        if (parent) t.SetParent(parent, false);
        t.setLocalPosition(pos);
        t.setLocalEulerAngles(euler);
        t.setLocalScale(scale);
        return t;
    }
};

TEST_F(TransformTest, WorldPoseComposesTheParentsPose) {
    struct Case {
        const char* name;
        Vector3 parentPos, parentEuler, parentScale;
        Vector3 localPos, localEuler, localScale;
        Vector3 worldPos, worldForward, lossyScale;
    };
    const Case cases[] = {
        {"translated",
         {1, 2, 3},
         {0, 0, 0},
         {1, 1, 1},
         {1, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {2, 2, 3},
         {0, 0, 1},
         {1, 1, 1}},
        {"turned right",
         {0, 0, 0},
         {0, 90, 0},
         {1, 1, 1},
         {0, 0, 1},
         {0, 0, 0},
         {1, 1, 1},
         {1, 0, 0},
         {1, 0, 0},
         {1, 1, 1}},
        {"scaled",
         {0, 0, 0},
         {0, 0, 0},
         {2, 3, 4},
         {1, 1, 1},
         {0, 0, 0},
         {1, 2, 1},
         {2, 3, 4},
         {0, 0, 1},
         {2, 6, 4}},
        {"all of them",
         {0, 0, 5},
         {0, 90, 0},
         {2, 2, 2},
         {0, 0, 1},
         {0, 90, 0},
         {1, 1, 1},
         {2, 0, 5},
         {0, 0, -1},
         {2, 2, 2}},
        {"pitched down",
         {0, 1, 0},
         {90, 0, 0},
         {1, 1, 1},
         {0, 0, 2},
         {0, 0, 0},
         {1, 1, 1},
         {0, -1, 0},
         {0, -1, 0},
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& p = make("Parent", c.parentPos, c.parentEuler, c.parentScale);
        Transform& t = make("Child", c.localPos, c.localEuler, c.localScale, &p);
        EXPECT_TRUE(near(t.position(), c.worldPos));
        EXPECT_TRUE(near(t.forward(), c.worldForward));
        EXPECT_TRUE(near(t.lossyScale(), c.lossyScale));
        EXPECT_TRUE(near(p.TransformPoint(c.localPos), c.worldPos));
        EXPECT_TRUE(near(p.InverseTransformPoint(c.worldPos), c.localPos));

        // Writing the world pose back gives the same local pose.
        Vector3 world = t.position();
        Quaternion rot = t.rotation();
        t.setLocalPosition(Vector3(9));
        t.setLocalRotation(QuatIdentity);
        t.setPosition(world);
        t.setRotation(rot);
        EXPECT_TRUE(near(t.localPosition(), c.localPos));
        EXPECT_TRUE(sameRotation(t.localRotation(), Euler(c.localEuler)));
        Destroy(p.gameObject());
        frames(1);
    }
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    Transform& p = make("Parent", {0, 0, 5}, {0, 90, 0}, {2, 2, 2});
    Transform& kept = make("Kept", {1, 0, 0}, {0, 0, 0});
    Transform& local = make("Local", {1, 0, 0}, {0, 0, 0});

    kept.SetParent(&p, true);
    EXPECT_TRUE(near(kept.position(), {1, 0, 0}));
    EXPECT_TRUE(sameRotation(kept.rotation(), QuatIdentity));
    EXPECT_TRUE(near(kept.lossyScale(), {1, 1, 1}));
    EXPECT_TRUE(near(kept.localScale(), {0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(sameRotation(kept.localRotation(), Euler(0, -90, 0)));

    local.SetParent(&p, false);
    EXPECT_TRUE(near(local.localPosition(), {1, 0, 0}));
    EXPECT_TRUE(near(local.position(), {0, 0, 3}));  // (0,0,5) + turned-right (2,0,0)
    EXPECT_TRUE(near(local.forward(), {1, 0, 0}));

    local.SetParent(nullptr, true);
    EXPECT_TRUE(near(local.position(), {0, 0, 3}));
    EXPECT_TRUE(near(local.lossyScale(), {2, 2, 2}));
    EXPECT_EQ(p.childCount(), 1u);
    EXPECT_EQ(p.GetChild(0), &kept);
    EXPECT_EQ(p.Find("Kept"), &kept);

    // A parent cannot go under its own descendant.
    p.SetParent(&kept);
    EXPECT_TRUE(logged("cannot parent 'Parent' under its own descendant 'Kept'"));
    EXPECT_EQ(p.parent(), nullptr);
    EXPECT_EQ(kept.parent(), &p);
}

TEST_F(TransformTest, EulerAnglesApplyZThenXThenY) {
    // z first: right rolls to up, then x = 90 pitches up onto forward.
    EXPECT_TRUE(near(Euler(90, 0, 90) * Vec3::right, Vec3::forward));
    // x before y: up pitches onto forward, then y = 90 turns forward to right.
    EXPECT_TRUE(near(Euler(90, 90, 0) * Vec3::up, Vec3::right));
    EXPECT_TRUE(near(Euler(0, 90, 0) * Vec3::forward, Vec3::right));
    EXPECT_TRUE(near(Euler(0, 0, 90) * Vec3::right, Vec3::up));
}

TEST_F(TransformTest, EulerAnglesRoundTripIncludingNearStraightUpAndDown) {
    const Vector3 cases[] = {
        {0, 0, 0},      {10, 20, 30},      {-45, 170, -80},  {180, 0, 0},      {359, 1, 1},
        {60, 300, 200}, {89, 30, 40},      {89.9f, 30, 40},  {89.99f, 10, 20}, {90, 30, 0},
        {90, 30, 45},   {-89.9f, 200, 10}, {-89.99f, 5, 80}, {-90, 45, 0},     {270.1f, 20, 20},
        {90.05f, 0, 0}, {-88.5f, 12, 7},
    };
    for (const Vector3& e : cases) {
        SCOPED_TRACE(testing::Message() << "Euler(" << e.x << ", " << e.y << ", " << e.z << ")");
        Quaternion q = Euler(e);
        Vector3 back = EulerAngles(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        EXPECT_TRUE(sameRotation(Euler(back), q))
            << "EulerAngles gave (" << back.x << ", " << back.y << ", " << back.z << ")";
    }
    // Angles already in range come back as given.
    EXPECT_TRUE(near(EulerAngles(Euler(10, 20, 30)), {10, 20, 30}, 1e-3f));
    EXPECT_TRUE(near(EulerAngles(Euler(-10, -20, -30)), {350, 340, 330}, 1e-3f));

    Transform& t = make("T");
    t.setEulerAngles({30, 45, 60});
    EXPECT_TRUE(near(t.eulerAngles(), {30, 45, 60}, 1e-3f));
}

TEST_F(TransformTest, DirectionsFollowTheWorldRotation) {
    Transform& p = make("Parent", {0, 0, 0}, {0, 90, 0});
    Transform& t = make("Child", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, &p);
    EXPECT_TRUE(near(p.forward(), {1, 0, 0}));
    EXPECT_TRUE(near(p.right(), {0, 0, -1}));
    EXPECT_TRUE(near(p.up(), {0, 1, 0}));
    EXPECT_TRUE(near(t.forward(), {0, 0, -1}));
    EXPECT_TRUE(near(t.right(), {-1, 0, 0}));
    EXPECT_TRUE(near(t.TransformDirection(Vec3::forward), {0, 0, -1}));
    EXPECT_TRUE(near(t.InverseTransformDirection({0, 0, -1}), Vec3::forward));

    t.Rotate({0, 90, 0});  // self: a further quarter turn right
    EXPECT_TRUE(near(t.forward(), {-1, 0, 0}));
    t.Rotate({90, 0, 0}, Space::World);  // about world x
    EXPECT_TRUE(near(t.forward(), {-1, 0, 0}));
    EXPECT_TRUE(near(t.up(), {0, 0, 1}));
}

TEST_F(TransformTest, LookAtTurnsForwardTowardTheTarget) {
    Transform& p = make("Parent", {5, 0, 0}, {0, 45, 0});
    Transform& t = make("Looker", {0, 0, 2}, {0, 0, 0}, {1, 1, 1}, &p);
    const Vector3 targets[] = {{10, 0, 0}, {-3, 4, 2}, {t.position().x, 0, 50}, {0, -20, 1}};
    for (const Vector3& target : targets) {
        t.LookAt(target);
        EXPECT_TRUE(near(t.forward(), Normalized(target - t.position())));
        EXPECT_NEAR(glm::dot(t.right(), Vec3::up), 0.0f, 1e-4f) << "no roll: right stays horizontal";
        EXPECT_GT(glm::dot(t.up(), Vec3::up), 0.0f);
    }
    // Straight up: forward is up and the rotation stays valid.
    t.LookAt(t.position() + Vector3(0, 3, 0));
    EXPECT_TRUE(near(t.forward(), Vec3::up));
    EXPECT_NEAR(glm::length(t.rotation()), 1.0f, 1e-5f);
    // At its own position: unchanged.
    Quaternion before = t.rotation();
    t.LookAt(t.position());
    EXPECT_TRUE(sameRotation(t.rotation(), before));
}

// Runs fn on a thread with a 256 KiB stack: a walk that recursed once per level of a 20,000-deep
// hierarchy would not fit in it, however small its frames.
void onSmallStack(const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST_F(TransformTest, ADeepHierarchyHasAWorldPoseAndIsDestroyedWithoutRecursion) {
    // Each level moves 1 along x, except the first, which turns 90 about y: the leaf ends up along -z
    // in world space (x of every level after the first maps to -z).
    constexpr int kDepth = 20000;
    std::vector<Transform*> chain;
    for (int i = 0; i < kDepth; ++i) chain.push_back(&make("Level", Vector3(1, 0, 0)));
    chain[0]->setLocalEulerAngles(Vector3(0, 90, 0));
    chain[0]->setLocalPosition(Vector3(0));
    // Parented from the bottom up, so each step attaches a root.
    for (int i = kDepth - 1; i > 0; --i) chain[i]->SetParent(chain[i - 1], false);
    Transform& leaf = *chain.back();
    onSmallStack([&] {
        EXPECT_TRUE(near(leaf.position(), Vector3(0, 0, -(kDepth - 1)), 1.0f));
        EXPECT_TRUE(sameRotation(leaf.rotation(), Euler(Vector3(0, 90, 0))));
        EXPECT_TRUE(near(leaf.lossyScale(), Vector3(1)));
        EXPECT_TRUE(near(leaf.InverseTransformPoint(leaf.position()), Vector3(0), 1.0f));
        EXPECT_TRUE(near(Vector3(leaf.localToWorldMatrix()[3]), leaf.position(), 1.0f));
        // Re-parenting the leaf walks the chain for its world pose too.
        Transform& extra = make("Level");
        extra.SetParent(&leaf, true);
        Destroy(chain[0]->gameObject());
        frames(1);
    });
    EXPECT_EQ(GameObject::Find("Level"), nullptr);
}

}  // namespace
}  // namespace hp
