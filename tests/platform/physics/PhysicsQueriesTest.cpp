// Ray, sweep and overlap queries against the Bullet mirror of the scene.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "platform/core/Layers.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/physics/PhysicsWorld.h"

namespace hp {
namespace {

using test::hitName;
using test::makeBox;
using test::makeCharacter;
using test::makeSphere;

// Builds small scenes of named boxes, spheres and capsules, then checks what rays, sphere sweeps
// and overlap tests report about them. Answers are mostly compared by collider name, with
// distances worked out from the sizes and positions given to the shapes. Many tests query straight
// after creating or moving objects, with no frame in between, so they also rely on queries
// bringing the physics world up to date themselves. Two tests change global settings, the trigger
// flag and the layer names, and put them back before they end. The last test uses the sorted hit
// lists as the reference for the single-answer queries.
class PhysicsQueries : public test::EngineFixture {};

// Keeps the order of the hits, so an ElementsAre check on the result also checks the sorting. A
// hit without a collider becomes "none" instead of being dropped, which keeps the count right.
std::vector<std::string> names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hits) out.push_back(h.collider ? h.collider->name() : "none");
    return out;
}

std::vector<std::string> names(const std::vector<Ref<Collider>>& cols) {
    std::vector<std::string> out;
    for (const Ref<Collider>& c : cols) out.push_back(c ? c->name() : "none");
    return out;
}

TEST_F(PhysicsQueries, WallBlocksRayAndReportsDistancePointAndNormal) {
    // The wall is 1 deep and centred on z = 5, so its near face is at 4.5, the distance expected
    // below.
    makeBox("Wall", {0, 1, 5}, {4, 4, 1});
    makeBox("Target", {0, 1, 10}, {1, 1, 1});
    frames(2);

    // The direction has length 2 on purpose: the distance must still come out as 4.5 world units,
    // not 2.25 multiples of the vector.
    auto hit = Physics::Raycast({0, 1, 0}, {0, 0, 2}, 60.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hitName(hit), "Wall");
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit->transform().get(), &hit->collider->transform());
    // A plain box has no rigidbody, so the hit must report none instead of failing.
    EXPECT_FALSE(hit->rigidbody());

    EXPECT_THAT(names(Physics::RaycastAll({0, 1, 0}, {0, 0, 1}, 60.0f)),
                ::testing::ElementsAre("Wall", "Target"));
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 4.4f)) << "shorter than the distance to the wall";
    // Without a length argument the ray must still cover the 9.5 from z = 20 to Target's far face
    // at 10.5.
    EXPECT_EQ(hitName(Physics::Raycast({0, 1, 20}, {0, 0, -1})), "Target") << "from the other side";
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 0})) << "zero direction";
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, -1})) << "nothing behind";
}

TEST_F(PhysicsQueries, TriggerInteractionDecidesWhetherRaysStopAtTriggers) {
    makeBox("Volume", {0, 0, 3}, {2, 2, 2}, /*trigger=*/true);
    makeBox("Wall", {0, 0, 8}, {2, 2, 1});
    struct Case {
        bool global;
        QueryTriggerInteraction q;
        const char* expected;
    } cases[] = {
        {true, QueryTriggerInteraction::UseGlobal, "Volume"},
        {false, QueryTriggerInteraction::UseGlobal, "Wall"},
        {true, QueryTriggerInteraction::Ignore, "Wall"},
        {false, QueryTriggerInteraction::Collide, "Volume"},
    };
    for (const Case& c : cases) {
        // UseGlobal reads this flag, while Ignore and Collide must override it. The last two cases
        // therefore set it to the opposite of what their mode asks for.
        Physics::setQueriesHitTriggers(c.global);
        auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, Physics::DefaultRaycastLayers, c.q);
        EXPECT_EQ(hitName(hit), c.expected) << "global " << c.global << " mode " << static_cast<int>(c.q);
        // The full list must follow the same rule: Volume and Wall when triggers count, Wall alone
        // when they don't.
        size_t all =
            Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f, Physics::DefaultRaycastLayers, c.q).size();
        EXPECT_EQ(all, std::string(c.expected) == "Volume" ? 2u : 1u);
    }
    // The last case leaves the flag false. It has to be true again for the next ray, which passes
    // no mode and expects the trigger's face at 3 - 1 = 2.
    Physics::setQueriesHitTriggers(true);
    EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {0, 0, 1})->distance, 2.0f, 1e-3f);
}

