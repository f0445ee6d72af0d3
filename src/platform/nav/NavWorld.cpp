// The navigation system: mesh cache, Detour queries, the DetourCrowd of NavMeshAgents and the
// per-frame update of PathAgents.

#include "platform/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "platform/app/Log.h"
#include "platform/core/JobPool.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavBake.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/PathAgent.h"
#include "platform/scene/SceneManager.h"

namespace hp {

namespace {

constexpr size_t kCacheSize = 4;              // meshes kept for reuse
constexpr int kMaxQueryNodes = 4096;          // search nodes of the shared query
constexpr float kCrowdMaxAgentRadius = 2.0f;  // larger agent radii are clamped to this
constexpr int kInitialCrowdCapacity = 128;    // doubled whenever the crowd is full
constexpr float kEndpointExtent = 5.0f;       // mapping of path ends and destinations, metres
constexpr float kSourceExtent = 2.0f;         // mapping of ray and move sources, metres
constexpr float kMaxExtent = 1.0e5f;          // cap on search boxes (keeps tile maths finite)
constexpr float kWallSearchRadius = 100.0f;   // FindClosestEdge reach, metres
constexpr float kFollowDistance = 1.0f;       // transform moves shorter than this slide, longer re-place
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxStraight = 256;
// The path service (see servePaths): the polygons an agent's corridor holds (what the crowd gives each
// agent), the search nodes of each of its queries (the most a Detour node pool can index, enough for a
// full search over the largest sandbox meshes) and its per-frame budget: at least kMinSearches, else
// one search for every kAgentsPerSearch agents of the crowd.
constexpr int kCorridorPolys = 256;
constexpr int kSearchNodes = 65535;
constexpr size_t kMinSearches = 16;
constexpr size_t kAgentsPerSearch = 32;

struct NavMeshFree {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryFree {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdFree {
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

Vector3 vec(const float* p) {
    return {p[0], p[1], p[2]};
}
void put(const Vector3& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
Vector3 horizontal(const Vector3& v) {
    return {v.x, 0.0f, v.z};
}
bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

/// The filter of an area mask. The last one made is kept per thread: the queries of a frame nearly
/// all ask for the same mask, and a filter is costly to set up (a cost per area).
const dtQueryFilter& filterFor(int areaMask) {
    thread_local dtQueryFilter filter;
    thread_local int mask = -1;
    thread_local bool made = false;
    if (!made || mask != areaMask) {
        filter = dtQueryFilter();
        filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
        filter.setExcludeFlags(0);
        mask = areaMask;
        made = true;
    }
    return filter;
}

/// Nearest point by straight-line distance over the polygons touching a box.
class NearestQuery final : public dtPolyQuery {
public:
    NearestQuery(const dtNavMeshQuery& q, const float* center) : q_(q), center_(center) {}
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool over = false;
            if (dtStatusFailed(q_.closestPointOnPoly(refs[i], center_, closest, &over))) continue;
            float d = dtVdistSqr(center_, closest);
            if (d < best) {
                best = d;
                ref = refs[i];
                dtVcopy(point, closest);
            }
        }
    }
    dtPolyRef ref = 0;
    float point[3] = {0, 0, 0};
    float best = FLT_MAX;

private:
    const dtNavMeshQuery& q_;
    const float* center_;
};

/// A mesh kept in the cache (null `mesh` when the geometry baked to nothing).
struct MeshEntry {
    uint64_t hash = 0;
    std::unique_ptr<dtNavMesh, NavMeshFree> mesh;
    int polygons = 0;
    uint64_t lastUse = 0;
};

/// Per-agent state kept by the system (the component holds only its slot index).
struct AgentRecord {
    bool used = false;
    Ref<NavMeshAgent> owner;
    int crowd = -1;             // index in its region's crowd; -1 while off the mesh
    int region = 0;             // which crowd (always 0 with a single crowd)
    bool hasTarget = false;     // a destination was set and not reset
    Vector3 target{0.0f};       // its mesh point
    bool pathComputed = false;  // a path for some destination has been computed since it was set
    bool warnedFailure = false;
    float lastRemaining = INFINITY;
    bool overrideVelocity = false;
    Vector3 velocity{0.0f};
    Vector3 lastTransform{0.0f};  // transform position written or seen after the last step
    bool lastUpdatePosition = true;
    bool placeTried = false;
    Vector3 placeTriedAt{0.0f};
    uint64_t remainingStamp = 0;
    float remainingCache = INFINITY;
    uint64_t waitingSince = 0;  // step at which it was first seen waiting for a path from the crowd's queue
};

/// One full path search of the path service: filled on the main thread, run on a worker, applied on
/// the main thread.
struct PathSearch {
    int slot = -1;
    dtPolyRef start = 0, end = 0;
    float startPos[3] = {0, 0, 0}, endPos[3] = {0, 0, 0};
    const dtQueryFilter* filter = nullptr;
    dtStatus status = 0;
    int count = 0;
    dtPolyRef path[kCorridorPolys];
};

/// Puts a searched path behind the corridor an agent walked while it waited, as the crowd does with
/// its own queue's results: the corridor's polygons but the last (where the search started, the first
/// of `found`), then `found`, cut to what a corridor holds, without trackbacks (A, B, A becomes A).
/// Returns the count written to `out` (room for kCorridorPolys).
int mergeCorridor(const dtPolyRef* walked, int nwalked, const dtPolyRef* found, int nfound, dtPolyRef* out) {
    int head = std::max(nwalked - 1, 0);
    int n = std::min(nfound, kCorridorPolys - head);
    std::memcpy(out, walked, sizeof(dtPolyRef) * static_cast<size_t>(head));
    std::memcpy(out + head, found, sizeof(dtPolyRef) * static_cast<size_t>(n));
    n += head;
    for (int j = 0; j < n; ++j) {
        if (j - 1 >= 0 && j + 1 < n && out[j - 1] == out[j + 1]) {
            std::memmove(out + j - 1, out + j + 1, sizeof(dtPolyRef) * static_cast<size_t>(n - (j + 1)));
            n -= 2;
            j -= 2;
        }
    }
    return n;
}

struct AgentSnapshot {
    int slot;
    Vector3 surface;
    Vector3 velocity;
};

}  // namespace

struct NavWorld::Impl {
    explicit Impl(Engine& e) : engine(e) {}

