// hivewalk-bench: the cost of one simulated second of the sandbox crowd. The population is built
// first (all citizens created, then two simulated seconds to settle), then each iteration runs one
// simulated second on the fixed clock. Counters: milliseconds per simulated second and microseconds
// per agent and simulated second.

#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "population/agents/GajoCitizen.h"
#include "population/world/CitizenFactory.h"
#include "population/world/Sandbox.h"

namespace {

void BM_SandboxSecond(benchmark::State& state) {
    const int citizens = static_cast<int>(state.range(0));
    hp::EngineOptions opts;
    opts.headless = true;
    opts.seed = 7;
    opts.fileLog = false;
    hp::Engine engine(opts);
    SandboxOptions sopts;
    sopts.citizens = 0;  // the bench creates its citizens itself, all at once
    sopts.readPopulationFile = false;
    Sandbox sandbox(engine, sopts);
    if (!sandbox.start()) {
        state.SkipWithError("the Hivewalk scene cannot be loaded");
        return;
    }
    sandbox.advance(0.1);
    for (int k = 0; k < citizens; ++k)
        CitizenFactory::criaGajo_Producao(k, CitizenFactory::anchorRadius_Production);
    sandbox.advance(2.0);
    double seconds = 0.0;  // wall time spent in the simulated seconds
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        sandbox.advance(1.0);
        auto t1 = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(t1 - t0).count();
        seconds += dt;
        state.SetIterationTime(dt);
    }
    SandboxStatus s = sandbox.status();
    int agents = s.citizens + s.workers + s.followers;
    state.counters["agents"] = agents;
    double perSecond = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_sim_s"] = 1e3 * perSecond;
    state.counters["us_per_agent"] = agents > 0 ? 1e6 * perSecond / agents : 0.0;
    state.counters["alive"] = s.alive;
    // The world asks to quit when an agent finds no navigation mesh at all; the run is then cut short.
    if (engine.app().quitRequested()) state.SkipWithError("the world asked to quit (an agent off the mesh)");
}

}  // namespace

BENCHMARK(BM_SandboxSecond)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

BENCHMARK_MAIN();
