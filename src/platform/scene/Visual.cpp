#include "platform/scene/Visual.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace hp {

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : FindObjectsOfType<Camera>()) {
        if (!c->enabled()) continue;
        if (!best || c->depth > best->depth) best = c;
    }
    return best;
}

HP_ENUM(MeshShape)
    .value("Box", MeshShape::Box)
    .value("Sphere", MeshShape::Sphere)
    .value("Capsule", MeshShape::Capsule)
    .value("Plane", MeshShape::Plane)
    .value("Cylinder", MeshShape::Cylinder);
HP_REFLECT(Camera)
    .field("fieldOfView", &Camera::fieldOfView)
    .field("nearClipPlane", &Camera::nearClipPlane)
    .field("farClipPlane", &Camera::farClipPlane)
    .field("depth", &Camera::depth);
HP_REFLECT(Renderer)
    .field("shape", &Renderer::shape)
    .field("color", &Renderer::color)
    .field("size", &Renderer::size)
    .field("offset", &Renderer::offset);
HP_REFLECT(MeshRenderer).base<Renderer>();
HP_REFLECT(SkinnedMeshRenderer).base<Renderer>();

}  // namespace hp