    Engine& engine;
    std::vector<std::unique_ptr<MeshEntry>> cache;
    MeshEntry* current = nullptr;
    bool gathered = false;
    uint64_t currentHash = 0;
    NavMeshBuildSettings currentSettings;
    bool stale = true;
    bool refreshing = false;
    std::vector<int> sceneSignature;
    int bakes = 0;
    uint64_t useCounter = 0;

    std::unique_ptr<dtNavMeshQuery, QueryFree> query;
    // One crowd per region: strips of the mesh along x, updated side by side (see NavWorld.h).
    std::vector<std::unique_ptr<dtCrowd, CrowdFree>> crowds;
    std::vector<int> crowdCapacity;
    int regions = 1;
    float regionMinX = 0.0f, regionWidth = 1.0f;
    uint64_t handovers = 0;
    std::vector<int> filterMasks;  // crowd filter slot -> area mask (slot 0: every area)
    bool warnedFilters = false;

    std::vector<AgentRecord> agents;
    std::vector<int> freeSlots;
    std::vector<Ref<PathAgent>> pathAgents;
    // The path service: one query per worker range, the searches of the current step, and the count of
    // steps so far (stamps the agents' waiting).
    std::vector<std::unique_ptr<dtNavMeshQuery, QueryFree>> searchQueries;
    std::vector<PathSearch> searches;
    std::vector<std::pair<uint64_t, int>> waiting;
    uint64_t steps = 0;
    uint64_t version = 1;  // bumped by every step and agent change; stamps cached distances

    // ---- mesh ----
    bool hasMesh() const { return current && current->mesh && query; }

    std::vector<int> signature() const {
        std::vector<int> s;
        for (Scene* scene : engine.scenes().loaded()) s.push_back(scene->handle());
        return s;
    }

    /// Whether the loaded scenes are still those of sceneSignature (asked before every query: no list
    /// is built).
    bool sameScenes() const {
        size_t i = 0;
        bool same = true;
        engine.scenes().forEachLoaded([&](const Scene& scene) {
            same = same && i < sceneSignature.size() && sceneSignature[i] == scene.handle();
            ++i;
        });
        return same && i == sceneSignature.size();
    }

    bool refresh(bool force) {
        if (refreshing) return hasMesh();
        if (!force && !stale && gathered && sameScenes()) return hasMesh();
        refreshing = true;
        stale = false;
        sceneSignature = signature();
        NavGeometry g = gatherNavGeometry(engine);
        if (!gathered || g.hash != currentHash) switchTo(g);
        refreshing = false;
        return hasMesh();
    }

    void switchTo(const NavGeometry& g) {
        std::vector<AgentSnapshot> snap = snapshotAgents();
        crowds.clear();
        searchQueries.clear();
        query.reset();

        MeshEntry* entry = nullptr;
        for (auto& e : cache)
            if (e->hash == g.hash) entry = e.get();
        if (!entry && !g.tris.empty()) {
            auto e = std::make_unique<MeshEntry>();
            e->hash = g.hash;
            e->mesh = buildMesh(g, e->polygons);
            ++bakes;
            entry = e.get();
            cache.push_back(std::move(e));
        }
        if (entry) entry->lastUse = ++useCounter;
        while (cache.size() > kCacheSize) {
            auto oldest = std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
                return a->lastUse < b->lastUse;
            });
            cache.erase(oldest);
        }
        current = entry;
        currentHash = g.hash;
        currentSettings = g.settings;
        gathered = true;

        createCrowd();
        restoreAgents(snap);
        for (Ref<PathAgent>& r : pathAgents) {
            if (PathAgent* pa = r.get()) {
                pa->corners_.clear();
                pa->segment_ = 0;
                pa->searchedDestination_ = Vector3(INFINITY);
            }
        }
        ++version;
    }

    std::unique_ptr<dtNavMesh, NavMeshFree> buildMesh(const NavGeometry& g, int& polygons) {
        NavBakeResult r = bakeNavMesh(g);
        polygons = 0;
        if (!r.ok || r.tiles.empty()) {
            if (r.ok) log::Warning("navigation mesh: {} triangles give no walkable area", g.triangleCount());
            return nullptr;
        }
        std::unique_ptr<dtNavMesh, NavMeshFree> mesh(dtAllocNavMesh());
        dtNavMeshParams params;
        std::memset(&params, 0, sizeof(params));
        put(r.origin, params.orig);
        params.tileWidth = r.tileWorldSize;
        params.tileHeight = r.tileWorldSize;
        params.maxTiles = r.maxTiles;
        params.maxPolys = r.maxPolysPerTile;
        if (!mesh || dtStatusFailed(mesh->init(&params))) {
            log::Error("navigation mesh: could not be initialised");
            return nullptr;
        }
        for (NavTileData& t : r.tiles) {
            auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(t.data.size()), DT_ALLOC_PERM));
            std::memcpy(data, t.data.data(), t.data.size());
            if (dtStatusFailed(
                    mesh->addTile(data, static_cast<int>(t.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                log::Error("navigation mesh: tile ({}, {}) could not be added", t.x, t.z);
            }
        }
        polygons = r.polygons;
        log::Info("navigation mesh baked: {} polygons in {} tiles from {} triangles", r.polygons,
                  r.tiles.size(), g.triangleCount());
        return mesh;
    }

    void createCrowd() {
        if (!current || !current->mesh) return;
        query.reset(dtAllocNavMeshQuery());
        if (!query || dtStatusFailed(query->init(current->mesh.get(), kMaxQueryNodes))) {
            log::Error("navigation mesh: query could not be initialised");
            query.reset();
            return;
        }
        // The regions split the walkable extent along x into equal strips.
        float lo = INFINITY, hi = -INFINITY;
        const dtNavMesh* mesh = current->mesh.get();
        for (int i = 0; i < mesh->getMaxTiles(); ++i) {
            const dtMeshTile* t = mesh->getTile(i);
            if (!t || !t->header) continue;
            // The polygons' own extent (a tile's bounds may reach far beyond its walkable area).
            for (int v = 0; v < t->header->vertCount; ++v) {
                lo = std::min(lo, t->verts[v * 3]);
                hi = std::max(hi, t->verts[v * 3]);
            }
        }
        if (!(hi > lo)) lo = 0.0f, hi = 1.0f;
        regionMinX = lo;
        regionWidth = (hi - lo) / static_cast<float>(regions);
        crowds.clear();
        crowdCapacity.resize(static_cast<size_t>(regions), kInitialCrowdCapacity);
        for (int k = 0; k < regions; ++k) {
            if (!makeCrowd(k)) {
                crowds.clear();
                return;
            }
        }
    }

    bool makeCrowd(int k) {
        std::unique_ptr<dtCrowd, CrowdFree> c(dtAllocCrowd());
        if (!c ||
            !c->init(crowdCapacity[static_cast<size_t>(k)], kCrowdMaxAgentRadius, current->mesh.get())) {
            log::Error("navigation crowd could not be initialised");
            return false;
        }
        // Avoidance qualities LowQuality..HighQuality are parameter sets 0..3 (more samples, deeper).
        static const unsigned char divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 3, 3};
        dtObstacleAvoidanceParams p = *c->getObstacleAvoidanceParams(0);
        for (int i = 0; i < 4; ++i) {
            p.velBias = 0.5f;
            p.adaptiveDivs = divs[i];
            p.adaptiveRings = rings[i];
            p.adaptiveDepth = depth[i];
            c->setObstacleAvoidanceParams(i, &p);
        }
        if (filterMasks.empty()) filterMasks.push_back(0xffff);
        for (size_t i = 0; i < filterMasks.size(); ++i)
            *c->getEditableFilter(static_cast<int>(i)) = filterFor(filterMasks[i]);
        if (static_cast<size_t>(k) >= crowds.size()) crowds.resize(static_cast<size_t>(k) + 1);
        crowds[static_cast<size_t>(k)] = std::move(c);
        return true;
    }

