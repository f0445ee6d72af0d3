// Geometry gathering and the Recast bake (one tile at a time, following Recast's tiled pipeline:
// rasterise, filter, compact, erode, watershed regions, contours, polygons, detail mesh).

#include "platform/nav/NavBake.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"

namespace hp {

namespace {

// ---- hashing (FNV-1a, 64 bit) ----
constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Folds n bytes into h, xor then multiply for each byte, so order matters and successive calls
// continue one running hash.
void hashBytes(uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= kFnvPrime;
    }
}
// Hashes the raw bytes of v, so T must be a plain value without padding or pointers.
template <class T>
void hashValue(uint64_t& h, const T& v) {
    hashBytes(h, &v, sizeof(v));
}

/// Triangles of one source (a collider or a terrain), before they join the soup.
struct Source {
    // Three floats per vertex; tris holds three indices per triangle, counted from this source's
    // own first vertex.
    std::vector<float> verts;
    std::vector<int> tris;
    uint64_t hash = kFnvOffset;
};

// True only when the object and its ancestors up to the root are all active themselves.
bool activeChain(const GameObject& o) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) return false;
    return true;
}

// Decides whether a component counts for the bake; a layerMask of ~0 switches the layer test off.
bool eligible(const Component& c, int layerMask) {
    const GameObject& o = c.gameObject();
    if (c.pendingDestroy() || o.pendingDestroy() || o.isAsset() || !c.enabled()) return false;
    if (!o.scene().isLoaded() || !activeChain(o)) return false;
    // Masking with 31 keeps the shift in range: layer 33 would test bit 1.
    return (layerMask & (1 << (o.layer() & 31))) != 0;
}

// Adds a triangle wound so that its normal points to the side of outward, swapping b and c if it
// does not. Recast judges walkability by the normal's upward part, so a floor wound the other way
// would not be walkable.
void addTriangle(Source& s, int a, int b, int c, const Vector3& outward) {
    auto v = [&](int i) { return Vector3(s.verts[i * 3], s.verts[i * 3 + 1], s.verts[i * 3 + 2]); };
    Vector3 n = Cross(v(b) - v(a), v(c) - v(a));
    if (Dot(n, outward) < 0.0f) std::swap(b, c);
    s.tris.insert(s.tris.end(), {a, b, c});
}

/// The 12 triangles of a box collider, wound outward.
bool boxSource(const BoxCollider& box, Source& s) {
    glm::mat4 m = box.transform().localToWorldMatrix();
    glm::mat3 linear(m);
    if (std::fabs(glm::determinant(linear)) < 1e-9f) return false;  // zero scale: no volume, no surface
    // The inverse transpose keeps normals perpendicular to their faces under uneven scale, and on
    // the outer side under mirroring. It needs the non-zero determinant checked above.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the upper side in x, y and z: corner 5 (binary 101) is +x,
        // -y, +z.
        Vector3 local = box.center + box.size * Vector3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                                        (i & 4) ? 0.5f : -0.5f);
        glm::vec4 w = m * glm::vec4(local, 1.0f);
        s.verts.insert(s.verts.end(), {w.x, w.y, w.z});
    }
    // Each face: the axis it faces along, its sign, and its four corners (by corner bit pattern).
    struct Face {
        int axis;
        float sign;
        int c[4];
    };
    // Corners go round the rim of each face, so cutting from c[0] to c[2] gives two triangles that
    // cover it. Their winding varies from face to face; addTriangle settles it.
    static const Face faces[6] = {
        {0, -1, {0, 2, 6, 4}}, {0, 1, {1, 3, 7, 5}},  {1, -1, {0, 1, 5, 4}},
        {1, 1, {2, 3, 7, 6}},  {2, -1, {0, 1, 3, 2}}, {2, 1, {4, 5, 7, 6}},
    };
    for (const Face& f : faces) {
        Vector3 localNormal(0.0f);
        localNormal[f.axis] = f.sign;
        // A negative size turns the box inside out; the outward side flips with it.
        if (box.size[f.axis] < 0.0f) localNormal = -localNormal;
        Vector3 outward = normalMatrix * localNormal;
        addTriangle(s, f.c[0], f.c[1], f.c[2], outward);
        addTriangle(s, f.c[0], f.c[2], f.c[3], outward);
    }
    return true;
}

