#pragma once
// What the window draws: cameras and renderers are plain data components here (the view in
// src/render/ reads them); headless runs keep them for game code that switches them on and off.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hp {

/// A viewpoint. The enabled camera with the highest depth on an active object is the one shown.
class Camera final : public Component {
public:
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 500.0f;
    float depth = 0.0f;
    /// The camera drawn now (the enabled one with the highest depth; the first created on ties).
    static Camera* main();
};

enum class MeshShape { Box, Sphere, Capsule, Plane, Cylinder };

/// Base of everything drawn as a shape with a flat colour; `enabled` switches the drawing.
class Renderer : public Component {
public:
    MeshShape shape = MeshShape::Box;
    Color color = Color::white();
    /// Size of the shape in local units before the object's scale (box edges, sphere/capsule diameter
    /// and height).
    Vector3 size{1.0f};
    Vector3 offset{0.0f};  ///< local offset of the shape
};

class MeshRenderer final : public Renderer {};

/// The animated body of a character (drawn as its shape; switched off when the body disappears).
class SkinnedMeshRenderer final : public Renderer {};

}  // namespace hp