    bool hasCrowd() const { return !crowds.empty(); }
    dtCrowd* crowdOf(const AgentRecord& r) const {
        return static_cast<size_t>(r.region) < crowds.size() ? crowds[static_cast<size_t>(r.region)].get()
                                                             : nullptr;
    }
    int regionAt(float x) const {
        if (regions <= 1) return 0;
        float f = std::floor((x - regionMinX) / regionWidth);
        if (!(f > 0.0f)) return 0;
        return f >= static_cast<float>(regions - 1) ? regions - 1 : static_cast<int>(f);
    }

    bool nearest(const Vector3& center, const Vector3& halfExtents, const dtQueryFilter& filter,
                 dtPolyRef& ref, Vector3& point) const {
        ref = 0;
        if (!query || !finite(center)) return false;
        float c[3], ext[3];
        put(center, c);
        put(glm::min(halfExtents, Vector3(kMaxExtent)), ext);
        NearestQuery nq(*query, c);
        query->queryPolygons(c, ext, &filter, &nq);
        if (!nq.ref) return false;
        ref = nq.ref;
        point = vec(nq.point);
        return true;
    }

    int areaMaskOf(dtPolyRef ref) const {
        unsigned char area = 0;
        if (!current || !current->mesh || dtStatusFailed(current->mesh->getPolyArea(ref, &area))) return 0;
        return 1 << area;
    }

    // ---- crowd ----
    AgentRecord* record(const NavMeshAgent& a) {
        if (a.slot_ < 0 || a.slot_ >= static_cast<int>(agents.size())) return nullptr;
        AgentRecord& r = agents[static_cast<size_t>(a.slot_)];
        return r.used && r.owner.get() == &a ? &r : nullptr;
    }

    dtCrowdAgent* crowdAgent(const AgentRecord& r) {
        dtCrowd* crowd = crowdOf(r);
        if (!crowd || r.crowd < 0) return nullptr;
        dtCrowdAgent* ag = crowd->getEditableAgent(r.crowd);
        return ag && ag->active && ag->state == DT_CROWDAGENT_STATE_WALKING ? ag : nullptr;
    }

    int filterSlot(int areaMask) {
        int m = areaMask & 0xffff;
        if (filterMasks.empty()) filterMasks.push_back(0xffff);
        for (size_t i = 0; i < filterMasks.size(); ++i)
            if (filterMasks[i] == m) return static_cast<int>(i);
        if (filterMasks.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE) {
            if (!warnedFilters)
                log::Warning("navigation crowd: more than 16 area masks in use; extra ones walk all areas");
            warnedFilters = true;
            return 0;
        }
        filterMasks.push_back(m);
        for (auto& crowd : crowds)
            *crowd->getEditableFilter(static_cast<int>(filterMasks.size() - 1)) = filterFor(m);
        return static_cast<int>(filterMasks.size() - 1);
    }

    dtCrowdAgentParams params(const NavMeshAgent& a, float maxSpeed) {
        dtCrowdAgentParams p;
        std::memset(&p, 0, sizeof(p));
        p.radius = std::clamp(a.radius, 0.05f, kCrowdMaxAgentRadius);
        p.height = std::max(a.height, 0.1f);
        p.maxAcceleration = std::max(a.acceleration, 0.0f);
        p.maxSpeed = maxSpeed;
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 0.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        // A standing agent samples no avoidance velocities (others still avoid it).
        if (a.obstacleAvoidanceType != ObstacleAvoidanceType::None && maxSpeed > 0.0f)
            p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        int quality = static_cast<int>(a.obstacleAvoidanceType) - 1;
        p.obstacleAvoidanceType = static_cast<unsigned char>(std::clamp(quality, 0, 3));
        p.queryFilterType = static_cast<unsigned char>(filterSlot(a.areaMask));
        return p;
    }

    Vector3 placementExtents(const NavMeshAgent& a) const {
        float h = std::max(2.0f * a.radius, 0.2f);
        return {h, std::max(a.height, 0.5f), h};
    }

    /// Adds the record's agent to the crowd at the mesh point nearest `surface`; false off the mesh.
    bool place(AgentRecord& r, NavMeshAgent& a, const Vector3& surface) {
        r.crowd = -1;
        r.placeTried = true;
        r.placeTriedAt = surface;
        if (!hasCrowd()) return false;
        dtPolyRef ref;
        Vector3 pt;
        if (!nearest(surface, placementExtents(a), filterFor(a.areaMask), ref, pt)) return false;
        float p[3];
        put(pt, p);
        r.region = regionAt(pt.x);
        dtCrowdAgentParams prm = params(a, std::max(a.speed, 0.0f));
        int idx = crowdOf(r)->addAgent(p, &prm);
        if (idx < 0) {
            growCrowd(r.region);
            if (!crowdOf(r)) return false;
            prm = params(a, std::max(a.speed, 0.0f));
            idx = crowdOf(r)->addAgent(p, &prm);
        }
        if (idx < 0) {
            log::Error("NavMeshAgent '{}': the crowd cannot take another agent", a.name());
            return false;
        }
        r.crowd = idx;
        return true;
    }