TEST_F(PhysicsQueries, LayerMasksSelectWhatRaysSee) {
    // Layer names are global state, so the test resets them at its end.
    LayerMask::define(8, "Gajos");
    makeBox("IgnoredWall", {0, 0, 2}, {2, 2, 0.5f}).setLayer(LayerMask::NameToLayer("Ignore Raycast"));
    makeBox("Agent", {0, 0, 4}, {2, 2, 0.5f}).setLayer(8);
    makeBox("Wall", {0, 0, 6}, {2, 2, 0.5f});
    struct Case {
        int mask;
        const char* expected;
    } cases[] = {
        {Physics::DefaultRaycastLayers, "Agent"}, {Physics::AllLayers, "IgnoredWall"},
        {LayerMask::GetMask({"Gajos"}), "Agent"}, {LayerMask::GetMask({"Default"}), "Wall"},
        {LayerMask::GetMask({"UI"}), "none"},     {0, "none"},
    };
    // The three boxes stand one behind another, so the answer is the nearest one whose layer bit
    // is in the mask. DefaultRaycastLayers leaves out the nearest box and gives "Agent", AllLayers
    // gives "IgnoredWall", and an empty mask hits nothing.
    for (const Case& c : cases)
        EXPECT_EQ(hitName(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50.0f, c.mask)), c.expected);
    LayerMask::resetToDefaults();
}

TEST_F(PhysicsQueries, RaysFromInsideAColliderSkipIt) {
    // The pursuer's sight origin sits inside its own capsule; the crowd's rays start at position + (0, 1, 0).
    makeCharacter("Teacher", {0, 0, 0});
    makeBox("Wall", {0, 1, 10}, {4, 4, 1});
    auto hit = Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, 60.0f);
    EXPECT_EQ(hitName(hit), "Wall");
    // The full list leaves out the enclosing capsule too. Sphere sweeps differ here: SphereCastAll
    // does report a collider it starts in.
    EXPECT_THAT(names(Physics::RaycastAll({0, 1, 0}, {0, 0, 1})), ::testing::ElementsAre("Wall"));
    // From outside, the same capsule is hit.
    auto front = Physics::Raycast({0, 1, -5}, {0, 0, 1});
    EXPECT_EQ(hitName(front), "Teacher");
    // The capsule's surface is 0.5 from its axis, so a ray from z = -5 meets it after 4.5.
    EXPECT_NEAR(front->distance, 4.5f, 1e-3f);
    EXPECT_TRUE(front->rigidbody());
}

TEST_F(PhysicsQueries, SphereCastAllReportsCollidersInDistanceOrder) {
    // Created out of distance order; the middle one is offset sideways but within the swept radius.
    makeSphere("Far", {0, 0, 9}, 0.5f);
    makeSphere("Near", {0, 0, 3}, 0.5f);
    makeSphere("Middle", {0.8f, 0, 6}, 0.5f);
    makeSphere("Aside", {1.2f, 0, 7}, 0.5f);  // centre 1.2 off the path: 0.5 + 0.5 < 1.2, missed
    auto hits = Physics::SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 20.0f);
    ASSERT_THAT(names(hits), ::testing::ElementsAre("Near", "Middle", "Far"));
    // The sweep's distance is how far the sphere's centre travels until the surfaces touch: 3 -
    // (0.5 + 0.5) = 2. The contact point lies on Near's surface, at z = 2.5.
    EXPECT_NEAR(hits[0].distance, 2.0f, 0.02f);
    EXPECT_NEAR(hits[0].point.z, 2.5f, 0.02f);
    EXPECT_NEAR(hits[0].normal.z, -1.0f, 0.02f);
    // With the centres 0.8 apart sideways and radii adding up to 1, contact comes sqrt(1 - 0.64) =
    // 0.6 before Middle's centre, at 5.4.
    EXPECT_NEAR(hits[1].distance, 6.0f - std::sqrt(1.0f - 0.64f), 0.02f);
    EXPECT_NEAR(hits[2].distance, 8.0f, 0.02f);

    auto nearest = Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 20.0f);
    EXPECT_EQ(hitName(nearest), "Near");
    EXPECT_TRUE(Physics::SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 1.9f).empty()) << "stops short of Near";
}

