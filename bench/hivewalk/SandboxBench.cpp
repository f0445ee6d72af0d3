// hivewalk-bench: the steady-state cost of one 1/60 s frame of the sandbox crowd, next to a bare
// DetourCrowd on the same mesh with the same agent parameters and the same number of agents.
//
// For every citizen count the sandbox is built as it runs: the scene is loaded, the citizens are
// created with the factory's own creation routine, spread over the first seconds (not all in one
// frame, so their behaviour steps do not all land in the same frames), then the crowd is left to
// settle before frames are timed one by one. The bare crowd gets as many agents as the sandbox has
// (citizens, followers and workers), placed at random on the baked mesh and sent to random targets
// (a new one whenever a target is reached). Each thread setting runs in a child process with
// HALLPASS_THREADS set, so the shared worker pool is sized for it; the table compares both.
//
//   hivewalk-bench [--counts 100,1000,5000,10000] [--threads 1,all] [--frames N]
//                  [--spawn-seconds S] [--settle-seconds S] [--seed N] [--trace]
//                  [--crowd-regions N] [--quality S] [--rounds N] [--no-fork]
//
// --rounds N (N > 1) measures every count of every thread setting N times, each in a fresh child
// process, the counts taken in turn round after round (1,000 then 10,000, then 1,000 again ...), and
// prints the median of every column and of the growth: on a shared machine whose speed drifts over
// minutes, one run of each count can land in a fast and a slow minute.
//
// --crowd-regions N runs the sandbox with N navigation crowds over strips of the ground (the bare
// crowd stays one crowd). --quality S steps S more simulated seconds after the timed frames and
// reports how well the agents avoid each other: new contacts (two agents' centres closer than 1 m,
// two agent radii) per minute, and of the agents that had a path to walk both at the start and the
// end of those seconds, how many moved less than 1 m ("stuck").
//
// --trace prints the mean frame time of every simulated second before the timed frames (and how
// piled up the agents are); --no-fork runs the first thread setting in this process, for profilers
// that do not follow a fork (valgrind --tool=callgrind --instr-atstart=no
// --toggle-collect='*timedStep*', instrumentation switched on with callgrind_control once the trace
// says "timing").

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavBake.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"
#include "population/agents/Gajo.h"
#include "population/world/CitizenFactory.h"
#include "population/world/CrowdLayout.h"
#include "population/world/Sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::vector<int> counts{100, 1000, 5000, 10000};
    std::vector<int> threads;  // empty: 1 and every core
    int frames = 0;            // 0: by population (see framesFor)
    double spawnSeconds = 2.0;
    double settleSeconds = 3.0;
    uint32_t seed = 7;
    int crowdRegions = 1;  // navigation crowds over strips of the ground (1: the single crowd)
    double quality = 0.0;  // seconds of avoidance figures after the timed frames (0: none)
    int rounds = 1;        // > 1: every count in a child of its own, this many times, medians printed
    bool noFork = false;   // the first thread setting only, in this process (for profilers)
    bool trace = false;    // ms per frame of every simulated second before the timed frames, on stderr
};

int framesFor(const Options& o, int citizens) {
    if (o.frames > 0) return o.frames;
    return std::clamp(120000 / std::max(citizens, 1), 20, 300);
}

struct Row {
    int threads = 0;
    int citizens = 0;
    int agents = 0;
    int frames = 0;
    double oursMs = 0;     // mean wall ms per frame
    double oursMaxMs = 0;  // slowest timed frame
    double oursCpuMs = 0;  // mean process CPU ms per frame (all threads)
    double bareMs = 0;
    double bareMaxMs = 0;
    double bareCpuMs = 0;
    // The bare crowd again, with its agents where the sandbox's stood and sent where they were going.
    double placedMs = 0;
    double placedCpuMs = 0;
    bool cutShort = false;
    // Avoidance over the --quality window: agent pairs coming closer than two radii (per minute) and
    // agents that had a path to walk and did not get anywhere.
    double contactsPerMinute = -1.0;
    int stuck = -1, walking = 0;
};

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of the whole process: on a loaded machine, a one-thread figure that does not count the
// time the process waited for a core.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return 1e3 * static_cast<double>(ts.tv_sec) + 1e-6 * static_cast<double>(ts.tv_nsec);
}