    /// Asks the crowd for a path to the record's target again (after a re-placement).
    void retarget(AgentRecord& r, const NavMeshAgent& a) {
        if (!r.hasTarget || r.crowd < 0) return;
        dtPolyRef ref;
        Vector3 pt;
        float p[3];
        if (nearest(r.target, Vector3(kEndpointExtent), filterFor(a.areaMask), ref, pt)) {
            r.target = pt;
            put(pt, p);
            crowdOf(r)->requestMoveTarget(r.crowd, ref, p);
        } else {
            r.hasTarget = false;
            r.pathComputed = false;
        }
    }

    std::vector<AgentSnapshot> snapshotAgents() {
        std::vector<AgentSnapshot> snap;
        for (size_t i = 0; i < agents.size(); ++i) {
            AgentRecord& r = agents[i];
            if (!r.used) continue;
            NavMeshAgent* a = r.owner.get();
            if (!a) continue;
            AgentSnapshot s{static_cast<int>(i), a->transform().position() - Vec3::up * a->baseOffset,
                            Vector3(0.0f)};
            if (dtCrowdAgent* ag = crowdAgent(r)) {
                s.surface = vec(ag->npos);
                s.velocity = vec(ag->vel);
            }
            snap.push_back(s);
        }
        return snap;
    }

    void restoreAgents(const std::vector<AgentSnapshot>& snap) {
        for (const AgentSnapshot& s : snap) {
            AgentRecord& r = agents[static_cast<size_t>(s.slot)];
            r.crowd = -1;
            NavMeshAgent* a = r.owner.get();
            if (!r.used || !a) continue;
            if (!place(r, *a, s.surface)) continue;
            if (dtCrowdAgent* ag = crowdAgent(r)) put(s.velocity, ag->vel);
            retarget(r, *a);
        }
    }

    /// Doubles the capacity of one region's crowd; its agents are placed again (keeping velocity and
    /// destination).
    void growCrowd(int region) {
        std::vector<AgentSnapshot> snap = snapshotAgents();
        std::vector<AgentSnapshot> placed;
        for (const AgentSnapshot& s : snap) {
            AgentRecord& r = agents[static_cast<size_t>(s.slot)];
            if (r.region == region && r.crowd >= 0) placed.push_back(s);
        }
        crowdCapacity[static_cast<size_t>(region)] *= 2;
        if (!makeCrowd(region)) {
            crowds.clear();
            return;
        }
        for (const AgentSnapshot& s : placed) agents[static_cast<size_t>(s.slot)].crowd = -1;
        restoreAgents(placed);
    }

    /// Metres along the path from the agent to the end of its corridor; with `exact` false only the
    /// known corners are summed (a lower bound when the end is not among them).
    float remaining(const dtCrowdAgent& ag, bool exact) const {
        if (ag.ncorners == 0) return dtVdist(ag.npos, ag.corridor.getTarget());
        float sum = 0.0f;
        const float* prev = ag.npos;
        for (int i = 0; i < ag.ncorners; ++i) {
            sum += dtVdist(prev, &ag.cornerVerts[i * 3]);
            prev = &ag.cornerVerts[i * 3];
        }
        if ((ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) || !exact || !query) return sum;
        float straight[kMaxStraight * 3];
        unsigned char flags[kMaxStraight];
        dtPolyRef refs[kMaxStraight];
        int n = 0;
        query->findStraightPath(ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(),
                                ag.corridor.getPathCount(), straight, flags, refs, &n, kMaxStraight);
        if (n == 0) return sum;
        float full = 0.0f;
        prev = ag.npos;
        for (int i = 0; i < n; ++i) {
            full += dtVdist(prev, &straight[i * 3]);
            prev = &straight[i * 3];
        }
        return full;
    }

    static bool pending(const dtCrowdAgent& ag) {
        return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
               ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
               ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    }

    /// This step's speed cap: zero when stopped or within the stopping distance, and with autoBraking
    /// no faster than what still lets the agent halt at the stopping distance.
    float maxSpeed(const AgentRecord& r, const NavMeshAgent& a, const dtCrowdAgent& ag) const {
        float s = std::max(a.speed, 0.0f);
        if (a.isStopped()) return 0.0f;
        if (!r.hasTarget || ag.targetState != DT_CROWDAGENT_TARGET_VALID) return s;
        float stop = std::max(a.stoppingDistance, 0.0f);
        float accel = std::max(a.acceleration, 0.0f);
        bool brake = a.autoBraking && accel > 0.0f;
        float reach = stop + (brake ? s * s / (2.0f * accel) : 0.0f);
        float rem = remaining(ag, false);
        if (rem > reach) return s;
        rem = remaining(ag, true);
        if (rem <= stop) return 0.0f;
        if (brake) s = std::min(s, std::sqrt(2.0f * accel * (rem - stop)));
        return s;
    }

    /// Follows a transform that game code moved: slides the agent over the surface for short moves,
    /// re-places it (keeping its destination) for long ones.
    void follow(AgentRecord& r, NavMeshAgent& a, dtCrowdAgent& ag, const Vector3& surface) {
        if (glm::length(horizontal(surface - vec(ag.npos))) < kFollowDistance) {
            float p[3];
            put(surface, p);
            ag.corridor.movePosition(p, query.get(), crowdOf(r)->getFilter(ag.params.queryFilterType));
            dtVcopy(ag.npos, ag.corridor.getPos());
            return;
        }
        crowdOf(r)->removeAgent(r.crowd);
        if (place(r, a, surface)) retarget(r, a);
    }

    /// Agents that walked out of their region's strip (by more than a margin, so that one walking
    /// along a border is not passed back and forth) move to the crowd of the strip they are in, in slot
    /// order, keeping position, velocity and destination.
    void handOver() {
        constexpr float kMargin = 2.0f;
        for (size_t i = 0; i < agents.size(); ++i) {
            AgentRecord& r = agents[i];
            NavMeshAgent* a = r.owner.get();
            dtCrowdAgent* ag = r.used && a ? crowdAgent(r) : nullptr;
            if (!ag) continue;
            float x = ag->npos[0];
            float left = regionMinX + static_cast<float>(r.region) * regionWidth - kMargin;
            float right = regionMinX + static_cast<float>(r.region + 1) * regionWidth + kMargin;
            if ((r.region == 0 || x >= left) && (r.region == regions - 1 || x < right)) continue;
            Vector3 pos = vec(ag->npos), vel = vec(ag->vel);
            crowdOf(r)->removeAgent(r.crowd);
            r.crowd = -1;
            if (!place(r, *a, pos)) continue;
            if (dtCrowdAgent* moved = crowdAgent(r)) put(vel, moved->vel);
            retarget(r, *a);
            ++handovers;
        }
    }