/// The height field of a terrain as a grid of triangles facing up.
void terrainSource(const Terrain& terrain, Source& s) {
    // Only the position is used; rotation and scale of the terrain's transform do not affect the
    // bake.
    Vector3 origin = terrain.transform().position();
    int res = terrain.resolution;
    bool flat = terrain.heights.empty();
    // A grid that does not fit is flat, as the terrain samples it (the terrain logs that itself).
    if (res < 2 || terrain.heights.size() != static_cast<size_t>(res) * static_cast<size_t>(res)) flat = true;
    // Two samples per side make a single quad, and res - 1 below cannot be zero.
    if (flat) res = 2;
    for (int iz = 0; iz < res; ++iz) {
        for (int ix = 0; ix < res; ++ix) {
            // Samples are stored row by row along z and scaled by size.y; with res 3, ix 1 lies at
            // fx 0.5.
            float h = flat ? 0.0f : terrain.heights[static_cast<size_t>(iz) * res + ix];
            float fx = static_cast<float>(ix) / static_cast<float>(res - 1);
            float fz = static_cast<float>(iz) / static_cast<float>(res - 1);
            s.verts.insert(s.verts.end(), {origin.x + terrain.size.x * fx, origin.y + terrain.size.y * h,
                                           origin.z + terrain.size.z * fz});
        }
    }
    for (int iz = 0; iz + 1 < res; ++iz) {
        for (int ix = 0; ix + 1 < res; ++ix) {
            // With res 3, iz 1 and ix 0 the corners are v00 = 3, v10 = 4, v01 = 6 and v11 = 7.
            int v00 = iz * res + ix, v10 = v00 + 1, v01 = v00 + res, v11 = v01 + 1;
            addTriangle(s, v00, v01, v11, Vec3::up);
            addTriangle(s, v00, v11, v10, Vec3::up);
        }
    }
}

// Must run once the source is filled. The vertices are already in world space, so moving an object
// changes its hash as well.
void finishSource(Source& s) {
    hashBytes(s.hash, s.verts.data(), s.verts.size() * sizeof(float));
    hashBytes(s.hash, s.tris.data(), s.tris.size() * sizeof(int));
}

// The first eligible surface in the engine's component order supplies the settings for the whole
// bake, whatever its layer; without one the defaults apply.
NavMeshBuildSettings findSettings(Engine& engine) {
    for (Component* c : engine.components()) {
        auto* surface = dynamic_cast<NavMeshSurface*>(c);
        if (surface && eligible(*surface, ~0)) return surface->settings();
    }
    return NavMeshBuildSettings{};
}

// ---- Recast helpers ----

/// Forwards Recast's errors to the log.
class BakeContext final : public rcContext {
public:
    BakeContext() : rcContext(true) {}

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) log::Error("navigation bake: {}", std::string_view(msg, len));
    }
};

// Recast's objects must go back through its own free functions. With these deleters, unique_ptr
// releases them on each early return of bakeTile.
struct HeightfieldFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourFree {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Smallest power of two not below v: 5 gives 8, and 1 or less gives 1.
int nextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Logarithm to base 2, rounded down, for v of at least 1: 8 gives 3.
int ilog2(int v) {
    int r = 0;
    while ((1 << (r + 1)) <= v) ++r;
    return r;
}

/// Bakes one tile; returns false on a Recast failure. An empty tile gives ok with no data.
bool bakeTile(BakeContext& ctx, const NavGeometry& g, const rcConfig& base, const std::vector<int>& tileTris,
              int tx, int tz, NavTileData& out, int& polygons) {
    // The copy gets this tile's x and z bounds; the y bounds and voxel settings are the same for
    // all tiles.
    rcConfig cfg = base;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float pad = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The tile's square grows by the border on each side. With tileSize 64, cs 0.25 and borderSize
    // 5, tile 1 spans 14.75 to 33.25 from g.bmin.x, which is exactly 74 voxels.
    cfg.bmin[0] = g.bmin.x + static_cast<float>(tx) * tileWorld - pad;
    cfg.bmin[2] = g.bmin.z + static_cast<float>(tz) * tileWorld - pad;
    cfg.bmax[0] = g.bmin.x + static_cast<float>(tx + 1) * tileWorld + pad;
    cfg.bmax[2] = g.bmin.z + static_cast<float>(tz + 1) * tileWorld + pad;

    std::unique_ptr<rcHeightfield, HeightfieldFree> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    const int ntris = static_cast<int>(tileTris.size() / 3);
    // Triangles start as unwalkable and only those within the slope limit get marked. Steep ones
    // are still rasterised, so they block the way.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(),
                            static_cast<int>(g.verts.size() / 3), tileTris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), static_cast<int>(g.verts.size() / 3), tileTris.data(),
                              areas.data(), ntris, *solid, cfg.walkableClimb))
        return false;
    // Order matters: this filter makes low steps walkable again, and would undo the ledge filter
    // if it ran after it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return false;
    // The compact field holds all that the later steps need, so the larger one is released early.
    solid.reset();
    // Shrinking the walkable area by the agent's radius lets path queries treat the agent as a
    // point. It must precede the regions, which are built from what remains.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    // The watershed partitioning in rcBuildRegions reads this distance field.
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    // Voxels in the border become border regions and yield no polygons, so the mesh stops at the
    // tile's edge although erosion has seen the geometry beyond.
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    std::unique_ptr<rcContourSet, ContourFree> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return false;
    // Nothing walkable here is a success; out.data stays empty and bakeNavMesh drops the tile.
    if (cset->nconts == 0) return true;
    std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;
    if (pmesh->npolys == 0) return true;
    // Detour stores vertex indices in 16 bits and keeps 0xffff as a marker.
    if (pmesh->nverts >= 0xffff) {
        log::Error("navigation bake: tile ({}, {}) has too many vertices ({})", tx, tz, pmesh->nverts);
        return false;
    }

    // One area: every walkable polygon is area 0 with flag bit 0.
    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->areas[i] = 0;
        // Detour's default query filter rejects polygons without a flag bit.
        pmesh->flags[i] = 1;
    }
    dtNavMeshCreateParams params;
    // Zeroing leaves the optional inputs that are not set below, such as off-mesh connections,
    // absent.
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in world units, whereas the cfg fields of the same names count voxels.
    params.walkableHeight = g.settings.agentHeight;
    params.walkableRadius = g.settings.agentRadius;
    params.walkableClimb = g.settings.agentClimb;
    params.tileX = tx;
    // Detour calls the second grid coordinate y; here it runs along z.
    params.tileY = tz;
    params.tileLayer = 0;
    // Recast has already taken the border off these bounds, so they match the tile's own square
    // and neighbours line up.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        log::Error("navigation bake: tile ({}, {}) could not be packed", tx, tz);
        return false;
    }
    out.x = tx;
    out.z = tz;
    // Detour allocated the buffer, so it is copied into the vector and then given back with
    // dtFree.
    out.data.assign(data, data + size);
    dtFree(data);
    polygons += pmesh->npolys;
    return true;
}

}  // namespace