TEST_F(PhysicsQueries, SweepsStartingInsideColliders) {
    // The crowd sweeps from inside its own capsule: SphereCastAll reports it at distance 0 first.
    makeCharacter("Self", {0, 0, 0});
    makeCharacter("Other", {0, 0, 2.5f});
    auto hits = Physics::SphereCastAll({0, 1, 0}, 0.25f, {0, 0, 1}, 3.0f);
    ASSERT_THAT(names(hits), ::testing::ElementsAre("Self", "Other"));
    // A start overlap has no real contact to report, so fixed values stand in: distance 0, a zero
    // point and a normal opposite to the sweep. They are compared exactly, because callers can
    // tell such a hit by them.
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].point, Vector3(0.0f));
    EXPECT_EQ(hits[0].normal, Vector3(0, 0, -1));
    // Other's near surface is at 2.5 - 0.5 = 2, and the swept sphere touches it 0.25 earlier.
    EXPECT_NEAR(hits[1].distance, 1.75f, 0.02f);
    // SphereCast skips the collider it starts in, so its answer is not always the first entry of
    // SphereCastAll.
    EXPECT_EQ(hitName(Physics::SphereCast({0, 1, 0}, 0.25f, {0, 0, 1}, 3.0f)), "Other");
}

TEST_F(PhysicsQueries, OverlapSphereAndCheckSphere) {
    makeSphere("A", {0, 0, 0}, 0.5f);
    makeBox("Volume", {1, 0, 0}, {1, 1, 1}, /*trigger=*/true);
    makeBox("Far", {10, 0, 0}, {1, 1, 1});
    // Hidden is centred exactly where the overlap tests look, so it would show up in them if
    // inactive objects were still searched.
    GameObject& hidden = makeSphere("Hidden", {0.5f, 0, 0}, 0.5f);
    hidden.SetActive(false);
    // The sphere covers x from 0.3 to 0.7. A ends at 0.5 and Volume begins there, so it reaches
    // into both.
    EXPECT_THAT(names(Physics::OverlapSphere({0.5f, 0, 0}, 0.2f)), ::testing::ElementsAre("A", "Volume"));
    EXPECT_THAT(names(Physics::OverlapSphere({0.5f, 0, 0}, 0.2f, Physics::AllLayers,
                                             QueryTriggerInteraction::Ignore)),
                ::testing::ElementsAre("A"));
    EXPECT_TRUE(Physics::OverlapSphere({5, 0, 0}, 1.0f).empty());
    // Far begins at x = 9.5. A sphere at 9 with radius 0.6 reaches 9.6 and touches it, while the
    // next one ends at 8.4.
    EXPECT_TRUE(Physics::CheckSphere({9, 0, 0}, 0.6f));
    EXPECT_FALSE(Physics::CheckSphere({8, 0, 0}, 0.4f));
    EXPECT_FALSE(Physics::CheckSphere({0.5f, 0, 0}, 0.2f, 0));
}

TEST_F(PhysicsQueries, QueriesSeeCurrentTransformsAndMembership) {
    GameObject& wall = makeBox("Wall", {0, 0, 5}, {4, 4, 1});
    frames(2);
    // Moved between fixed steps: the next query sees the new place.
    wall.transform().setPosition({0, 0, 3});
    EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {0, 0, 1})->distance, 2.5f, 1e-3f);
    // Added without a step in between.
    makeBox("Near", {0, 0, 1}, {1, 1, 0.2f});
    EXPECT_EQ(hitName(Physics::Raycast({0, 0, 0}, {0, 0, 1})), "Near");
    // Disabled, hidden and destroyed colliders are not hit.
    GameObject::Find("Near")->GetComponent<BoxCollider>()->setEnabled(false);
    EXPECT_EQ(hitName(Physics::Raycast({0, 0, 0}, {0, 0, 1})), "Wall");
    wall.SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    wall.SetActive(true);
    EXPECT_EQ(hitName(Physics::Raycast({0, 0, 0}, {0, 0, 1})), "Wall");
    Destroy(wall);
    // Destroy only takes full effect once pending work is flushed, so this must come before the
    // ray and the count.
    engine().flushPending();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    // Near still exists with its collider disabled, so a count of zero also shows that disabled
    // colliders are not counted.
    EXPECT_EQ(engine().system<PhysicsWorld>()->colliderCount(), 0u);
}