    // ---- path service ----
    // The crowd's own path queue searches a few paths at a time with a small node pool, far too little
    // for a large crowd on a large mesh: agents whose quick search did not reach the target wait in
    // its queue for seconds. Before each crowd update the agents still waiting for that queue, or for a
    // search in it that the last update did not finish, get full searches here instead (the crowd's
    // search of a request taken over runs out unread). The searches run on the worker pool, one query
    // per range, and the results are applied on the main thread oldest request first (ties in slot
    // order), so the run does not depend on the thread count. The budget is
    // max(kMinSearches, agents / kAgentsPerSearch) searches per step: it grows with the crowd, and a
    // burst of requests is spread over the following steps (the crowd's queue goes on serving the few
    // it finishes within an update).

    size_t searchBudget() const {
        size_t crowdSize = agents.size() - freeSlots.size();
        return std::max(kMinSearches, crowdSize / kAgentsPerSearch);
    }

    void servePaths() {
        waiting.clear();
        for (size_t i = 0; i < agents.size(); ++i) {
            AgentRecord& r = agents[i];
            dtCrowdAgent* ag = r.used && r.owner.get() ? crowdAgent(r) : nullptr;
            if (!ag || (ag->targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE &&
                        ag->targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)) {
                r.waitingSince = 0;
                continue;
            }
            if (r.waitingSince == 0) r.waitingSince = steps;
            waiting.emplace_back(r.waitingSince, static_cast<int>(i));
        }
        if (waiting.empty() || !current || !current->mesh) return;
        size_t n = std::min(waiting.size(), searchBudget());
        std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(n), waiting.end());
        if (searches.size() < n) searches.resize(n);
        for (size_t k = 0; k < n; ++k) {
            AgentRecord& r = agents[static_cast<size_t>(waiting[k].second)];
            const dtCrowdAgent& ag = *crowdAgent(r);
            PathSearch& s = searches[k];
            s.slot = waiting[k].second;
            s.start = ag.corridor.getLastPoly();
            dtVcopy(s.startPos, ag.corridor.getTarget());
            s.end = ag.targetRef;
            dtVcopy(s.endPos, ag.targetPos);
            s.filter = crowdOf(r)->getFilter(ag.params.queryFilterType);
        }
        size_t ranges = std::min(JobPool::shared().threadCount(), n);
        while (searchQueries.size() < ranges) {
            std::unique_ptr<dtNavMeshQuery, QueryFree> q(dtAllocNavMeshQuery());
            if (!q || dtStatusFailed(q->init(current->mesh.get(), kSearchNodes))) {
                log::Error("navigation paths: a search query could not be initialised");
                return;
            }
            searchQueries.push_back(std::move(q));
        }
        // The mesh and the crowd's filters are only read while the searches run.
        JobPool::shared().parallelFor(ranges, [&](size_t begin, size_t end) {
            for (size_t range = begin; range < end; ++range) {
                dtNavMeshQuery& q = *searchQueries[range];
                for (size_t k = range * n / ranges; k < (range + 1) * n / ranges; ++k) {
                    PathSearch& s = searches[k];
                    s.count = 0;
                    s.status = q.findPath(s.start, s.end, s.startPos, s.endPos, s.filter, s.path, &s.count,
                                          kCorridorPolys);
                }
            }
        });
        for (size_t k = 0; k < n; ++k) {
            AgentRecord& r = agents[static_cast<size_t>(searches[k].slot)];
            applyPath(*crowdAgent(r), searches[k]);
            r.waitingSince = 0;
        }
    }

    /// Gives the agent a searched path the way the crowd applies a result of its own queue: merged with
    /// the corridor it walked meanwhile, a partial path's target moved into its last polygon, the
    /// boundary rebuilt; a search that failed or does not start where the corridor ends fails the
    /// request.
    void applyPath(dtCrowdAgent& ag, const PathSearch& s) {
        const dtPolyRef* walked = ag.corridor.getPath();
        int nwalked = ag.corridor.getPathCount();
        float target[3];
        dtVcopy(target, ag.targetPos);
        bool valid =
            dtStatusSucceed(s.status) && s.count > 0 && nwalked > 0 && walked[nwalked - 1] == s.path[0];
        ag.partial = dtStatusDetail(s.status, DT_PARTIAL_RESULT);
        dtPolyRef merged[kCorridorPolys];
        int n = valid ? mergeCorridor(walked, nwalked, s.path, s.count, merged) : 0;
        if (valid && merged[n - 1] != ag.targetRef) {
            float nearest[3];
            if (dtStatusSucceed(query->closestPointOnPoly(merged[n - 1], target, nearest, nullptr)))
                dtVcopy(target, nearest);
            else
                valid = false;
        }
        if (valid) {
            ag.corridor.setCorridor(target, merged, n);
            ag.boundary.reset();
            ag.targetState = DT_CROWDAGENT_TARGET_VALID;
        } else {
            ag.targetState = DT_CROWDAGENT_TARGET_FAILED;
        }
        ag.targetReplanTime = 0.0f;
        ag.targetPathqRef = DT_PATHQ_INVALID;
    }