struct Timing {
    double ms = 0, maxMs = 0, cpuMs = 0;
};

// ---- the bare crowd ----

struct BareCrowd {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    ~BareCrowd() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

// The mesh the sandbox walks on, baked again from the loaded scene with the same routine and settings.
bool buildMesh(hp::Engine& engine, BareCrowd& b) {
    hp::NavGeometry g = hp::gatherNavGeometry(engine);
    hp::NavBakeResult r = hp::bakeNavMesh(g);
    if (!r.ok || r.tiles.empty()) return false;
    b.mesh = dtAllocNavMesh();
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    params.orig[0] = r.origin.x;
    params.orig[1] = r.origin.y;
    params.orig[2] = r.origin.z;
    params.tileWidth = r.tileWorldSize;
    params.tileHeight = r.tileWorldSize;
    params.maxTiles = r.maxTiles;
    params.maxPolys = r.maxPolysPerTile;
    if (dtStatusFailed(b.mesh->init(&params))) return false;
    for (hp::NavTileData& t : r.tiles) {
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.data.size()), DT_ALLOC_PERM));
        std::memcpy(data, t.data.data(), t.data.size());
        if (dtStatusFailed(
                b.mesh->addTile(data, static_cast<int>(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr)))
            dtFree(data);
    }
    b.query = dtAllocNavMeshQuery();
    return !dtStatusFailed(b.query->init(b.mesh, 4096));
}

std::mt19937* g_rng = nullptr;
float frand() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(*g_rng);
}

// Where a sandbox agent stood and where it was going (its own place when it had no path).
struct Place {
    hp::Vector3 position, destination;
};

