// The grid the queries search and Bullet's tree walk must give the same answers, bit for bit and in the
// same order, and queries from several threads after one sync must give the answers of one thread.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Reflect.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/physics/PhysicsWorld.h"

namespace hp {
namespace {

using test::makeBox;
using test::makeCharacter;
using test::makeSphere;

class PhysicsQueryGrid : public test::EngineFixture {
protected:
    std::mt19937 rng{5};
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    /// A 40 × 40 m square: a crowd of capsules on two layers (more than the grid's first table holds), crates
    /// (some turned, some triggers), balls, a floor and long walls larger than the grid keeps in cells, two
    /// crates exactly on top of each other, and a terrain beside it.
    std::vector<GameObject*> build() {
        std::vector<GameObject*> movable;
        for (int i = 0; i < 600; ++i) {
            GameObject& o =
                makeCharacter("Walker" + std::to_string(i), {uniform(-20, 20), 0, uniform(-20, 20)});
            o.setLayer(8 + i % 2);
            movable.push_back(&o);
        }
        for (int i = 0; i < 60; ++i) {
            GameObject& b =
                makeBox("Crate" + std::to_string(i), {uniform(-20, 20), uniform(0, 2), uniform(-20, 20)},
                        {uniform(0.3f, 3), uniform(0.3f, 2), uniform(0.3f, 3)}, i % 6 == 0);
            b.transform().setRotation(Euler(uniform(0, 20), uniform(0, 90), 0));
            movable.push_back(&b);
            makeSphere("Ball" + std::to_string(i), {uniform(-20, 20), uniform(0, 2), uniform(-20, 20)},
                       uniform(0.2f, 1.5f));
        }
        makeBox("Floor", {0, -0.5f, 0}, {44, 1, 44});
        makeBox("WallNorth", {0, 1.5f, 21}, {44, 3, 0.4f});
        makeBox("WallEast", {21, 1.5f, 0}, {0.4f, 3, 44});
        makeBox("TwinA", {3, 1, 3}, {1, 1, 1});
        makeBox("TwinB", {3, 1, 3}, {1, 1, 1});
        GameObject& ground = GameObject::Create("Ground");
        ground.transform().setPosition({22, -1, -20});
        auto& t = ground.AddComponent<Terrain>();
        t.size = {20, 3, 40};
        t.resolution = 5;
        for (int i = 0; i < 25; ++i) t.heights.push_back(uniform(0, 1));
        return movable;
    }

public:
    struct Query {
        Vector3 origin, dir;
        float length, radius;
        int mask;
    };

protected:
    /// Short queries (a few cells of the grid) from random points, many inside colliders, and a share
    /// of long ones that cross the square (too many cells: searched in the tree).
    std::vector<Query> queries(int n) {
        const int masks[] = {Physics::AllLayers, 1 << 8, Physics::DefaultRaycastLayers, 1 << 9 | 1};
        std::vector<Query> out;
        for (int i = 0; i < n; ++i) {
            Query q;
            q.origin = Vector3(uniform(-22, 30), uniform(-0.5f, 2.5f), uniform(-22, 22));
            q.dir = Vector3(uniform(-1, 1), uniform(-0.5f, 0.5f), uniform(-1, 1));
            if (i % 7 == 0) q.dir = Vector3(0, -1, 0);  // straight down, as ground checks ask
            q.length = i % 5 == 0 ? uniform(20, 60) : uniform(0.1f, 3);
            q.radius = uniform(0.05f, 0.8f);
            q.mask = masks[i % 4];
            out.push_back(q);
        }
        return out;
    }
};

void put(std::ostream& out, const RaycastHit& h) {
    out << (h.collider ? h.collider->name() : "gone") << std::hexfloat << " d=" << h.distance
        << " p=" << h.point.x << "," << h.point.y << "," << h.point.z << " n=" << h.normal.x << ","
        << h.normal.y << "," << h.normal.z << std::defaultfloat << "; ";
}
void put(std::ostream& out, const std::optional<RaycastHit>& h) {
    if (h) {
        put(out, *h);
    } else {
        out << "none; ";
    }
}

/// Every query kind's answer to q, written out exactly (hexadecimal floats), and how many of them hit.
std::string answers(const PhysicsQueryGrid::Query& q, int* hits = nullptr) {
    auto evenWalker = [](const Collider& c) { return c.gameObject().layer() == 8; };
    auto notCrate = [](const Collider& c) { return !c.name().starts_with("Crate"); };
    std::ostringstream out;
    int found = 0;
    auto all = [&](const char* label, const std::vector<RaycastHit>& list) {
        out << label << ": ";
        for (const RaycastHit& h : list) put(out, h);
        found += !list.empty();
        out << "\n";
    };
    auto one = [&](const char* label, const std::optional<RaycastHit>& h) {
        out << label << ": ";
        put(out, h);
        found += h.has_value();
        out << "\n";
    };
    one("Raycast", Physics::Raycast(q.origin, q.dir, q.length, q.mask));
    out << "RaycastAny: " << Physics::RaycastAny(q.origin, q.dir, q.length, q.mask) << "\n";
    all("RaycastAll", Physics::RaycastAll(q.origin, q.dir, q.length, q.mask));
    one("SphereCast", Physics::SphereCast(q.origin, q.radius, q.dir, q.length, q.mask));
    all("SphereCastAll", Physics::SphereCastAll(q.origin, q.radius, q.dir, q.length, q.mask));
    one("SphereCastFirst even walkers",
        Physics::SphereCastFirst(q.origin, q.radius, q.dir, q.length, q.mask, evenWalker));
    one("SphereCastFirst no crates",
        Physics::SphereCastFirst(q.origin, q.radius, q.dir, q.length, q.mask, notCrate));
    out << "OverlapSphere: ";
    std::vector<Ref<Collider>> inside = Physics::OverlapSphere(q.origin, q.radius * 2, q.mask);
    for (const Ref<Collider>& c : inside) out << (c ? c->name() : "gone") << " ";
    found += !inside.empty();
    out << "\nCheckSphere: " << Physics::CheckSphere(q.origin, q.radius, q.mask) << "\n";
    if (hits) *hits += found;
    return out.str();
}

TEST_F(PhysicsQueryGrid, GridAndTreeGiveTheSameAnswers) {
    std::vector<GameObject*> movable = build();
    frames(2);
    PhysicsWorld& world = *engine().system<PhysicsWorld>();
    std::vector<Query> asked = queries(300);
    // The ties: a ray along the twins' common centre line and sweeps from inside both.
    asked.push_back({{3, 1, -5}, {0, 0, 1}, 10, 0.1f, Physics::AllLayers});
    asked.push_back({{3, 1, 3}, {1, 0, 0}, 2, 0.2f, Physics::AllLayers});

    auto compare = [&](const char* stage) {
        int hits = 0;
        for (size_t i = 0; i < asked.size(); ++i) {
            world.gridQueries = false;
            std::string tree = answers(asked[i]);
            world.gridQueries = true;
            std::string grid = answers(asked[i], &hits);
            ASSERT_EQ(grid, tree) << stage << ", query " << i;
        }
        // Most queries hit something (many several kinds of thing), so the answers are worth comparing.
        EXPECT_GT(hits, static_cast<int>(asked.size()) * 2) << stage;
    };
    compare("as built");

    // Moved between fixed steps (the grid follows the query's own sync), then at a fixed step; some
    // colliders leave, some are switched off.
    for (size_t i = 0; i < movable.size(); i += 2)
        movable[i]->transform().setPosition(movable[i]->transform().position() +
                                            Vector3(uniform(-3, 3), 0, uniform(-3, 3)));
    compare("moved");
    for (size_t i = 1; i < movable.size(); i += 3)
        movable[i]->transform().setPosition(Vector3(uniform(-20, 20), 0, uniform(-20, 20)));
    frames(1);
    compare("moved at a step");
    for (size_t i = 0; i < movable.size(); i += 5) Destroy(*movable[i]);
    for (size_t i = 3; i < movable.size(); i += 10) movable[i]->SetActive(false);
    engine().flushPending();
    compare("after leaving");

    // Boxes that grow past what the grid keeps in cells, and a wall that shrinks into a few cells.
    for (size_t i = 601; i < movable.size(); i += 4)
        if (i % 5 != 0) movable[i]->transform().setLocalScale({12, 1, 12});  // the crates still there
    GameObject::Find("WallEast")->transform().setLocalScale({1, 1, 0.05f});
    compare("resized");
    frames(1);
    compare("resized, after a step");
}

/// "" when the two texts are equal, else their first differing lines.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string u, v;
    for (int line = 1;; ++line) {
        bool moreA = static_cast<bool>(std::getline(x, u)), moreB = static_cast<bool>(std::getline(y, v));
        if (!moreA && !moreB) return "";
        if (moreA != moreB || u != v) return "line " + std::to_string(line) + ":\n" + u + "\n" + v;
    }
}

/// The colliders a trigger overlaps now, from its enter and exit reports.
class PhysicsOverlapTally : public Behaviour {
public:
    std::set<std::string> inside;
    void OnTriggerEnter(Collider& other) override { inside.insert(other.name()); }
    void OnTriggerExit(Collider& other) override { inside.erase(other.name()); }
};
HP_REFLECT(PhysicsOverlapTally);

// Colliders moved several times between fixed steps, each move followed by a short query (the crowd's
// pattern), must leave the world answering long queries, Bullet's own walk and trigger pairs exactly
// as a world built with every collider already at its last pose. Among the movers a beacon leaves the
// floor far behind (the world's bounds grow) and a post comes in from beyond the floor's edge (they
// shrink), so rays as long as the world see the bounds move both ways.
TEST_F(PhysicsQueryGrid, MovedManyTimesAnswersAsBuiltAtTheLastPoses) {
    constexpr int kMovers = 24, kMoves = 3;
    auto start = [](int i) { return Vector3(-15.0f + 1.3f * i, 0, -12.0f + (i % 5) * 1.7f); };
    auto last = [](int i) { return Vector3(14.0f - 1.1f * i, 0, 9.0f - (i % 4) * 2.3f); };
    const Vector3 beaconFrom{5, 1, 5}, beaconTo{160, 1, -90};
    const Vector3 postFrom{-45, 1, 0}, postTo{2, 1, -4};

    struct Scene {
        std::vector<GameObject*> movers;
        GameObject *beacon, *post;
        std::vector<PhysicsOverlapTally*> zones;
    };
    // Zones first, so serials (and ties) are the same in both scenes.
    auto build = [&](bool atLast) {
        Scene s;
        // The last zone is too large for the grid to search around (its pairs come from the trees).
        const Vector3 zoneAt[] = {{-10, 1, -8}, {10, 1, 7}, {0, 1, 0}, {3, 1, -4}, {0, 1, 6}};
        const Vector3 zoneSize[] = {{6, 2, 6}, {6, 2, 6}, {6, 2, 6}, {6, 2, 6}, {16, 2, 14}};
        for (int z = 0; z < 5; ++z) {
            GameObject& zone = makeBox("Zone" + std::to_string(z), zoneAt[z], zoneSize[z], /*trigger=*/true);
            s.zones.push_back(&zone.AddComponent<PhysicsOverlapTally>());
        }
        makeBox("Floor", {0, -0.5f, 0}, {40, 1, 40});
        for (int i = 0; i < kMovers; ++i)
            s.movers.push_back(&makeCharacter("Mover" + std::to_string(i), atLast ? last(i) : start(i)));
        s.beacon = &makeSphere("Beacon", atLast ? beaconTo : beaconFrom, 0.7f);
        s.post = &makeBox("Post", atLast ? postTo : postFrom, {0.5f, 2, 0.5f});
        return s;
    };
    // Rays and sweeps across the square, towards the beacon and the post, straight down onto the
    // movers, and as long as the world (the default length).
    std::vector<Query> asked;
    for (int i = 0; i < kMovers; i += 3)
        asked.push_back({last(i) + Vector3(0, 5, 0), {0, -1, 0}, 1e30f, 0.3f, Physics::AllLayers});
    asked.push_back({{-18, 1, -3}, {1, 0, 0}, 40, 0.4f, Physics::AllLayers});
    asked.push_back({{0, 1, -19}, {0, 0, 1}, 1e30f, 0.25f, Physics::AllLayers});
    asked.push_back({{0, 1, 0}, Normalized(beaconTo - Vector3(0, 1, 0)), 1e30f, 0.5f, Physics::AllLayers});
    asked.push_back({{19, 1, -4}, {-1, 0, 0}, 1e30f, 0.2f, Physics::AllLayers});
    asked.push_back({{19, 1.3f, -3.9f}, {-1, 0, 0.01f}, 1e30f, 0.2f, Physics::AllLayers});
    const Vector3 nearBeacon{155, 1, -88};
    asked.push_back({nearBeacon, Normalized(postTo - nearBeacon), 1e30f, 0.3f, Physics::AllLayers});
    asked.push_back({{-19, 0.5f, 19}, Normalized(Vector3(1, 0, -1)), 1e30f, 0.6f, Physics::AllLayers});
    PhysicsWorld& world = *engine().system<PhysicsWorld>();
    auto ask = [&](bool viaGrid) {
        world.gridQueries = viaGrid;
        std::string out;
        for (const Query& q : asked) out += answers(q);
        world.gridQueries = true;
        return out;
    };
    auto overlaps = [&](const Scene& s) {
        frames(1);  // trigger pairs are made at the fixed step
        std::string out;
        for (const PhysicsOverlapTally* z : s.zones) {
            out += z->name() + ":";
            for (const std::string& n : z->inside) out += " " + n;
            out += "\n";
        }
        return out;
    };

    Scene moved = build(false);
    frames(2);
    // From the first poses to the last in a few moves, each followed by a short query. At the first
    // poses another reader of the broadphase brings it up to date there (`catchUp`), so the reader
    // asked after the round finds the broadphase behind unless it catches up itself.
    const Query across{{-20, 1, -20}, Normalized(Vector3(1, 0, 1)), 60, 0.3f, Physics::AllLayers};
    auto viaTree = [&] { ask(false); };
    auto viaLongQuery = [&] { answers(across); };
    auto moveAll = [&](const std::function<void()>& catchUp) {
        for (int i = 0; i < kMovers; ++i) moved.movers[i]->transform().setPosition(start(i));
        moved.beacon->transform().setPosition(beaconFrom);
        moved.post->transform().setPosition(postFrom);
        frames(1);
        catchUp();
        for (int k = 1; k <= kMoves; ++k) {
            float f = static_cast<float>(k) / kMoves;
            for (int i = 0; i < kMovers; ++i) {
                moved.movers[i]->transform().setPosition(glm::mix(start(i), last(i), f));
                Physics::RaycastAny(start(i) + Vector3(0, 3, 0), {0, -1, 0}, 2.0f);
            }
            moved.beacon->transform().setPosition(glm::mix(beaconFrom, beaconTo, f));
            moved.post->transform().setPosition(glm::mix(postFrom, postTo, f));
            Physics::RaycastAny({0, 3, 0}, {0, -1, 0}, 2.0f);
        }
    };
    moveAll(viaTree);
    std::string grid = ask(true);
    moveAll(viaLongQuery);
    std::string tree = ask(false);
    moveAll(viaTree);
    std::string zones = overlaps(moved);
    EXPECT_NE(grid.find("Beacon"), std::string::npos) << grid;
    EXPECT_NE(zones.find("Zone1: Mover"), std::string::npos) << zones;
    EXPECT_NE(zones.find("Zone4: Mover"), std::string::npos) << zones;

    for (GameObject* o : moved.movers) Destroy(*o);
    for (const char* name : {"Floor", "Beacon", "Post", "Zone0", "Zone1", "Zone2", "Zone3", "Zone4"})
        Destroy(*GameObject::Find(name));
    engine().flushPending();
    frames(1);
    Scene fresh = build(true);
    EXPECT_EQ(firstDifference(ask(true), grid), "");
    EXPECT_EQ(firstDifference(ask(false), tree), "");
    EXPECT_EQ(overlaps(fresh), zones);
}

// The contract for threads: once the world is synced, queries from several threads at once (while
// nothing moves, joins or leaves) give exactly the answers they give one at a time.
TEST_F(PhysicsQueryGrid, QueriesFromFourThreadsGiveTheSerialAnswers) {
    build();
    frames(2);
    std::vector<Query> asked = queries(200);
    Physics::SyncTransforms();
    std::vector<std::string> serial;
    for (const Query& q : asked) serial.push_back(answers(q));

    constexpr int kThreads = 4;
    std::vector<std::vector<std::string>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread runs every query, starting at a different one, three times over.
            for (int round = 0; round < 3; ++round)
                for (size_t k = 0; k < asked.size(); ++k) {
                    size_t i = (k + t * asked.size() / kThreads) % asked.size();
                    std::string a = answers(asked[i]);
                    if (round == 2) got[t].push_back(std::to_string(i) + "\n" + a);
                }
        });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(got[t].size(), asked.size());
        for (size_t k = 0; k < asked.size(); ++k) {
            size_t i = (k + t * asked.size() / kThreads) % asked.size();
            EXPECT_EQ(got[t][k], std::to_string(i) + "\n" + serial[i]) << "thread " << t;
        }
    }
}

}  // namespace
}  // namespace hp