    void step(float dt) {
        ++version;
        ++steps;
        for (size_t i = 0; i < agents.size(); ++i) {
            AgentRecord& r = agents[i];
            if (!r.used) continue;
            NavMeshAgent* a = r.owner.get();
            if (!a) continue;
            Vector3 offset = Vec3::up * a->baseOffset;
            Vector3 tp = a->transform().position();
            if (r.crowd < 0) {
                r.overrideVelocity = false;
                if (hasCrowd() && (!r.placeTried || Distance(tp - offset, r.placeTriedAt) > 1e-3f)) {
                    if (place(r, *a, tp - offset)) retarget(r, *a);
                }
                if (r.crowd < 0) continue;
                r.lastTransform = tp;
            }
            dtCrowdAgent* ag = crowdAgent(r);
            if (!ag) continue;
            if (a->updatePosition && !r.lastUpdatePosition) {
                a->transform().setPosition(vec(ag->npos) + offset);
            } else if (a->updatePosition && Distance(tp, r.lastTransform) > 1e-4f) {
                follow(r, *a, *ag, tp - offset);
                ag = crowdAgent(r);
                if (!ag) continue;
            }
            r.lastUpdatePosition = a->updatePosition;
            dtCrowdAgentParams prm = params(*a, maxSpeed(r, *a, *ag));
            if (r.overrideVelocity) {
                // No acceleration this step: the written velocity is what the agent integrates.
                prm.maxAcceleration = 0.0f;
                prm.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
                put(r.velocity, ag->vel);
            }
            crowdOf(r)->updateAgentParameters(r.crowd, &prm);
        }
        if (hasCrowd() && dt > 0.0f) {
            servePaths();
            if (crowds.size() == 1) {
                crowds[0]->update(dt, nullptr);
            } else {
                // The regions share nothing but the mesh, which they only read.
                JobPool::shared().parallelFor(crowds.size(), [&](size_t begin, size_t end) {
                    for (size_t k = begin; k < end; ++k) crowds[k]->update(dt, nullptr);
                });
                handOver();
            }
        }

        for (AgentRecord& r : agents) {
            if (!r.used) continue;
            r.overrideVelocity = false;
            NavMeshAgent* a = r.owner.get();
            dtCrowdAgent* ag = crowdAgent(r);
            if (!a || !ag) continue;
            if (r.hasTarget && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
                r.pathComputed = true;
                r.lastRemaining = remaining(*ag, false);
            }
            if (r.hasTarget && ag->targetState == DT_CROWDAGENT_TARGET_FAILED && !r.warnedFailure) {
                log::Warning("NavMeshAgent '{}': no path to ({:.2f}, {:.2f}, {:.2f})", a->name(), r.target.x,
                             r.target.y, r.target.z);
                r.warnedFailure = true;
            }
            Transform& t = a->transform();
            if (a->updatePosition) {
                r.lastTransform = vec(ag->npos) + Vec3::up * a->baseOffset;
                t.setPosition(r.lastTransform);
            } else {
                r.lastTransform = t.position();
            }
            Vector3 v = horizontal(vec(ag->vel));
            if (a->updateRotation && dt > 0.0f && SqrMagnitude(v) > 1e-4f)
                t.setRotation(
                    RotateTowards(t.rotation(), LookRotation(v), std::max(a->angularSpeed, 0.0f) * dt));
        }
    }
};

// ---------------------------------------------------------------------------------------------------

HP_ENGINE_SYSTEM(NavWorld, 200);

NavWorld::NavWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
NavWorld::~NavWorld() = default;

NavWorld* NavWorld::get() {
    Engine* e = Engine::tryCurrent();
    return e ? e->system<NavWorld>() : nullptr;
}

void NavWorld::beforeUpdate() {
    impl_->refresh(false);
    float dt = impl_->engine.time().deltaTime;
    auto list = impl_->pathAgents;
    for (Ref<PathAgent>& r : list) {
        if (PathAgent* pa = r.get(); pa && pa->isActiveAndEnabled()) pa->step(dt);
    }
    impl_->step(dt);
}

void NavWorld::scenesChanged() {
    impl_->stale = true;
}

void NavWorld::componentRemoved(Component& c) {
    if (auto* a = dynamic_cast<NavMeshAgent*>(&c)) removeAgent(*a);
    if (auto* p = dynamic_cast<PathAgent*>(&c)) removePathAgent(*p);
}

void NavWorld::setCrowdRegions(int regions) {
    regions = std::clamp(regions, 1, 64);
    if (regions == impl_->regions) return;
    std::vector<AgentSnapshot> snap = impl_->snapshotAgents();
    impl_->regions = regions;
    impl_->crowds.clear();
    impl_->crowdCapacity.assign(static_cast<size_t>(regions), kInitialCrowdCapacity);
    impl_->createCrowd();
    impl_->restoreAgents(snap);
    ++impl_->version;
}

int NavWorld::crowdRegions() const {
    return impl_->regions;
}

uint64_t NavWorld::handovers() const {
    return impl_->handovers;
}

bool NavWorld::refresh(bool force) {
    return impl_->refresh(force);
}

int NavWorld::bakeCount() const {
    return impl_->bakes;
}

int NavWorld::polygonCount() {
    impl_->refresh(false);
    return impl_->hasMesh() ? impl_->current->polygons : 0;
}

NavMeshBuildSettings NavWorld::settings() {
    impl_->refresh(false);
    return impl_->currentSettings;
}

// ---- queries ----

bool NavWorld::samplePosition(const Vector3& source, float maxDistance, int areaMask, NavMeshHit& hit) {
    hit = NavMeshHit{};
    if (!impl_->refresh(false) || areaMask == 0 || !(maxDistance >= 0.0f)) return false;
    dtPolyRef ref;
    Vector3 pt;
    if (!impl_->nearest(source, Vector3(maxDistance), filterFor(areaMask), ref, pt)) return false;
    float d = Distance(source, pt);
    if (d > maxDistance) return false;
    hit.position = pt;
    hit.distance = d;
    hit.mask = impl_->areaMaskOf(ref);
    hit.hit = true;
    return true;
}

bool NavWorld::findClosestEdge(const Vector3& source, int areaMask, NavMeshHit& hit) {
    hit = NavMeshHit{};
    if (!impl_->refresh(false) || areaMask == 0) return false;
    dtQueryFilter f = filterFor(areaMask);
    dtPolyRef ref;
    Vector3 pt;
    if (!impl_->nearest(source, Vector3(kEndpointExtent), f, ref, pt)) return false;
    float center[3], wall[3], detourNormal[3];
    put(pt, center);
    put(pt, wall);
    float dist = kWallSearchRadius;
    if (dtStatusFailed(impl_->query->findDistanceToWall(ref, center, kWallSearchRadius, &f, &dist, wall,
                                                        detourNormal)) ||
        dist >= kWallSearchRadius)
        return false;
    Vector3 edge = vec(wall);
    // The normal points from the edge into the walkable side; for a source off the mesh (mapped onto
    // the edge itself) that is the way from the source to the mesh.
    Vector3 n = horizontal(pt - edge);
    if (glm::length(n) < 1e-4f) n = horizontal(pt - source);
    hit.position = edge;
    hit.normal = Normalized(n);
    hit.distance = dist;
    hit.mask = impl_->areaMaskOf(ref);
    hit.hit = true;
    return true;
}