// Mean and worst ms per dtCrowd::update of 1/60 s with `agents` agents, after a warm-up. Without
// `places` the agents start at random points of the mesh and walk to random points; with them, agent
// i starts at places[i]'s position (the nearest point of the mesh), walks to its destination and, once
// there, to the destination of a place picked at random: the crowd then has the sandbox's own density
// (its agents keep to the anchor discs, while the mesh, and so the random points, cover the whole ground).
Timing timeBareCrowd(hp::Engine& engine, int agents, int frames, uint32_t seed,
                     const std::vector<Place>& places = {}) {
    BareCrowd b;
    if (agents <= 0 || !buildMesh(engine, b)) return {};
    std::mt19937 rng(seed);
    g_rng = &rng;
    b.crowd = dtAllocCrowd();
    if (!b.crowd->init(agents, 2.0f, b.mesh)) return {};
    // The avoidance parameter sets and the agent parameters the sandbox's agents get.
    static const unsigned char divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 3, 3};
    dtObstacleAvoidanceParams ap = *b.crowd->getObstacleAvoidanceParams(0);
    for (int i = 0; i < 4; ++i) {
        ap.velBias = 0.5f;
        ap.adaptiveDivs = divs[i];
        ap.adaptiveRings = rings[i];
        ap.adaptiveDepth = depth[i];
        b.crowd->setObstacleAvoidanceParams(i, &ap);
    }
    dtQueryFilter filter;
    filter.setIncludeFlags(0xffff);
    filter.setExcludeFlags(0);
    *b.crowd->getEditableFilter(0) = filter;
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof(p));
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 4.0f;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 0.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 3;  // high quality
    p.queryFilterType = 0;

    auto randomPoint = [&](dtPolyRef& ref, float* pt) {
        return dtStatusSucceed(b.query->findRandomPoint(&filter, frand, &ref, pt));
    };
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    auto nearestPoint = [&](const hp::Vector3& at, dtPolyRef& ref, float* pt) {
        const float c[3] = {at.x, at.y, at.z};
        return dtStatusSucceed(b.query->findNearestPoly(c, extents, &filter, &ref, pt)) && ref != 0;
    };
    auto placedTarget = [&](dtPolyRef& ref, float* pt) {
        const Place& pl = places[std::uniform_int_distribution<size_t>(0, places.size() - 1)(rng)];
        return nearestPoint(pl.destination, ref, pt);
    };
    std::vector<std::array<float, 3>> targets(static_cast<size_t>(agents));
    for (int i = 0; i < agents; ++i) {
        dtPolyRef ref;
        float pos[3], tgt[3];
        const Place* pl = places.empty() ? nullptr : &places[static_cast<size_t>(i) % places.size()];
        if (pl ? !nearestPoint(pl->position, ref, pos) : !randomPoint(ref, pos)) continue;
        int idx = b.crowd->addAgent(pos, &p);
        if (idx < 0 || (pl ? !nearestPoint(pl->destination, ref, tgt) : !randomPoint(ref, tgt))) continue;
        b.crowd->requestMoveTarget(idx, ref, tgt);
        targets[static_cast<size_t>(idx)] = {tgt[0], tgt[1], tgt[2]};
    }
    const float dt = 1.0f / 60.0f;
    auto retarget = [&] {
        for (int i = 0; i < b.crowd->getAgentCount(); ++i) {
            const dtCrowdAgent* ag = b.crowd->getAgent(i);
            if (!ag->active) continue;
            const auto& t = targets[static_cast<size_t>(i)];
            float dx = ag->npos[0] - t[0], dz = ag->npos[2] - t[2];
            if (dx * dx + dz * dz > 1.0f) continue;
            dtPolyRef ref;
            float tgt[3];
            if (places.empty() ? !randomPoint(ref, tgt) : !placedTarget(ref, tgt)) continue;
            b.crowd->requestMoveTarget(i, ref, tgt);
            targets[static_cast<size_t>(i)] = {tgt[0], tgt[1], tgt[2]};
        }
    };
    for (int f = 0; f < 300; ++f) {  // five seconds: paths found, agents under way
        b.crowd->update(dt, nullptr);
        retarget();
    }
    Timing t;
    for (int f = 0; f < frames; ++f) {
        auto t0 = Clock::now();
        double c0 = cpuMs();
        b.crowd->update(dt, nullptr);
        t.cpuMs += cpuMs() - c0;
        double ms = msSince(t0);
        t.ms += ms;
        t.maxMs = std::max(t.maxMs, ms);
        retarget();
    }
    g_rng = nullptr;
    t.ms /= frames;
    t.cpuMs /= frames;
    return t;
}

// ---- the sandbox ----

// How piled up the agents are: the most agents in one 1 m square of the ground, and how many agents
// stand in squares holding 8 or more.
struct Piles {
    int fullest = 0, crowded = 0;
};

Piles pilesNow() {
    std::map<std::pair<long, long>, int> cells;
    for (Gajo* g : Gajo::registry()) {
        if (!g || !g->awoken()) continue;
        hp::Vector3 p = g->transform().position();
        if (!std::isfinite(p.x) || !std::isfinite(p.z)) continue;
        ++cells[{std::lround(std::floor(p.x)), std::lround(std::floor(p.z))}];
    }
    Piles r;
    for (const auto& [cell, n] : cells) {
        r.fullest = std::max(r.fullest, n);
        if (n >= 8) r.crowded += n;
    }
    return r;
}

