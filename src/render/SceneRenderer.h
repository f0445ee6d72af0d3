#pragma once
// The 3D part of the window: every enabled Renderer (MeshRenderer, SkinnedMeshRenderer) on an active,
// non-asset object is drawn as its flat-coloured shape, and every enabled Terrain as a height-field
// mesh, lit by one fixed sun plus a sky/ground ambient term. Capsules (the characters) are drawn as
// posed figures (render/Figure.h) facing their object's +z.
//
// Engine frame: y up, z forward, x right (left-handed); metres and degrees. Screen positions returned
// here are pixels with the origin at the bottom-left and y up (Input's pointer space).
//
// SceneRenderer needs a current OpenGL 3.3 core context with functions loaded (the Window makes one);
// the free functions need none and are safe headless.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/core/Math.h"
#include "render/Figure.h"

namespace hp {
class Camera;
class Renderer;
class Terrain;
}  // namespace hp

namespace hp::render {

/// A viewpoint: where the eye is, where it looks (its +z), and its lens.
struct ViewPose {
    Vector3 position{0.0f};
    Quaternion rotation = QuatIdentity;
    float fieldOfView = 60.0f;  ///< vertical, degrees (values outside 1..179 are clamped)
    float nearClip = 0.1f;      ///< metres (> 0; smaller values become 0.01)
    float farClip = 500.0f;     ///< metres (> nearClip; smaller values become nearClip + 1)
};

/// The matrices of a view for one viewport.
struct ViewMatrices {
    glm::mat4 view{1.0f};        ///< world to OpenGL eye space (right-handed, looking down -z)
    glm::mat4 projection{1.0f};  ///< eye space to clip space
    glm::mat4 viewProjection() const { return projection * view; }
    /// Pixel position of a world point in a width x height viewport (bottom-left origin); nullopt when
    /// the point is behind the eye or outside the near/far range.
    std::optional<Vector2> toScreen(const Vector3& world, int width, int height) const;
};

/// Matrices for a pose in a viewport of aspect ratio `aspect` (width / height; <= 0 counts as 16:9).
ViewMatrices matricesFor(const ViewPose& pose, float aspect);

/// The pose of an engine camera (its object's world position and rotation, its lens).
ViewPose poseOf(const Camera& camera);

/// What the window shows when no Camera is enabled: a chase view behind and above the active object
/// tagged "Player", looking along world +z (the frame the controls use when there is no camera, so W
/// moves away from the viewer); without a player, an overview of every drawn shape from the south.
/// `zoom` multiplies the viewing distance (clamped to 0.2..5).
ViewPose fallbackPose(float zoom = 1.0f);

/// World-space box around the drawn shapes (object positions plus their offsets); nullopt when nothing
/// is drawn.
struct Bounds {
    Vector3 min{0.0f}, max{0.0f};
};
std::optional<Bounds> sceneBounds();

/// A colour for a renderer to be drawn with instead of its own; nullopt keeps its own.
using ColorOverride = std::function<std::optional<Color>(const Renderer&)>;

class SceneRenderer {
public:
    /// Compiles the shaders and builds the shape meshes; throws std::runtime_error when the context
    /// cannot (a driver without GLSL 3.30).
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Clears the viewport (width x height pixels) to the sky colour and draws the scene. Opaque shapes
    /// first, then translucent ones (colour alpha < 1) blended without depth writes.
    void draw(const ViewMatrices& view, int width, int height, const ColorOverride& override = {});

    /// Shapes drawn by the latest draw() (terrains included).
    int drawnCount() const { return drawn_; }

    Color skyColor{0.58f, 0.72f, 0.86f, 1.0f};

private:
    struct Mesh;
    struct TerrainMesh;
    void drawMesh(const Mesh& mesh, const glm::mat4& model, const Color& color);
    const Mesh& terrainMesh(const Terrain& terrain, uint64_t key);
    const Mesh& shapeMesh(PartShape shape) const;
    /// The posed figure of a character (Capsule) renderer, parts in world space.
    void characterParts(const Renderer& r, const Color& color, FigureParts& out);

    unsigned program_ = 0;
    int uModel_ = -1, uViewProj_ = -1, uNormal_ = -1, uColor_ = -1, uLight_ = -1, uEye_ = -1;
    std::unique_ptr<Mesh> box_, plane_, sphere_, cylinder_, hemisphere_;
    std::unordered_map<uint64_t, std::unique_ptr<TerrainMesh>> terrains_;
    int drawn_ = 0;
    StrideClock strideClock_;
    FigureParts figure_;
};

}  // namespace hp::render