bool NavWorld::raycast(const Vector3& source, const Vector3& target, int areaMask, NavMeshHit& hit) {
    hit = NavMeshHit{};
    if (!impl_->refresh(false) || areaMask == 0 || !finite(target)) return false;
    dtQueryFilter f = filterFor(areaMask);
    dtPolyRef ref;
    Vector3 start;
    if (!impl_->nearest(source, Vector3(kSourceExtent), f, ref, start)) return false;
    float s[3], e[3], normal[3] = {0, 0, 0}, t = 0.0f;
    dtPolyRef path[kMaxPathPolys];
    int npath = 0;
    put(start, s);
    put(target, e);
    if (dtStatusFailed(impl_->query->raycast(ref, s, e, &f, &t, normal, path, &npath, kMaxPathPolys)))
        return false;
    dtPolyRef last = npath > 0 ? path[npath - 1] : ref;
    bool blocked = t <= 1.0f;
    Vector3 stop = blocked ? start + (target - start) * t : target;
    float at[3], h = stop.y;
    put(stop, at);
    if (dtStatusSucceed(impl_->query->getPolyHeight(last, at, &h))) stop.y = h;
    hit.position = stop;
    hit.distance = Distance(start, stop);
    hit.mask = impl_->areaMaskOf(last);
    hit.normal = blocked ? Normalized(vec(normal)) : Vector3(0.0f);
    hit.hit = blocked;
    return blocked;
}