// Agents closer than two agent radii (1 m) to each other, as pairs (lower registry index first).
std::vector<std::pair<uint32_t, uint32_t>> contactsNow() {
    const auto& reg = Gajo::registry();
    std::map<std::pair<long, long>, std::vector<uint32_t>> cells;
    std::vector<hp::Vector3> at(reg.size(), hp::Vector3(NAN));
    for (uint32_t k = 0; k < reg.size(); ++k) {
        Gajo* g = reg[k];
        if (!g || !g->awoken() || !g->gameObject().activeInHierarchy()) continue;
        at[k] = g->transform().position();
        if (!std::isfinite(at[k].x) || !std::isfinite(at[k].z)) continue;
        cells[{std::lround(std::floor(at[k].x)), std::lround(std::floor(at[k].z))}].push_back(k);
    }
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& [cell, list] : cells)
        for (long dx = -1; dx <= 1; ++dx)
            for (long dz = -1; dz <= 1; ++dz) {
                auto it = cells.find({cell.first + dx, cell.second + dz});
                if (it == cells.end()) continue;
                for (uint32_t a : list)
                    for (uint32_t b : it->second) {
                        if (b <= a) continue;
                        float ddx = at[a].x - at[b].x, ddz = at[a].z - at[b].z;
                        if (ddx * ddx + ddz * ddz < 1.0f) out.push_back({a, b});
                    }
            }
    std::sort(out.begin(), out.end());
    return out;
}

// Agents that have somewhere to walk: a path, not told to stop, farther than their stopping distance.
bool walkingAgent(const hp::NavMeshAgent& a) {
    return a.isActiveAndEnabled() && a.hasPath() && !a.isStopped() &&
           a.remainingDistance() > a.stoppingDistance + 0.5f;
}

// One timed frame, in a function of its own so that a profiler can be told to count only these
// (valgrind --tool=callgrind --toggle-collect='*timedStep*').
[[gnu::noinline]] void timedStep(Sandbox& sandbox) {
    sandbox.step();
}