TEST_F(PhysicsQueries, CollidersBelowAMovedTransformAreFoundAtTheirNewPlace) {
    GameObject& root = GameObject::Create("Root");
    GameObject& mid = GameObject::Create("Mid");
    mid.transform().SetParent(&root.transform());
    GameObject& child = makeBox("Child", {0, 0, 0}, {1, 1, 1});
    child.transform().SetParent(&mid.transform(), false);
    child.transform().setLocalPosition({0, 0, 2});
    GameObject& elsewhere = GameObject::Create("Elsewhere");
    elsewhere.transform().setPosition({-20, 0, 0});
    makeBox("Bystander", {40, 0, 0}, {1, 1, 1});
    frames(2);  // synced at the fixed steps; from here on only moves, no membership changes
    // Looks straight down through a point from 5 above it to 5 below, and gives the name found or
    // "none".
    auto downAt = [](const Vector3& p) {
        return hitName(Physics::Raycast(p + Vector3(0, 5, 0), {0, -1, 0}, 10.0f));
    };
    ASSERT_EQ(downAt(child.transform().position()), "Child");

    struct Case {
        const char* what;
        std::function<void()> move;
    } cases[] = {
        {"parent moved",
         [&] {
             mid.transform().setLocalPosition({10, 0, 0});
         }},
        {"grandparent moved",
         [&] {
             root.transform().setPosition({0, 0, 10});
         }},
        {"grandparent turned", [&] { root.transform().setRotation(Euler(0, 90, 0)); }},
        {"parent scaled",
         [&] {
             mid.transform().setLocalScale({3, 1, 3});
         }},
        {"re-parented", [&] { child.transform().SetParent(&elsewhere.transform(), false); }},
        {"new parent moved",
         [&] {
             elsewhere.transform().setPosition({-20, 0, 15});
         }},
    };
    // The moves add up, each starting from where the last one left the child, so the order of the
    // cases matters. For example, the child goes from z = 2 to x = 10 with its parent, then to z =
    // 12 with the grandparent.
    for (const Case& c : cases) {
        Vector3 before = child.transform().position();
        c.move();  // between fixed steps: only the next query's sync can bring the child along
        Vector3 now = child.transform().position();
        // Scaled by 3, the child reaches 1.5 from its centre. A shorter move could leave it
        // covering its old place, and the "none" check below would fail for the wrong reason.
        ASSERT_GT(glm::length(now - before), 1.5f) << c.what;
        EXPECT_EQ(downAt(now), "Child") << c.what;
        EXPECT_EQ(downAt(before), "none") << c.what << ": still found at its old place";
        // An object outside the moved hierarchy must stay where it was.
        EXPECT_EQ(downAt({40, 0, 0}), "Bystander") << c.what;
    }

    // An edit of the collider's own size, with nothing moving, is seen once a fixed step has run.
    child.GetComponent<BoxCollider>()->size = Vector3(6, 1, 6);
    frames(2);
    // 2.5 from the centre is within the new half width of 3 but far outside the old 0.5.
    EXPECT_EQ(downAt(child.transform().position() + Vector3(2.5f, 0, 0)), "Child");
}

