// Engine frame cost: a frame over many trivial behaviours, and a frame over many waiting sequences.
//
// Each benchmark builds a headless engine on an empty root folder (no scenes, no log file), warms it up
// until everything has started, then times engine.step() on the fixed 1/60 s clock.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/time/Sequence.h"

namespace {

using namespace hp;

// A headless engine on a fresh empty root folder, removed again afterwards.
class BenchEngine {
public:
    BenchEngine() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "hp-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) root_ = tmpl;
        EngineOptions options;
        options.root = root_;
        options.seed = 1;
        options.fileLog = false;
        engine_ = std::make_unique<Engine>(std::move(options));
    }
    ~BenchEngine() {
        engine_.reset();
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    Engine& operator*() { return *engine_; }
    Engine* operator->() { return engine_.get(); }

private:
    std::string root_;
    std::unique_ptr<Engine> engine_;
};

class BenchCounter : public Behaviour {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

class BenchWaiter : public Behaviour {};

Sequence waitFarAway() {
    co_await WaitSeconds(1.0e9f);
}

// One frame with N behaviours (one per object), each counting its Updates.
void BM_FrameWithTrivialBehaviours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchEngine engine;
    std::vector<BenchCounter*> counters;
    counters.reserve(n);
    for (int i = 0; i < n; ++i)
        counters.push_back(&GameObject::Create("Counter").AddComponent<BenchCounter>());
    engine->frames(2);  // all started
    for (auto _ : state) engine->step();
    benchmark::DoNotOptimize(counters.front()->updates);
    if (counters.back()->updates < 2) state.SkipWithError("behaviours were not updated");
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["behaviours"] = n;
}
BENCHMARK(BM_FrameWithTrivialBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One frame with N sequences waiting on WaitSeconds far in the future, spread over 1,000 behaviours: the
// frame only checks them.
void BM_FrameWithWaitingSequences(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int owners = 1000;
    BenchEngine engine;
    std::vector<BenchWaiter*> waiters;
    for (int i = 0; i < owners; ++i)
        waiters.push_back(&GameObject::Create("Waiter").AddComponent<BenchWaiter>());
    for (int i = 0; i < n; ++i) waiters[i % owners]->StartSequence(waitFarAway());
    engine->frames(2);
    if (engine->sequences().activeCount() != static_cast<size_t>(n))
        state.SkipWithError("sequences did not start");
    for (auto _ : state) engine->step();
    if (engine->sequences().activeCount() != static_cast<size_t>(n))
        state.SkipWithError("sequences ended early");
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["sequences"] = n;
}
BENCHMARK(BM_FrameWithWaitingSequences)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