Row measure(const Options& o, int citizens, int threads) {
    Row row;
    row.threads = threads;
    row.citizens = citizens;
    row.frames = framesFor(o, citizens);
    hp::EngineOptions opts;
    opts.headless = true;
    opts.seed = o.seed;
    opts.fileLog = false;
    hp::Engine engine(opts);
    SandboxOptions sopts;
    sopts.citizens = 0;  // created below, spread over the first seconds
    sopts.readPopulationFile = false;
    // Room for the crowd as the sandbox plans it (citizens per m² of anchor disc): a large crowd gets
    // more anchors and ground instead of piling up on the shipped ones. The world sizes the layout
    // when it starts; anchors added before that are dropped when the manager copies its own list.
    sopts.roomFor = citizens;
    Sandbox sandbox(engine, sopts);
    if (!sandbox.start()) {
        std::fprintf(stderr, "hivewalk-bench: the Hivewalk scene cannot be loaded\n");
        return row;
    }
    sandbox.advance(0.1);
    if (o.crowdRegions > 1) hp::NavMesh::SetCrowdRegions(o.crowdRegions);
    // A crowd on too few anchors piles up at the anchors (placement gives up after 250 tries) and the
    // bench would time the pile, not the crowd.
    if (int room = CrowdLayout::capacity(); room < citizens)
        std::fprintf(stderr, "hivewalk-bench: the layout has room for %d citizens only, %d are created\n",
                     room, citizens);
    // With --trace, the mean ms per frame of every simulated second so far: shows whether the timed
    // frames come after the cost has levelled off.
    double traceMs = 0.0;
    int traceFrames = 0;
    auto tracedStep = [&](const char* phase) {
        auto t0 = Clock::now();
        sandbox.step();
        if (!o.trace) return;
        traceMs += msSince(t0);
        if (++traceFrames < 60) return;
        Piles p = pilesNow();
        int pending = 0;
        for (hp::NavMeshAgent* a : hp::FindObjectsOfType<hp::NavMeshAgent>())
            if (a->pathPending()) ++pending;
        std::fprintf(stderr,
                     "  %d citizens, %s, t=%.1f s: %.2f ms per frame; fullest 1 m square %d agents, %d "
                     "agents in squares of 8 or more; %d agents waiting for a path\n",
                     citizens, phase, engine.time().time, traceMs / traceFrames, p.fullest, p.crowded,
                     pending);
        traceMs = 0.0;
        traceFrames = 0;
    };
    const int spawnFrames = std::max(1, static_cast<int>(std::lround(o.spawnSeconds * 60.0)));
    int made = 0;
    for (int f = 0; f < spawnFrames && !engine.app().quitRequested(); ++f) {
        int due = static_cast<int>(static_cast<long long>(citizens) * (f + 1) / spawnFrames);
        for (; made < due; ++made)
            CitizenFactory::criaGajo_Producao(made, CitizenFactory::anchorRadius_Production);
        tracedStep("creating");
    }
    const int settleFrames = static_cast<int>(std::lround(o.settleSeconds * 60.0));
    for (int f = 0; f < settleFrames && !engine.app().quitRequested(); ++f) tracedStep("settling");
    if (o.trace) std::fprintf(stderr, "  %d citizens: timing %d frames\n", citizens, row.frames);
    double total = 0.0;
    for (int f = 0; f < row.frames && !engine.app().quitRequested(); ++f) {
        auto t0 = Clock::now();
        double c0 = cpuMs();
        timedStep(sandbox);
        row.oursCpuMs += cpuMs() - c0;
        double ms = msSince(t0);
        total += ms;
        row.oursMaxMs = std::max(row.oursMaxMs, ms);
    }
    if (o.trace) std::fprintf(stderr, "  %d citizens: the timed frames are done\n", citizens);
    row.oursMs = total / row.frames;
    row.oursCpuMs /= row.frames;
    if (o.quality > 0.0) {
        // New contacts frame by frame; agents walking at the start and the end that moved less than 1 m.
        std::vector<hp::Ref<hp::NavMeshAgent>> agents;
        std::vector<hp::Vector3> from;
        std::vector<char> walking;
        for (auto&& found : hp::FindObjectsOfType<hp::NavMeshAgent>()) {
            hp::NavMeshAgent* a = &*found;
            agents.push_back(hp::Ref<hp::NavMeshAgent>(a));
            from.push_back(a->transform().position());
            walking.push_back(walkingAgent(*a) ? 1 : 0);
        }
        std::vector<std::pair<uint32_t, uint32_t>> before = contactsNow();
        long fresh = 0;
        const int frames = static_cast<int>(std::lround(o.quality * 60.0));
        for (int f = 0; f < frames && !engine.app().quitRequested(); ++f) {
            sandbox.step();
            std::vector<std::pair<uint32_t, uint32_t>> now = contactsNow();
            std::vector<std::pair<uint32_t, uint32_t>> added;
            std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                                std::back_inserter(added));
            fresh += static_cast<long>(added.size());
            before.swap(now);
        }
        row.contactsPerMinute = static_cast<double>(fresh) * 60.0 / std::max(o.quality, 1e-9);
        row.stuck = 0;
        for (size_t k = 0; k < agents.size(); ++k) {
            hp::NavMeshAgent* a = agents[k].get();
            if (!walking[k] || !a || !walkingAgent(*a)) continue;
            ++row.walking;
            if (hp::Distance(a->transform().position(), from[k]) < 1.0f) ++row.stuck;
        }
    }
    std::vector<Place> places;
    for (hp::NavMeshAgent* a : hp::FindObjectsOfType<hp::NavMeshAgent>()) {
        if (!a->isActiveAndEnabled()) continue;
        hp::Vector3 at = a->transform().position();
        places.push_back({at, a->hasPath() ? a->destination() : at});
    }
    row.cutShort = engine.app().quitRequested();
    SandboxStatus s = sandbox.status();
    row.agents = s.citizens + s.workers + s.followers;
    Timing bare = timeBareCrowd(engine, row.agents, row.frames, o.seed);
    row.bareMs = bare.ms;
    row.bareMaxMs = bare.maxMs;
    row.bareCpuMs = bare.cpuMs;
    if (!places.empty()) {
        Timing placed = timeBareCrowd(engine, row.agents, row.frames, o.seed, places);
        row.placedMs = placed.ms;
        row.placedCpuMs = placed.cpuMs;
    }
    return row;
}