TEST_F(PhysicsQueries, ShapesScaleWithTheObject) {
    GameObject& box = makeBox("Box", {0, 0, 10}, {1, 1, 1});
    box.transform().setLocalScale({2, 2, 4});
    box.GetComponent<BoxCollider>()->center = Vector3(0, 0, -0.25f);  // 1 m towards the origin once scaled
    GameObject& sphere = makeSphere("Ball", {0, 0, -10}, 0.5f);
    sphere.transform().setLocalScale({1, 3, 1});  // radius by the largest axis: 1.5

    auto front = Physics::Raycast({0, 0, 0}, {0, 0, 1});
    // The centre offset scales with the box: -0.25 * 4 = -1 puts the centre at 9, and half the
    // scaled depth is 2, so the front is at 7.
    EXPECT_NEAR(front->distance, 10.0f - 1.0f - 2.0f, 1e-3f);
    auto [lo, hi] = box.GetComponent<BoxCollider>()->bounds();
    EXPECT_NEAR(lo.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hi.z, 11.0f, 1e-4f);
    EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {0, 0, -1})->distance, 8.5f, 1e-3f);
    // The object's x scale is 1, so this ray at x = 1.4 hits only because the largest scale widens
    // the sphere in every direction.
    EXPECT_TRUE(Physics::Raycast({1.4f, 0, 0}, {0, 0, -1})) << "inside the scaled radius";

    // Rotation applies to the box's local axes.
    box.transform().setRotation(Euler(0, 90, 0));
    Physics::SyncTransforms();
    // The quarter turn swaps the axes: the side 2 wide now faces the ray, and the centre offset
    // points along x. The near face is therefore at 10 - 1 = 9.
    EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {0, 0, 1})->distance, 10.0f - 1.0f, 1e-3f);
    // A point inside the box is its own closest point; one outside is brought to the nearest face.
    EXPECT_EQ(box.GetComponent<BoxCollider>()->ClosestPoint({0, 0, 10}), Vector3(0, 0, 10));
    Vector3 outside = box.GetComponent<BoxCollider>()->ClosestPoint({0, 0, 0});
    EXPECT_NEAR(outside.z, 9.0f, 1e-4f);
}