bool NavWorld::calculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path) {
    path.ClearCorners();
    if (!impl_->refresh(false) || areaMask == 0) return false;
    dtQueryFilter f = filterFor(areaMask);
    dtPolyRef startRef, endRef;
    Vector3 start, end;
    if (!impl_->nearest(source, Vector3(kEndpointExtent), f, startRef, start) ||
        !impl_->nearest(target, Vector3(kEndpointExtent), f, endRef, end))
        return false;
    float s[3], e[3];
    put(start, s);
    put(end, e);
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int npolys = 0;
    dtStatus st = impl_->query->findPath(startRef, endRef, s, e, &f, polys.data(), &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    bool partial = polys[static_cast<size_t>(npolys - 1)] != endRef;
    if (partial) {
        bool over = false;
        float closest[3];
        if (dtStatusSucceed(
                impl_->query->closestPointOnPoly(polys[static_cast<size_t>(npolys - 1)], e, closest, &over)))
            dtVcopy(e, closest);
    }
    std::vector<float> straight(kMaxStraight * 3);
    std::vector<unsigned char> flags(kMaxStraight);
    std::vector<dtPolyRef> refs(kMaxStraight);
    int n = 0;
    impl_->query->findStraightPath(s, e, polys.data(), npolys, straight.data(), flags.data(), refs.data(), &n,
                                   kMaxStraight);
    if (n == 0) return false;
    for (int i = 0; i < n; ++i) path.corners.push_back(vec(&straight[static_cast<size_t>(i) * 3]));
    path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

std::optional<Vector3> NavWorld::moveAlongSurface(const Vector3& from, const Vector3& to, int areaMask) {
    if (!impl_->refresh(false) || areaMask == 0 || !finite(to)) return std::nullopt;
    dtQueryFilter f = filterFor(areaMask);
    dtPolyRef ref;
    Vector3 start;
    if (!impl_->nearest(from, Vector3(kSourceExtent), f, ref, start)) return std::nullopt;
    float s[3], e[3], out[3];
    put(start, s);
    put(to, e);
    dtPolyRef visited[16];
    int nvisited = 0;
    if (dtStatusFailed(impl_->query->moveAlongSurface(ref, s, e, &f, out, visited, &nvisited, 16)) ||
        nvisited == 0)
        return start;
    float h = out[1];
    if (dtStatusSucceed(impl_->query->getPolyHeight(visited[nvisited - 1], out, &h))) out[1] = h;
    return vec(out);
}

// ---- crowd agents ----

void NavWorld::addAgent(NavMeshAgent& agent) {
    if (impl_->record(agent)) return;
    impl_->refresh(false);
    int slot;
    if (!impl_->freeSlots.empty()) {
        slot = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        slot = static_cast<int>(impl_->agents.size());
        impl_->agents.emplace_back();
    }
    AgentRecord& r = impl_->agents[static_cast<size_t>(slot)];
    r = AgentRecord{};
    r.used = true;
    r.owner = Ref<NavMeshAgent>(agent);
    r.lastTransform = agent.transform().position();
    r.lastUpdatePosition = agent.updatePosition;
    agent.slot_ = slot;
    impl_->place(r, agent, r.lastTransform - Vec3::up * agent.baseOffset);
    ++impl_->version;
}

void NavWorld::removeAgent(NavMeshAgent& agent) {
    AgentRecord* r = impl_->record(agent);
    agent.slot_ = -1;
    if (!r) return;
    if (r->crowd >= 0 && impl_->crowdOf(*r)) impl_->crowdOf(*r)->removeAgent(r->crowd);
    int slot = static_cast<int>(r - impl_->agents.data());
    *r = AgentRecord{};
    impl_->freeSlots.push_back(slot);
    ++impl_->version;
}

NavAgentState NavWorld::agentState(const NavMeshAgent& agent) {
    NavAgentState s;
    AgentRecord* r = impl_->record(agent);
    dtCrowdAgent* ag = r ? impl_->crowdAgent(*r) : nullptr;
    if (!ag) {
        s.surfacePosition = agent.transform().position() - Vec3::up * agent.baseOffset;
        s.steeringTarget = s.surfacePosition;
        return s;
    }
    bool valid = ag->targetState == DT_CROWDAGENT_TARGET_VALID;
    bool pend = Impl::pending(*ag);
    s.onMesh = true;
    s.surfacePosition = vec(ag->npos);
    s.velocity = r->overrideVelocity ? r->velocity : vec(ag->vel);
    s.desiredVelocity = vec(ag->dvel);
    s.hasPath = r->hasTarget && (valid || (pend && r->pathComputed));
    s.pathPending = r->hasTarget && pend;
    if (r->hasTarget && valid)
        s.status = ag->partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    else if (s.hasPath)
        s.status = NavMeshPathStatus::PathComplete;
    s.steeringTarget = valid && r->hasTarget && ag->ncorners > 0 ? vec(ag->cornerVerts) : s.surfacePosition;
    s.destination = r->hasTarget ? r->target : s.surfacePosition;
    return s;
}

float NavWorld::agentRemainingDistance(const NavMeshAgent& agent) {
    AgentRecord* r = impl_->record(agent);
    dtCrowdAgent* ag = r ? impl_->crowdAgent(*r) : nullptr;
    if (!ag || !r->hasTarget) return INFINITY;
    if (Impl::pending(*ag)) return r->pathComputed ? r->lastRemaining : INFINITY;
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return INFINITY;
    if (r->remainingStamp != impl_->version) {
        r->remainingCache = impl_->remaining(*ag, true);
        r->remainingStamp = impl_->version;
    }
    return r->remainingCache;
}

std::vector<Vector3> NavWorld::agentPathCorners(const NavMeshAgent& agent) {
    AgentRecord* r = impl_->record(agent);
    dtCrowdAgent* ag = r ? impl_->crowdAgent(*r) : nullptr;
    std::vector<Vector3> corners;
    if (!ag || !r->hasTarget || ag->targetState != DT_CROWDAGENT_TARGET_VALID || !impl_->query)
        return corners;
    std::vector<float> straight(kMaxStraight * 3);
    std::vector<unsigned char> flags(kMaxStraight);
    std::vector<dtPolyRef> refs(kMaxStraight);
    int n = 0;
    impl_->query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                   ag->corridor.getPathCount(), straight.data(), flags.data(), refs.data(),
                                   &n, kMaxStraight);
    for (int i = 0; i < n; ++i) corners.push_back(vec(&straight[static_cast<size_t>(i) * 3]));
    return corners;
}

bool NavWorld::agentSetDestination(NavMeshAgent& agent, const Vector3& target) {
    auto warn = [&](const std::string& why) {
        if (!agent.warned_) log::Warning("NavMeshAgent '{}': SetDestination failed: {}", agent.name(), why);
        agent.warned_ = true;
        return false;
    };
    impl_->refresh(false);
    AgentRecord* r = impl_->record(agent);
    if (!r || !agent.isActiveAndEnabled()) return warn("the agent is not active and enabled");
    if (!impl_->crowdAgent(*r)) return warn("the agent is not on the navigation mesh");
    dtPolyRef ref;
    Vector3 pt;
    if (!impl_->nearest(target, Vector3(kEndpointExtent), filterFor(agent.areaMask), ref, pt))
        return warn(
            fmt::format("no navigation mesh near ({:.2f}, {:.2f}, {:.2f})", target.x, target.y, target.z));
    // Asking again for the point a request still being searched is for keeps that request: starting it
    // over would throw away the search done so far, and a caller that asks every frame until the path
    // is there would never get a path that takes more than a frame to find.
    dtCrowdAgent* ag = impl_->crowdAgent(*r);
    bool same = r->hasTarget && Impl::pending(*ag) && ag->targetRef == ref && r->target == pt;
    float p[3];
    put(pt, p);
    if (!same && !impl_->crowdOf(*r)->requestMoveTarget(r->crowd, ref, p))
        return warn("the crowd refused the request");
    r->hasTarget = true;
    r->target = pt;
    r->warnedFailure = false;
    agent.warned_ = false;
    ++impl_->version;
    return true;
}

void NavWorld::agentResetPath(NavMeshAgent& agent) {
    AgentRecord* r = impl_->record(agent);
    if (!r) return;
    if (impl_->crowdAgent(*r)) impl_->crowdOf(*r)->resetMoveTarget(r->crowd);
    r->hasTarget = false;
    r->pathComputed = false;
    r->lastRemaining = INFINITY;
    ++impl_->version;
}

void NavWorld::agentSetVelocity(NavMeshAgent& agent, const Vector3& v) {
    AgentRecord* r = impl_->record(agent);
    if (!r || !impl_->crowdAgent(*r) || !finite(v)) return;
    r->overrideVelocity = true;
    r->velocity = v;
}

void NavWorld::agentSetNextPosition(NavMeshAgent& agent, const Vector3& p) {
    AgentRecord* r = impl_->record(agent);
    dtCrowdAgent* ag = r ? impl_->crowdAgent(*r) : nullptr;
    if (!ag || !finite(p)) return;
    float target[3];
    put(p - Vec3::up * agent.baseOffset, target);
    ag->corridor.movePosition(target, impl_->query.get(),
                              impl_->crowdOf(*r)->getFilter(ag->params.queryFilterType));
    dtVcopy(ag->npos, ag->corridor.getPos());
    if (agent.updatePosition) {
        r->lastTransform = vec(ag->npos) + Vec3::up * agent.baseOffset;
        agent.transform().setPosition(r->lastTransform);
    }
    ++impl_->version;
}

bool NavWorld::agentWarp(NavMeshAgent& agent, const Vector3& p) {
    impl_->refresh(false);
    AgentRecord* r = impl_->record(agent);
    Vector3 surface = p - Vec3::up * agent.baseOffset;
    dtPolyRef ref;
    Vector3 pt;
    if (!r || !impl_->hasCrowd() ||
        !impl_->nearest(surface, impl_->placementExtents(agent), filterFor(agent.areaMask), ref, pt)) {
        log::Warning("NavMeshAgent '{}': Warp to ({:.2f}, {:.2f}, {:.2f}) failed: no navigation mesh there",
                     agent.name(), p.x, p.y, p.z);
        return false;
    }
    if (r->crowd >= 0) impl_->crowdOf(*r)->removeAgent(r->crowd);
    if (!impl_->place(*r, agent, pt)) return false;
    impl_->retarget(*r, agent);
    if (dtCrowdAgent* ag = impl_->crowdAgent(*r); ag && agent.updatePosition) {
        r->lastTransform = vec(ag->npos) + Vec3::up * agent.baseOffset;
        agent.transform().setPosition(r->lastTransform);
    } else {
        r->lastTransform = agent.transform().position();
    }
    ++impl_->version;
    return true;
}

// ---- path agents ----

void NavWorld::addPathAgent(PathAgent& agent) {
    if (agent.registered_) return;
    agent.registered_ = true;
    impl_->pathAgents.push_back(Ref<PathAgent>(agent));
}

void NavWorld::removePathAgent(PathAgent& agent) {
    agent.registered_ = false;
    auto& list = impl_->pathAgents;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<PathAgent>& r) { return !r || r.get() == &agent; }),
               list.end());
}

}  // namespace hp