// Collects boxes and terrains into one triangle soup with bounds and a hash of all that shapes the
// bake. Settings come first because their layer mask filters the sources.
NavGeometry gatherNavGeometry(Engine& engine) {
    NavGeometry g;
    g.settings = findSettings(engine);
    std::vector<Source> sources;
    for (Component* c : engine.components()) {
        if (!c) continue;
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            if (box->isTrigger || !eligible(*box, g.settings.layerMask)) continue;
            // A box under a Rigidbody leaves no trace in the mesh or the hash.
            if (box->gameObject().GetComponentInParent<Rigidbody>()) continue;
            Source s;
            if (!boxSource(*box, s)) continue;
            finishSource(s);
            sources.push_back(std::move(s));
        } else if (auto* terrain = dynamic_cast<Terrain*>(c)) {
            if (!eligible(*terrain, g.settings.layerMask)) continue;
            Source s;
            terrainSource(*terrain, s);
            finishSource(s);
            sources.push_back(std::move(s));
        }
    }
    // Sorting by content makes the soup and its hash independent of the order in which the engine
    // lists components.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const Source& a, const Source& b) { return a.hash < b.hash; });

    g.hash = kFnvOffset;
    for (const Source& s : sources) {
        int base = static_cast<int>(g.verts.size() / 3);
        g.verts.insert(g.verts.end(), s.verts.begin(), s.verts.end());
        // Indices shift by the vertices already present: after one box of 8 corners, index 0
        // becomes 8.
        for (int i : s.tris) g.tris.push_back(base + i);
        hashValue(g.hash, s.hash);
    }
    const NavMeshBuildSettings& st = g.settings;
    // Changed settings must change the hash even when the geometry is the same. A new setting that
    // affects the bake has to be added here; hashing single fields also keeps struct padding out.
    for (float f : {st.agentRadius, st.agentHeight, st.agentSlope, st.agentClimb, st.voxelSize,
                    st.voxelHeight, st.minRegionArea})
        hashValue(g.hash, f);
    hashValue(g.hash, st.tileSize);
    hashValue(g.hash, st.layerMask);

    if (!g.verts.empty()) {
        g.bmin = g.bmax = Vector3(g.verts[0], g.verts[1], g.verts[2]);
        for (size_t i = 0; i < g.verts.size(); i += 3) {
            Vector3 v(g.verts[i], g.verts[i + 1], g.verts[i + 2]);
            g.bmin = glm::min(g.bmin, v);
            g.bmax = glm::max(g.bmax, v);
        }
    }
    return g;
}