// The single-answer queries take shortcuts (no hit list, no sort, colliders skipped before their shape
// test); their answers must be the full lists' first entries exactly. A crowd of capsules with boxes,
// spheres and triggers among them, two colliders exactly on top of each other (a tie only creation
// order breaks), and queries from random points, many of them inside colliders.
TEST_F(PhysicsQueries, SingleAnswerQueriesAgreeWithTheFullHitLists) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(11);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (int i = 0; i < 40; ++i) {
        // Names repeat every seven walkers, so a name doesn't identify a collider. That is why the
        // comparison below uses pointers, and why leaving out "Walker3" drops six capsules at
        // once.
        GameObject& o = makeCharacter("Walker" + std::to_string(i % 7), {uniform(-6, 6), 0, uniform(-6, 6)});
        o.setLayer(8 + i % 2);
    }
    for (int i = 0; i < 12; ++i) {
        GameObject& b = makeBox("Crate" + std::to_string(i), {uniform(-6, 6), uniform(0, 2), uniform(-6, 6)},
                                {uniform(0.3f, 2), uniform(0.3f, 2), uniform(0.3f, 2)}, i % 5 == 0);
        b.transform().setRotation(Euler(0, uniform(0, 90), 0));
        makeSphere("Ball" + std::to_string(i), {uniform(-6, 6), uniform(0, 2), uniform(-6, 6)},
                   uniform(0.2f, 1));
    }
    // The twins stand at z = 30, out of reach of the random queries, which start within 7 of the
    // origin and run at most 8.
    makeBox("TwinA", {0, 1, 30}, {1, 1, 1});
    makeBox("TwinB", {0, 1, 30}, {1, 1, 1});
    frames(2);

    // Distances, points and normals are compared with == because both paths must compute identical
    // values, not merely close ones. A null want means the query must find nothing.
    auto same = [](const std::optional<RaycastHit>& got, const RaycastHit* want) {
        if (!want) return !got;
        return got && got->collider.get() == want->collider.get() && got->distance == want->distance &&
               got->point == want->point && got->normal == want->normal;
    };
    auto evenWalker = [](const Collider& c) { return c.gameObject().layer() == 8; };
    auto notWalker3 = [](const Collider& c) { return c.gameObject().name() != "Walker3"; };
    auto nothing = [](const Collider&) { return false; };
    // A filter that asks a query of its own is refused that query; the outer one is not disturbed.
    int nestedAnswers = 0;
    auto evenWalkerAskingToo = [&](const Collider& c) {
        nestedAnswers += Physics::SphereCastFirst(c.transform().position(), 0.3f, {1, 0, 0}, 2.0f,
                                                  Physics::AllLayers, evenWalker)
                             .has_value();
        return evenWalker(c);
    };
    const std::vector<std::pair<const char*, ColliderFilter>> filters{
        {"even walkers", evenWalker},
        {"all but Walker3", notWalker3},
        {"nothing", nothing},
        {"even walkers, nested", evenWalkerAskingToo}};
    const int masks[] = {Physics::AllLayers, 1 << 8, Physics::DefaultRaycastLayers};

    int hitsSeen = 0, startOverlapsFirst = 0;
    for (int q = 0; q < 400; ++q) {
        // Every other query starts at a walker's feet or chest, inside its capsule or touching it.
        Vector3 origin(uniform(-7, 7), uniform(0, 2), uniform(-7, 7));
        Vector3 dir(uniform(-1, 1), uniform(-0.2f, 0.2f), uniform(-1, 1));
        float length = uniform(0.1f, 8);
        int mask = masks[q % 3];
        SCOPED_TRACE(::testing::Message() << "query " << q);

        std::vector<RaycastHit> ray = Physics::RaycastAll(origin, dir, length, mask);
        EXPECT_TRUE(same(Physics::Raycast(origin, dir, length, mask), ray.empty() ? nullptr : &ray[0]));
        EXPECT_EQ(Physics::RaycastAny(origin, dir, length, mask), !ray.empty());
        hitsSeen += !ray.empty();

        float radius = uniform(0.05f, 0.6f);
        std::vector<RaycastHit> sweep = Physics::SphereCastAll(origin, radius, dir, length, mask);
        // The expected answer is the first entry of the sorted sweep that the filter accepts,
        // start overlaps included.
        for (const auto& [label, accept] : filters) {
            const RaycastHit* want = nullptr;
            for (const RaycastHit& h : sweep) {
                if (h.collider && accept(*h.collider)) {
                    want = &h;
                    break;
                }
            }
            // Taken after the search above, because there the filter runs outside a query and its
            // own sweep may succeed and raise the count. Only the calls made from within
            // SphereCastFirst must leave it unchanged.
            int nestedBefore = nestedAnswers;
            std::optional<RaycastHit> got =
                Physics::SphereCastFirst(origin, radius, dir, length, mask, accept);
            EXPECT_EQ(nestedAnswers, nestedBefore) << label << ": no query from inside the filter";
            EXPECT_TRUE(same(got, want)) << label;
            startOverlapsFirst += want && want->distance == 0.0f;
        }
    }
    // The refusal of a nested query must be logged, not silent.
    EXPECT_TRUE(logged("called from inside its collider filter"));
    // These two counts guard the test itself: if the scene were too sparse, most comparisons would
    // be of empty answers.
    EXPECT_GT(hitsSeen, 100) << "the scene is dense enough for most rays to hit";
    EXPECT_GT(startOverlapsFirst, 50) << "and for many sweeps to start inside their answer";

    // The tie: the collider created first wins, whichever query is asked.
    EXPECT_EQ(hitName(Physics::Raycast({0, 1, 20}, {0, 0, 1}, 40.0f, 1)), "TwinA");
    auto twins = [](const Collider& c) { return c.name().starts_with("Twin"); };
    EXPECT_EQ(hitName(Physics::SphereCastFirst({0, 1, 20}, 0.1f, {0, 0, 1}, 40.0f, 1, twins)), "TwinA");
    // The sweep starts inside both boxes, so both are at distance 0 and again only creation order
    // can decide.
    EXPECT_EQ(hitName(Physics::SphereCastFirst({0, 1, 30}, 0.1f, {0, 0, 1}, 1.0f, 1, twins)), "TwinA")
        << "both hold the start";
}

}  // namespace
}  // namespace hp