std::string encode(const Row& r) {
    return fmt::format("{} {} {} {} {:.6f} {:.6f} {:.6f} {:.6f} {:.6f} {:.6f} {} {:.3f} {} {} {:.6f} {:.6f}",
                       r.threads, r.citizens, r.agents, r.frames, r.oursMs, r.oursMaxMs, r.oursCpuMs,
                       r.bareMs, r.bareMaxMs, r.bareCpuMs, r.cutShort ? 1 : 0, r.contactsPerMinute, r.stuck,
                       r.walking, r.placedMs, r.placedCpuMs);
}

bool decode(const std::string& line, Row& r) {
    std::istringstream in(line);
    int cut = 0;
    if (!(in >> r.threads >> r.citizens >> r.agents >> r.frames >> r.oursMs >> r.oursMaxMs >> r.oursCpuMs >>
          r.bareMs >> r.bareMaxMs >> r.bareCpuMs >> cut >> r.contactsPerMinute >> r.stuck >> r.walking >>
          r.placedMs >> r.placedCpuMs))
        return false;
    r.cutShort = cut != 0;
    return true;
}

// Runs `counts` with `threads` worker threads in a child process; its rows come back on a pipe.
std::vector<Row> runChild(const Options& o, int threads, const std::vector<int>& counts) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("HALLPASS_THREADS", std::to_string(threads).c_str(), 1);
        for (int n : counts) {
            Row r = measure(o, n, threads);
            std::string line = encode(r) + "\n";
            if (write(fds[1], line.data(), line.size()) < 0) break;
            std::fprintf(stderr, "  threads %d, %d citizens: ours %.2f ms, bare %.2f ms per frame\n", threads,
                         n, r.oursMs, r.bareMs);
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t k; (k = read(fds[0], buf, sizeof(buf))) > 0;) text.append(buf, static_cast<size_t>(k));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<Row> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        Row r;
        if (decode(line, r)) rows.push_back(r);
    }
    return rows;
}

double over(double hi, double lo) {
    return lo > 0 ? hi / lo : 0.0;
}

// Growth from `lo` to `hi`: ours, the bare crowd, the placed bare crowd; wall, then cpu, each.
std::array<double, 6> growth(const Row& lo, const Row& hi) {
    return {over(hi.oursMs, lo.oursMs),     over(hi.oursCpuMs, lo.oursCpuMs),
            over(hi.bareMs, lo.bareMs),     over(hi.bareCpuMs, lo.bareCpuMs),
            over(hi.placedMs, lo.placedMs), over(hi.placedCpuMs, lo.placedCpuMs)};
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t k = v.size() / 2;
    return v.size() % 2 ? v[k] : 0.5 * (v[k - 1] + v[k]);
}

// The row of medians, column by column, of rows measured for one count and one thread setting.
Row medianRow(std::vector<Row> rows) {
    Row m = rows.front();
    auto median = [&](auto field) {
        std::vector<double> v;
        for (const Row& r : rows) v.push_back(static_cast<double>(r.*field));
        return medianOf(std::move(v));
    };
    m.oursMs = median(&Row::oursMs);
    m.oursMaxMs = median(&Row::oursMaxMs);
    m.oursCpuMs = median(&Row::oursCpuMs);
    m.bareMs = median(&Row::bareMs);
    m.bareMaxMs = median(&Row::bareMaxMs);
    m.bareCpuMs = median(&Row::bareCpuMs);
    m.placedMs = median(&Row::placedMs);
    m.placedCpuMs = median(&Row::placedCpuMs);
    m.contactsPerMinute = median(&Row::contactsPerMinute);
    m.stuck = static_cast<int>(std::lround(median(&Row::stuck)));
    m.walking = static_cast<int>(std::lround(median(&Row::walking)));
    for (const Row& r : rows) m.cutShort = m.cutShort || r.cutShort;
    return m;
}

