// Physics query cost in a crowd: per agent, the crowd's contact sweep (SphereCastFirst from the feet,
// radius 0.25 m over 0.75 m, the agents' layer, a filter that reads the other object) and one obstacle
// ray (RaycastAny from 1 m up, 0.625 m, every layer), with capsules spread at one per 4 m² over a
// floor. Arguments: agents, and 1 = the grid search / 0 = Bullet's own tree walk.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using namespace hp;

// The crowd is built once and the timed loop never steps the engine, so each iteration repeats the
// same queries against an unchanged world.
void BM_CrowdQueries(benchmark::State& state) {
    const int agents = static_cast<int>(state.range(0));
    std::string root = (std::filesystem::temp_directory_path() / "hp-bench-XXXXXX").string();
    // mkdtemp fills in the name in place; when it fails, the cleared name makes the removal at the
    // end a no-op.
    if (!::mkdtemp(root.data())) root.clear();
    {
        EngineOptions options;
        options.root = root;
        options.seed = 1;
        options.fileLog = false;
        Engine engine(std::move(options));
        // The fixed seed gives both search modes the same crowd for a given agent count, so their
        // times compare like with like.
        std::mt19937 rng(3);
        // Four square metres per agent: 1000 agents get a side of about 63.2 m, 10000 get 200 m.
        float side = std::sqrt(4.0f * agents);
        std::uniform_real_distribution<float> across(0, side), turn(-1, 1);
        GameObject& floor = GameObject::Create("Floor");
        floor.transform().setPosition({side / 2, -0.5f, side / 2});
        floor.AddComponent<BoxCollider>().size = Vector3(side + 4, 1, side + 4);
        struct Agent {
            GameObject* o;
            Vector3 dir;
        };
        std::vector<Agent> crowd;
        for (int i = 0; i < agents; ++i) {
            // Names must stay unique, because the sweep's filter tells an agent from its
            // neighbours by name.
            GameObject& o = GameObject::Create("Citizen" + std::to_string(i));
            o.transform().setPosition({across(rng), 0, across(rng)});
            o.setLayer(8);
            auto& rb = o.AddComponent<Rigidbody>();
            rb.isKinematic = true;
            auto& cap = o.AddComponent<CapsuleCollider>();
            cap.center = Vector3(0, 1, 0);
            cap.radius = 0.5f;
            cap.height = 2.0f;
            crowd.push_back({&o, Normalized(Vector3(turn(rng), 0, turn(rng)))});
        }
        engine.frames(2);
        PhysicsWorld& world = *engine.system<PhysicsWorld>();
        world.gridQueries = state.range(1) != 0;
        int contacts = 0, blocked = 0;
        for (auto _ : state) {
            for (const Agent& a : crowd) {
                const GameObject& self = *a.o;
                // The sweep starts at the agent's own feet, overlapping its own capsule, so the
                // filter has to reject the agent itself.
                auto neighbour = [&self](const Collider& c) {
                    const GameObject& other = c.gameObject();
                    return other.layer() == self.layer() && other.name() != self.name();
                };
                Vector3 pos = self.transform().position();
                contacts += Physics::SphereCastFirst(pos, 0.25f, a.dir, 0.75f, 1 << 8, neighbour).has_value();
                // The direction has no vertical part, so this ray stays 1 m above the floor's top
                // and reaches 0.125 m past the agent's own 0.5 m radius.
                blocked += Physics::RaycastAny(pos + Vector3(0, 1, 0), a.dir, 0.625f, Physics::AllLayers);
            }
        }
        benchmark::DoNotOptimize(contacts + blocked);
        state.SetItemsProcessed(state.iterations() * agents);
        // Hits per agent and iteration: 250 contacts in one pass over 1000 agents give 0.25.
        state.counters["contact_share"] = static_cast<double>(contacts) / (state.iterations() * agents);
        state.counters["blocked_share"] = static_cast<double>(blocked) / (state.iterations() * agents);
    }
    // The engine went out of scope with the block above, so its root folder is removed only after
    // it is destroyed.
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_CrowdQueries)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"agents", "grid"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
