// Terrain height sampling, the active terrain and terrain collision.

#include <gtest/gtest.h>

#include "platform/physics/PhysicsTestSupport.h"

namespace hp {
namespace {

class PhysicsTerrain : public test::EngineFixture {
protected:
    /// A 3 × 3 grid over 10 × 10 m at (5, 1, 5) rising with x: heights 0, 0.5, 1 of 4 m.
    Terrain& slope() {
        GameObject& o = GameObject::Create("Ground");
        o.transform().setPosition({5, 1, 5});
        auto& t = o.AddComponent<Terrain>();
        t.size = {10, 4, 10};
        t.resolution = 3;
        t.heights = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
        return t;
    }
};

TEST_F(PhysicsTerrain, SampleHeightInterpolatesAndClampsToTheEdges) {
    Terrain& t = slope();
    struct Case {
        Vector3 at;
        float height;
    } cases[] = {
        {{5, 0, 5}, 1.0f},     // minimum corner
        {{7.5f, 0, 9}, 2.0f},  // a quarter across: 0.25 of 4 m
        {{10, 50, 12}, 3.0f},  // middle column, any height and z
        {{15, 0, 5}, 5.0f},    // far edge
        {{40, 0, -30}, 5.0f},  // beyond the edges: clamped
        {{-40, 0, 3}, 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(t.SampleHeight(c.at), c.height, 1e-5f) << c.at.x << "," << c.at.z;

    t.heights.clear();  // flat at the object's height
    EXPECT_EQ(t.SampleHeight({9, 0, 9}), 1.0f);
    t.heights = {1, 1, 1};  // does not fit 3 × 3: flat
    EXPECT_EQ(t.SampleHeight({9, 0, 9}), 1.0f);
}

TEST_F(PhysicsTerrain, ActiveTerrainIsTheFirstEnabledOne) {
    EXPECT_EQ(Terrain::activeTerrain(), nullptr);
    Terrain& first = slope();
    GameObject& other = GameObject::Create("Other");
    Terrain& second = other.AddComponent<Terrain>();
    EXPECT_EQ(Terrain::activeTerrain(), &first);
    first.setEnabled(false);
    EXPECT_EQ(Terrain::activeTerrain(), &second);
    first.setEnabled(true);
    EXPECT_EQ(Terrain::activeTerrain(), &second) << "enabling order decides";
    other.SetActive(false);
    EXPECT_EQ(Terrain::activeTerrain(), &first);
}

TEST_F(PhysicsTerrain, RaysHitTheTerrainSurface) {
    Terrain& t = slope();
    ASSERT_NE(t.GetComponent<TerrainCollider>(), nullptr) << "added by the terrain";
    for (Vector3 at : {Vector3(6, 0, 6), Vector3(8.5f, 0, 12), Vector3(13, 0, 7)}) {
        auto hit = Physics::Raycast(at + Vector3(0, 20, 0), {0, -1, 0}, 100.0f);
        ASSERT_TRUE(hit) << at.x;
        EXPECT_EQ(hit->collider.get(), t.GetComponent<TerrainCollider>());
        EXPECT_NEAR(hit->point.y, t.SampleHeight(at), 1e-3f) << at.x;
        // Slope of 2 m per 5 m along x.
        Vector3 n = glm::normalize(Vector3(-2.0f / 5.0f, 1, 0));
        EXPECT_NEAR(glm::dot(hit->normal, n), 1.0f, 1e-3f);
    }
    EXPECT_FALSE(Physics::Raycast({20, 20, 10}, {0, -1, 0})) << "outside the grid";
    EXPECT_FALSE(Physics::Raycast({6, 0, 6}, {0, 1, 0})) << "from below the surface";

    // A twisted quad: the surface is split along the diagonal from the minimum corner, as the
    // navigation mesh splits it (bilinear sampling would give 1.5 m, the other diagonal 1 m).
    GameObject& twisted = GameObject::Create("Twisted");
    twisted.transform().setPosition({100, 0, 0});
    auto& tw = twisted.AddComponent<Terrain>();
    tw.size = {10, 4, 10};
    tw.heights = {0, 0, 0, 1};
    EXPECT_NEAR(Physics::Raycast({107.5f, 10, 5}, {0, -1, 0})->point.y, 2.0f, 1e-3f);

    // Edited heights count from the next fixed step.
    t.heights.assign(9, 0.0f);
    frames(2);
    EXPECT_NEAR(Physics::Raycast({13, 20, 7}, {0, -1, 0})->point.y, 1.0f, 1e-3f);
}

TEST_F(PhysicsTerrain, BodiesRestOnTheTerrain) {
    slope();
    GameObject& ball = test::makeSphere("Ball", {6, 8, 9}, 0.5f);
    auto& rb = ball.AddComponent<Rigidbody>();
    rb.constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ;
    advance(2.0);
    float ground = Terrain::activeTerrain()->SampleHeight({6, 0, 9});
    // Resting on a slope of angle a, the centre stands r / cos(a) above the surface.
    float lift = 0.5f / std::cos(std::atan(2.0f / 5.0f));
    EXPECT_NEAR(ball.transform().position().y, ground + lift, 0.03f);
}

}  // namespace
}  // namespace hp