std::vector<int> parseList(const std::string& s, int all) {
    std::vector<int> out;
    std::istringstream in(s);
    for (std::string item; std::getline(in, item, ',');) {
        if (item == "all")
            out.push_back(all);
        else if (!item.empty())
            out.push_back(std::max(1, std::atoi(item.c_str())));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--counts") {
            o.counts = parseList(next(), cores);
        } else if (a == "--threads") {
            o.threads = parseList(next(), cores);
        } else if (a == "--frames") {
            o.frames = std::atoi(next().c_str());
        } else if (a == "--spawn-seconds") {
            o.spawnSeconds = std::atof(next().c_str());
        } else if (a == "--settle-seconds") {
            o.settleSeconds = std::atof(next().c_str());
        } else if (a == "--crowd-regions") {
            o.crowdRegions = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--quality") {
            o.quality = std::max(0.0, std::atof(next().c_str()));
        } else if (a == "--rounds") {
            o.rounds = std::max(1, std::atoi(next().c_str()));
        } else if (a == "--no-fork") {
            o.noFork = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--seed") {
            o.seed = static_cast<uint32_t>(std::atoll(next().c_str()));
        } else {
            std::fprintf(
                stderr,
                "usage: hivewalk-bench [--counts 100,1000,5000,10000] [--threads 1,all] [--frames N]\n"
                "                      [--spawn-seconds S] [--settle-seconds S] [--seed N] [--trace]\n"
                "                      [--crowd-regions N] [--quality S] [--rounds N] [--no-fork]\n");
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    if (o.threads.empty()) o.threads = cores > 1 ? std::vector<int>{1, cores} : std::vector<int>{1};
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("hivewalk-bench: ms per 1/60 s frame in the steady state; %d cores, load %.2f %.2f %.2f\n",
                cores, load[0], load[1], load[2]);
    std::printf("citizens spawned over %.1f s, %.1f s to settle; the bare DetourCrowd has as many agents\n",
                o.spawnSeconds, o.settleSeconds);
    if (o.crowdRegions > 1)
        std::printf("the sandbox runs %d navigation crowds over strips of the ground (the bare crowd: one)\n",
                    o.crowdRegions);

    std::map<int, std::vector<Row>> byThreads;
    // Growth of every round (threads -> ours, bare, placed bare; wall and cpu), for the medians.
    std::map<int, std::vector<std::array<double, 6>>> roundGrowth;
    if (o.noFork) {
        // The pool is sized from the environment when first used; set it before anything runs.
        o.threads.resize(1);
        setenv("HALLPASS_THREADS", std::to_string(o.threads[0]).c_str(), 1);
        for (int n : o.counts) byThreads[o.threads[0]].push_back(measure(o, n, o.threads[0]));
    } else if (o.rounds <= 1) {
        for (int t : o.threads) byThreads[t] = runChild(o, t, o.counts);
    } else {
        std::map<std::pair<int, int>, std::vector<Row>> runs;
        for (int r = 0; r < o.rounds; ++r) {
            for (int t : o.threads) {
                std::map<int, Row> thisRound;
                for (int n : o.counts)
                    for (const Row& row : runChild(o, t, {n})) {
                        runs[{t, n}].push_back(row);
                        thisRound[n] = row;
                    }
                if (thisRound.size() < 2) continue;
                const Row* lo = nullptr;
                for (auto& [n, row] : thisRound)
                    if (n >= 1000 && !lo) lo = &row;
                const Row& hi = thisRound.rbegin()->second;
                if (lo && lo != &hi) roundGrowth[t].push_back(growth(*lo, hi));
            }
        }
        for (int t : o.threads)
            for (int n : o.counts)
                if (auto it = runs.find({t, n}); it != runs.end() && !it->second.empty())
                    byThreads[t].push_back(medianRow(it->second));
        std::printf("medians of %d rounds, every count in a fresh process\n", o.rounds);
    }

    std::printf(
        "\nwall ms per frame (ratio = ours / bare), process CPU ms per frame, microseconds per agent;\n"
        "placed: the bare crowd with its agents where ours stood, sent where ours were going (ratio_p)\n");
    std::printf("%7s %8s %7s %6s %9s %9s %9s %6s %9s %9s %6s %8s %8s %9s %7s\n", "threads", "citizens",
                "agents", "frames", "ours_ms", "ours_max", "bare_ms", "ratio", "ours_cpu", "bare_cpu",
                "cpu_r", "us/agent", "bare_us", "placed", "ratio_p");
    for (int t : o.threads) {
        for (const Row& r : byThreads[t]) {
            double ratio = r.bareMs > 0 ? r.oursMs / r.bareMs : 0.0;
            double cpuRatio = r.bareCpuMs > 0 ? r.oursCpuMs / r.bareCpuMs : 0.0;
            double per = r.agents > 0 ? 1e3 * r.oursMs / r.agents : 0.0;
            double barePer = r.agents > 0 ? 1e3 * r.bareMs / r.agents : 0.0;
            std::printf(
                "%7d %8d %7d %6d %9.2f %9.2f %9.2f %6.2f %9.2f %9.2f %6.2f %8.2f %8.2f %9.2f %7.2f%s\n",
                r.threads, r.citizens, r.agents, r.frames, r.oursMs, r.oursMaxMs, r.bareMs, ratio,
                r.oursCpuMs, r.bareCpuMs, cpuRatio, per, barePer, r.placedMs, over(r.oursMs, r.placedMs),
                r.cutShort ? "  (cut short: the world asked to quit)" : "");
            if (r.stuck >= 0)
                std::printf(
                    "%7s avoidance over %.0f s, %d crowd(s): %.0f new contacts (centres < 1 m) per minute, "
                    "%d of %d walking agents stuck (moved < 1 m)\n",
                    "", o.quality, o.crowdRegions, r.contactsPerMinute, r.stuck, r.walking);
        }
        // Growth of the frame cost from the smallest count of at least 1,000 to the largest.
        const auto& rows = byThreads[t];
        const Row* lo = nullptr;
        const Row* hi = nullptr;
        for (const Row& r : rows) {
            if (r.citizens >= 1000 && (!lo || r.citizens < lo->citizens)) lo = &r;
            if (!hi || r.citizens > hi->citizens) hi = &r;
        }
        auto printGrowth = [&](const char* what, const std::array<double, 6>& g) {
            std::printf(
                "%7d growth %d -> %d citizens%s: ours x%.2f (cpu x%.2f), bare DetourCrowd x%.2f (cpu x%.2f), "
                "placed x%.2f (cpu x%.2f)\n",
                t, lo->citizens, hi->citizens, what, g[0], g[1], g[2], g[3], g[4], g[5]);
        };
        if (auto g = roundGrowth.find(t); lo && hi && g != roundGrowth.end() && !g->second.empty()) {
            std::array<double, 6> m{};
            for (int k = 0; k < 6; ++k) {
                std::vector<double> col;
                for (const auto& v : g->second) col.push_back(v[k]);
                m[static_cast<size_t>(k)] = medianOf(col);
            }
            printGrowth(fmt::format(", median of {} rounds' own growth", g->second.size()).c_str(), m);
        } else if (lo && hi && lo != hi) {
            printGrowth("", growth(*lo, *hi));
        }
    }
    return 0;
}
