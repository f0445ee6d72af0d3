#pragma once
// Shared scene for the navigation tests: an L-shaped corridor 3 m wide built from boxes.
//
//   z
//   12 +------------------------------+
//      |  B: x 0..12, z 9..12         |
//    9 |   +--------------------------+
//      | A |
//      |   |   A: x 0..3, z 0..9
//    0 +---+
//      0   3                          12  x
//
// Floors are 0.2 m slabs whose tops are at y = 0; walls are 2.5 m high and 0.2 m thick, outside the
// floor. The inner corner of the L is at (3, 9).

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "support/EngineFixture.h"

namespace hp::test {

inline GameObject& makeNavBox(const std::string& name, const Vector3& center, const Vector3& size,
                              const Vector3& euler = Vector3(0.0f)) {
    GameObject& o = GameObject::Create(name);
    o.transform().setPosition(center);
    o.transform().setEulerAngles(euler);
    o.AddComponent<BoxCollider>().size = size;
    return o;
}

inline void makeLCorridor() {
    makeNavBox("FloorA", {1.5f, -0.1f, 4.5f}, {3.0f, 0.2f, 9.0f});
    makeNavBox("FloorB", {6.0f, -0.1f, 10.5f}, {12.0f, 0.2f, 3.0f});
    makeNavBox("WallWest", {-0.1f, 1.25f, 6.0f}, {0.2f, 2.5f, 12.4f});
    makeNavBox("WallSouth", {1.5f, 1.25f, -0.1f}, {3.4f, 2.5f, 0.2f});
    makeNavBox("WallEastA", {3.1f, 1.25f, 4.4f}, {0.2f, 2.5f, 9.2f});
    makeNavBox("WallSouthB", {7.6f, 1.25f, 8.9f}, {9.2f, 2.5f, 0.2f});
    makeNavBox("WallNorth", {6.0f, 1.25f, 12.1f}, {12.4f, 2.5f, 0.2f});
    makeNavBox("WallEnd", {12.1f, 1.25f, 10.5f}, {0.2f, 2.5f, 3.4f});
}

/// True when a ground position lies inside the corridor's floor.
inline bool insideL(const Vector3& p) {
    bool inA = p.x >= 0.0f && p.x <= 3.0f && p.z >= 0.0f && p.z <= 12.0f;
    bool inB = p.x >= 0.0f && p.x <= 12.0f && p.z >= 9.0f && p.z <= 12.0f;
    return inA || inB;
}

/// Engine with the corridor baked.
class NavCorridorFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        makeLCorridor();
        ASSERT_TRUE(NavMesh::BuildNavMesh());
    }
};

}  // namespace hp::test
