/*
 * Grows the anchor list and the ground until a requested number of citizens fits at a given
 * density. The test for room and the number of anchors wanted use the same radius and disc area,
 * so they agree. extendFor() depends on its order: it fills free lattice spots, enlarges the
 * terrain over them, sets the new anchors to the terrain's height and rebuilds the navigation mesh
 * last, from the final ground.
 */
#include "population/world/CrowdLayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Visual.h"
#include "population/world/CitizenFactory.h"

using namespace hp;

namespace {

float radius() {
    return std::max(CitizenFactory::anchorRadius_Production, 5.0f);
}

// Null slots are skipped, so the result can be smaller than the list.
int anchorCount() {
    int n = 0;
    for (const auto& a : CitizenFactory::anchors_Production)
        if (a) ++n;
    return n;
}

}  // namespace

int CrowdLayout::capacity(float density) {
    float r = radius();
    // Rounds down: with radius 5 and density 0.06 a disc holds about 4.71 citizens, so four
    // anchors give 18.
    return static_cast<int>(std::floor(static_cast<float>(anchorCount()) * 3.14159265f * r * r * density));
}

int CrowdLayout::extendFor(int citizens, float density) {
    // The negated test also turns away a NaN density; a zero one would make perAnchor zero and the
    // division below meaningless.
    if (!(density > 0.0f) || citizens <= capacity(density)) return 0;
    auto& anchors = CitizenFactory::anchors_Production;
    GameObject* first = nullptr;
    for (const auto& a : anchors)
        if (a) {
            first = a.get();
            break;
        }
    Terrain* terrain = Terrain::activeTerrain();
    if (!first || !terrain) return 0;

    const float r = radius();
    const float spacing = 2.0f * r;
    const Vector3 origin = first->transform().position();
    const float perAnchor = 3.14159265f * r * r * density;
    // Rounds up: 20 citizens at 4.71 per anchor need 4.24, so 5 anchors.
    const int wanted = static_cast<int>(std::ceil(static_cast<float>(citizens) / perAnchor));
    // The lattice through the first anchor, ring by ring around the middle of the existing anchors.
    Vector3 mid(0.0f);
    int n = 0;
    for (const auto& a : anchors)
        if (a) {
            mid += a->transform().position();
            ++n;
        }
    // n is at least 1 here, because a first anchor was found.
    mid /= static_cast<float>(n);
    // Lattice cell nearest to the middle: with spacing 10 and a middle 14 m from the origin, 1.4
    // rounds to 1.
    int ci = static_cast<int>(std::lround((mid.x - origin.x) / spacing));
    int cj = static_cast<int>(std::lround((mid.z - origin.z) / spacing));
    std::vector<Vector3> existing;
    for (const auto& a : anchors)
        if (a) existing.push_back(a->transform().position());

    Transform* parent = first->transform().parent();
    int added = 0;
    float reach = 0.0f;
    for (const Vector3& p : existing)
        reach = std::max(reach, std::max(std::fabs(p.x - mid.x), std::fabs(p.z - mid.z)));
    // Ring 0 is the middle cell alone, ring k the 8k cells around it. The limit of 1000 ends the
    // search in any case.
    for (int ring = 0; n < wanted && ring < 1000; ++ring) {
        std::vector<std::pair<int, int>> cells;
        for (int di = -ring; di <= ring; ++di)
            for (int dj = -ring; dj <= ring; ++dj)
                if (std::max(std::abs(di), std::abs(dj)) == ring) cells.push_back({ci + di, cj + dj});
        for (auto [i, j] : cells) {
            if (n >= wanted) break;
            Vector3 p(origin.x + static_cast<float>(i) * spacing, origin.y,
                      origin.z + static_cast<float>(j) * spacing);
            // Compared with a tolerance of 1 m per axis, since stored positions need not match the
            // computed lattice exactly.
            bool taken = std::any_of(existing.begin(), existing.end(), [&](const Vector3& e) {
                return std::fabs(e.x - p.x) < 1.0f && std::fabs(e.z - p.z) < 1.0f;
            });
            if (taken) continue;
            GameObject& go = GameObject::Create("Anchor" + std::to_string(anchors.size()));
            if (parent) go.transform().SetParent(parent, false);
            go.transform().setPosition(p);
            anchors.push_back(&go);
            existing.push_back(p);
            reach = std::max(reach, std::max(std::fabs(p.x - mid.x), std::fabs(p.z - mid.z)));
            ++n;
            ++added;
        }
    }

    // The ground: a square around the anchors with the radius and a margin to spare.
    float half = reach + r + 10.0f;
    Transform& gt = terrain->transform();
    Vector3 size = terrain->size;
    // Union of the old rectangle and the new square, so the ground never shrinks. The terrain's
    // position is its low corner, which may have to move.
    float left = std::min(gt.position().x, mid.x - half), back = std::min(gt.position().z, mid.z - half);
    float right = std::max(gt.position().x + size.x, mid.x + half);
    float front = std::max(gt.position().z + size.z, mid.z + half);
    gt.setPosition(Vector3(left, gt.position().y, back));
    terrain->size = Vector3(right - left, size.y, front - back);
    if (auto* shape = terrain->GetComponent<MeshRenderer>()) {
        shape->size = Vector3(right - left, shape->size.y, front - back);
        shape->offset = Vector3((right - left) * 0.5f, shape->offset.y, (front - back) * 0.5f);
    }
    // The new anchors are the last `added` entries; their height is sampled only now that the
    // terrain reaches them.
    for (int k = static_cast<int>(anchors.size()) - added; k < static_cast<int>(anchors.size()); ++k) {
        Transform& t = anchors[static_cast<size_t>(k)]->transform();
        Vector3 p = t.position();
        p.y = terrain->SampleHeight(p);
        t.setPosition(p);
    }
    NavMesh::BuildNavMesh();
    log::Info(
        "hivewalk: {} citizens at {:.3f} per m² need {} anchors; {} added, the ground is now {:.0f} x {:.0f} "
        "m",
        citizens, density, wanted, added, right - left, front - back);
    return added;
}
