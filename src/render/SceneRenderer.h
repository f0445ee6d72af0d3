#pragma once
// The 3D part of the window: every enabled Renderer (MeshRenderer, SkinnedMeshRenderer) on an active,
// non-asset object is drawn as its shape, and every enabled Terrain as a height-field mesh, under a sky
// gradient over land that runs to the horizon. One sun casts shadows (a shadow map fitted around what
// the eye looks at, filtered so its edges are soft and do not crawl); room lights light the floor below
// them. What a shape stands for (Dressing.h) picks its surface pattern (tiles, boards, wood, paint with a
// skirting, grass, carpet) and composes furniture from parts; doorways between wall boxes get a frame,
// an open leaf and a sign naming the room behind. Walls between the eye and the player are cut open
// around the line of sight. Capsules (the characters) are drawn as posed figures (render/Figure.h)
// facing their object's +z.
//
// Every drawn thing goes through one submit path (a mesh, a model matrix, a colour and a surface), used
// by both the shadow pass and the colour pass.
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
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/core/Math.h"
#include "platform/scene/Visual.h"
#include "render/Figure.h"
#include "render/PassStats.h"
#include "render/ThreatView.h"

namespace hp {
class Camera;
class GameObject;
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

/// A sign drawn over a doorway (see Dressing.h), as the latest draw() placed it.
struct DrawnSign {
    std::string text;
    Vector3 position{0.0f};  ///< centre of its face, world metres
    Vector3 facing{0.0f};    ///< unit, towards the reader
};

class SceneRenderer {
public:
    /// Compiles the shaders and builds the shape meshes; throws std::runtime_error when the context
    /// cannot (a driver without GLSL 3.30).
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Draws the scene into the viewport (width x height pixels): the sky gradient and the land to the
    /// horizon, then the sun's shadow map, the opaque shapes (lit by the sun and the room lights on the
    /// floor), the translucent ones (colour alpha < 1, blended without depth writes), the objective's
    /// mark, and last the overlay primitives (unlit, depth-tested).
    void draw(const ViewMatrices& view, int width, int height, const ColorOverride& override = {});

    /// Shapes drawn by the latest draw() (terrains included; the parts of a composed piece count one
    /// each).
    int drawnCount() const { return drawn_; }

    /// The object whose renderers (its own and its children's) get the objective's mark: a pulsing
    /// glow and a pool of golden light under it. Asked once per draw(); nullptr = none.
    void setHighlight(std::function<const GameObject*()> provider) { highlight_ = std::move(provider); }

    /// Called in every draw() after the translucent shapes, with the frame's matrices: the place for
    /// world-space marks (sight lines, rings) submitted with overlay().
    void setOverlayHook(std::function<void(SceneRenderer&, const ViewMatrices&)> hook) {
        overlayHook_ = std::move(hook);
    }
    /// Queues an unlit, depth-tested, shadowless shape for this frame's overlay (call it from the hook
    /// or before draw()): `model` places the unit shape (box edges, sphere/cylinder diameter 1, plane
    /// 1 x 1 in xz), colour alpha < 1 blends.
    void overlay(MeshShape shape, const glm::mat4& model, const Color& color);

    /// The signs the latest draw() put up over doorways.
    const std::vector<DrawnSign>& signs() const { return drawnSigns_; }
    /// Whether the latest draw() drew the sun's shadows.
    bool shadowsDrawn() const { return shadowsDrawn_; }

    Color skyColor{0.36f, 0.56f, 0.86f, 1.0f};      ///< the sky overhead
    Color horizonColor{0.78f, 0.86f, 0.95f, 1.0f};  ///< the sky at the horizon
    Color hazeColor{0.62f, 0.68f, 0.58f, 1.0f};     ///< the land far away, below the horizon
    /// Direction the sunlight travels (unit, pointing down).
    Vector3 sunDirection{-0.35f, -1.0f, 0.55f};
    bool shadows = true;

    /// Uniform locations of a colour program.
    struct Uniforms {
        int model = -1, viewProj = -1, normal = -1, color = -1, light = -1, eye = -1, surface = -1, size = -1,
            lightVP = -1, shadowMap = -1, movingShadow = -1, shadowOn = -1, poolMap = -1, poolRect = -1,
            markLight = -1, haze = -1, fog = -1, cut = -1;
    };

    /// The teacher's sight and hearing as drawn by the latest draw() (render/ThreatView.h).
    const ThreatPicture& threatPicture() const { return threat_.picture(); }