// Cuts the ground plane into square tiles and bakes them one by one. Empty geometry, too many
// tiles or a failed tile all return before ok is set.
NavBakeResult bakeNavMesh(const NavGeometry& g) {
    NavBakeResult result;
    if (g.tris.empty()) return result;
    const NavMeshBuildSettings& s = g.settings;

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = s.voxelSize;
    cfg.ch = s.voxelHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Height and radius round up and climb rounds down, so voxels do not flatter the agent. With
    // 0.3 voxels, height 2.0 becomes 7, climb 0.4 becomes 1 and radius 0.5 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Converts an area in world units to a voxel count: 2.0 with cs 0.25 gives 32.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    // The border must exceed the erosion radius, or tile edges would be eroded without regard to
    // the geometry next door.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    // Heights are rounded up to whole voxels above bmin; starting a hair above a voxel boundary keeps a
    // surface that lies a whole number of voxels above it from being rounded a voxel too high. The
    // boundary is one voxel below the lowest point, so a surface at the lowest point itself (a flat
    // terrain under everything else) is still inside the height field.
    cfg.bmin[1] = g.bmin.y - cfg.ch + 0.01f * cfg.ch;
    // Leaves room for a standing agent above the highest point.
    cfg.bmax[1] = g.bmax.y + s.agentHeight;

    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    // At least one tile, since geometry with no extent along an axis would give 0. An extent of 40
    // with 16-unit tiles gives 3.
    const int tilesX = std::max(1, static_cast<int>(std::ceil((g.bmax.x - g.bmin.x) / tileWorld)));
    const int tilesZ = std::max(1, static_cast<int>(std::ceil((g.bmax.z - g.bmin.z) / tileWorld)));
    // Bits needed to number the tiles: 3 x 2 = 6 rounds up to 8, giving 3 bits.
    const int tileBits = ilog2(nextPow2(tilesX * tilesZ));
    if (tileBits > 14) {
        log::Error("navigation bake: the geometry spans {} x {} tiles; at most 16384 fit (raise tileSize)",
                   tilesX, tilesZ);
        return result;
    }
    result.origin = Vector3(g.bmin.x, g.bmin.y, g.bmin.z);
    result.tileWorldSize = tileWorld;
    result.maxTiles = 1 << tileBits;
    // Tile and polygon numbers share 22 bits of a Detour reference. With 3 tile bits, 19 remain,
    // or 524288 polygons per tile; at the limit of 14 there are still 256.
    result.maxPolysPerTile = 1 << (22 - tileBits);

    // Horizontal bounds of each triangle, to hand every tile only the triangles that reach it.
    const size_t ntris = g.triangleCount();
    // Four floats per triangle: minX, maxX, minZ, maxZ.
    std::vector<float> triBounds(ntris * 4);
    for (size_t t = 0; t < ntris; ++t) {
        float minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.verts[static_cast<size_t>(g.tris[t * 3 + k]) * 3];
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]);
            maxZ = std::max(maxZ, v[2]);
        }
        triBounds[t * 4 + 0] = minX;
        triBounds[t * 4 + 1] = maxX;
        triBounds[t * 4 + 2] = minZ;
        triBounds[t * 4 + 3] = maxZ;
    }

    BakeContext ctx;
    // Must equal the pad in bakeTile, or triangles that reach only into the border would be
    // missing from its height field.
    const float pad = static_cast<float>(cfg.borderSize) * cfg.cs;
    std::vector<int> tileTris;
    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            float x0 = g.bmin.x + static_cast<float>(tx) * tileWorld - pad, x1 = x0 + tileWorld + 2 * pad;
            float z0 = g.bmin.z + static_cast<float>(tz) * tileWorld - pad, z1 = z0 + tileWorld + 2 * pad;
            tileTris.clear();
            for (size_t t = 0; t < ntris; ++t) {
                const float* b = &triBounds[t * 4];
                // Skips triangles whose bounds lie wholly to one side. Touching counts as
                // reaching, and a triangle may go to several tiles.
                if (b[1] < x0 || b[0] > x1 || b[3] < z0 || b[2] > z1) continue;
                tileTris.insert(tileTris.end(), {g.tris[t * 3], g.tris[t * 3 + 1], g.tris[t * 3 + 2]});
            }
            if (tileTris.empty()) continue;
            NavTileData tile;
            if (!bakeTile(ctx, g, cfg, tileTris, tx, tz, tile, result.polygons)) {
                log::Error("navigation bake: tile ({}, {}) failed", tx, tz);
                // One failed tile discards those already baked, so callers do not get a mesh with
                // a hole.
                return NavBakeResult{};
            }
            if (!tile.data.empty()) result.tiles.push_back(std::move(tile));
        }
    }
    // Also reached with no tiles at all, when there was geometry but nothing walkable.
    result.ok = true;
    return result;
}

}  // namespace hp