    /// The per-pass measures (render/PassStats.h); the window adds its interface and closes the frame.
    PassStats& passStats() { return passStats_; }

private:
    struct Mesh;
    struct TerrainMesh;
    struct Item;
    struct Dressing;
    struct Batch;
    void submit(const Mesh& mesh, const glm::mat4& model, const Vector3& size, const Color& color,
                int surface, bool castsShadow = true, bool cut = false);
    /// One shape of size `size` (local metres) placed by `base` (no size in it).
    void submitShape(MeshShape shape, const glm::mat4& base, const Vector3& size, const Color& color,
                     int surface, bool castsShadow = true, bool cut = false);
    /// A character's body (the Capsule shape).
    void submitCharacter(const Renderer& r, const glm::mat4& base, const Color& color);
    void submitRenderer(const Renderer& r, const Color& color, bool highlighted);
    void submitDoorways();
    void updateDressing();
    void buildSignText();
    struct Program {
        unsigned id = 0;
        Uniforms u;
        uint64_t frame = 0;  // the frame whose uniforms it holds
        bool failed = false;
    };
    static constexpr int kSurfaces = 9;
    void compileProgram(int surface, bool cut);
    Program& use(int surface, bool cut);
    void drawItems(const Item* items, size_t count, bool shadowPass);
    glm::mat4 sunMatrix(const ViewMatrices& view) const;
    void bakeStatic();
    bool prepareShadows();
    void updatePoolMap();
    void drawBatch(int slot, bool shadowPass);
    const Mesh& terrainMesh(const Terrain& terrain, uint64_t key);
    const Mesh& shapeMesh(PartShape shape) const;
    /// The posed figure of a character (Capsule) renderer, parts in world space.
    void characterParts(const Renderer& r, const Color& color, FigureParts& out);

    unsigned depthProgram_ = 0, skyProgram_ = 0, textProgram_ = 0;
    Program programs_[kSurfaces][2];  // per surface, without and with the cut-away
    unsigned current_ = 0;
    uint64_t frameNo_ = 0;
    struct FrameState {
        glm::mat4 viewProj{1.0f}, shadowTex{1.0f};
        glm::vec3 sun{0.0f}, eye{0.0f};
        glm::vec4 fog{0.0f};
        float pixelsPerUnit = 1.0f;  // pixels across of one metre one metre away (vertical)
    } frame_;
    int uDepthModel_ = -1, uDepthViewProj_ = -1;
    int uSkyInvVP_ = -1, uSkyEye_ = -1, uSkyTop_ = -1, uSkyHorizon_ = -1, uSkyHaze_ = -1;
    int uTextViewProj_ = -1, uTextColor_ = -1, uTextAtlas_ = -1;
    unsigned shadowFbo_[2] = {0, 0}, shadowTex_[2] = {0, 0};  // the still and the moving casters' maps
    unsigned skyVao_ = 0;
    uint64_t bakes_ = 0, shadowBake_ = 0;  // bakes of the still shapes; the one the still map shows
    std::unique_ptr<Mesh> box_, plane_, sphere_, cylinder_, hemisphere_;
    std::unique_ptr<Mesh> coarseSphere_, coarseHemisphere_, coarseCylinder_;
    /// The coarse mesh of a round shape (the mesh itself for the others).
    const Mesh* coarse(const Mesh* mesh) const;
    /// Whether `mesh` is one of the unit shapes (centred in a 1 m cube, placed and sized by the model
    /// matrix); a terrain's mesh, for one, is not.
    bool unitShape(const Mesh* mesh) const;
    std::unordered_map<uint64_t, std::unique_ptr<TerrainMesh>> terrains_;
    std::unique_ptr<Dressing> dressing_;
    std::vector<Item> opaque_, translucent_, overlays_, land_, staticItems_;
    std::vector<Renderer*> staticRenderers_;
    std::vector<Batch> batches_;  // what does not move, per surface: solid, underfoot, walls (cut open)
    uint64_t staticSignature_ = 0;
    bool collecting_ = false;
    std::function<const GameObject*()> highlight_;
    std::function<void(SceneRenderer&, const ViewMatrices&)> overlayHook_;
    std::vector<DrawnSign> drawnSigns_;
    int drawn_ = 0;
    ThreatView threat_;
    bool shadowsDrawn_ = false;
    float clock_ = 0.0f;
    bool nearSightLine(const glm::mat4& model) const;
    glm::vec4 cut_{0.0f};
    glm::vec3 eye_{0.0f};
    glm::mat4 shadowVP_{1.0f};  // the matrix the shadow maps were last drawn with
    bool shadowReady_ = false;
    bool shadowTried_ = false;  // the player's chest and the cut-away radius (w = 0: none)
    StrideClock strideClock_;
    FigureParts figure_;
    PassStats passStats_;
};

}  // namespace hp::render
