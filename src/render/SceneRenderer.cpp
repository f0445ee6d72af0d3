#include "render/SceneRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Visual.h"
#include "render/Dressing.h"
#include "render/Figure.h"
#include "render/GlProgram.h"

namespace hp::render {

namespace {

constexpr int kShadowSize = 2048;
// The moving casters' map covers the same square at half the resolution: it is cleared and drawn every
// other frame, the still casters' map only when its square moves or what stands still changes.
constexpr int kMovingShadowSize = 1024;
constexpr int kMaxPools = 12;
constexpr const char* kSignFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One vertex shader for the shadow and the colour pass. vLocal is the position in the shape's own
// metres (the pattern's frame); vShadow the position in the shadow map, pushed a little along the
// normal so lit faces do not shadow themselves.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aSize;
layout(location = 4) in float aSurface;
layout(location = 5) in vec3 aUnit;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
uniform mat4 uLightVP;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vLocal;
out vec4 vShadow;
out vec4 vColor;
out vec3 vSize;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vNormal = uNormal * aNormal;
    vWorld = world.xyz;
    vLocal = aUnit * aSize;
    vColor = aColor;
    vSize = aSize;
    vShadow = uLightVP * vec4(world.xyz + normalize(vNormal) * 0.04, 1.0);
    gl_Position = uViewProj * world;
}
)";

constexpr const char* kDepthFragmentShader = R"(#version 330 core
void main() {}
)";

// Lambert from the sun (shadowed, one filtered tap) plus a hemisphere ambient, the room lights' pools on
// what lies below them (read from the pool map: the light they throw over the ground plan, rgb from the
// rooms' lights, alpha the objective's pool in its pulsing colour), then haze with distance. A lit upward
// face shows its colour as authored. Two- sided: a normal that faces away from the eye is turned round, so
// planes and inside faces never go black.
constexpr const char* kFragmentShader = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec3 vLocal;
in vec4 vShadow;
in vec4 vColor;
in vec3 vSize;
uniform vec3 uLight;
uniform vec3 uEye;
uniform sampler2DShadow uShadowMap;
uniform sampler2DShadow uMovingShadow;
uniform int uShadowOn;
uniform sampler2D uPoolMap;
uniform vec4 uPoolRect;
uniform vec3 uMarkLight;
uniform vec3 uHaze;
uniform vec2 uFog;
uniform vec4 uCut;
out vec4 fragColor;

float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

vec3 surface(vec3 c, vec3 n) {
#if SURFACE == 1
    if (n.y > 0.5) {  // tiles, 0.6 m, in two shades, with grout
        vec2 p = vWorld.xz / 0.6;
        vec2 f = fract(p), id = floor(p);
        float shade = mod(id.x + id.y, 2.0) < 1.0 ? 1.04 : 0.94;
        vec3 tile = c * shade * (0.96 + 0.08 * hash(id));
        float g = max(step(f.x, 0.035), step(f.y, 0.035));
        return mix(tile, c * 0.62, g);
    }
#elif SURFACE == 2
    if (n.y > 0.5) {  // floor boards along x, 0.2 m wide, joints staggered
        float row = floor(vWorld.z / 0.2);
        float along = vWorld.x / 1.8 + hash(vec2(row, 3.0));
        float joint = max(step(fract(vWorld.z / 0.2), 0.05), step(fract(along), 0.012));
        float grain = noise(vec2(vWorld.x * 3.0, vWorld.z * 40.0));
        vec3 board = c * (0.88 + 0.16 * hash(vec2(row, floor(along)))) * (0.92 + 0.12 * grain);
        return mix(board, c * 0.55, joint);
    }
#elif SURFACE == 3
    {  // wood grain along the longest side
        vec2 q = vSize.x >= vSize.z ? vLocal.xz : vLocal.zx;
        float grain = noise(vec2(q.x * 2.5, (q.y + vLocal.y) * 30.0));
        return c * (0.88 + 0.16 * grain);
    }
#elif SURFACE == 4
    {  // paint, with a skirting board at the foot and a thin rail
        float h = vLocal.y + vSize.y * 0.5;
        if (h < 0.13) return vec3(0.42, 0.32, 0.24) * (h < 0.015 ? 0.7 : 1.0);
        if (h < 0.15) return vec3(0.32, 0.25, 0.19);
        return c;
    }
#elif SURFACE == 5 || SURFACE == 8
    {  // grass in broad patches
        float broad = noise(vWorld.xz * (SURFACE == 8 ? 0.08 : 0.35));
        return c * (0.93 + 0.14 * broad);
    }
#elif SURFACE == 6
    {  // carpet: fine weave and a darker border
        vec2 halfSize = vSize.xz * 0.5;
        vec2 q = abs(vLocal.xz);
        float border = (q.x > halfSize.x - 0.12 || q.y > halfSize.y - 0.12) ? 0.7 : 1.0;
        float weave = 0.94 + 0.08 * hash(floor(vWorld.xz * 40.0));
        return c * border * weave;
    }
#endif
    return c;
}

float sunShadow() {
    // One hardware-filtered tap in each map (the still and the moving casters', same square): the sampler
    // compares the four nearest texels and blends them.
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    vec3 at = vec3(p.xy, p.z - 0.0008);
    return min(texture(uShadowMap, at), texture(uMovingShadow, at));
}

void main() {
#ifdef CUT
    if (uCut.w > 0.0) {
        // Cut away what stands between the eye and the player, with a dithered rim.
        vec3 toTarget = uCut.xyz - uEye;
        float len = length(toTarget);
        vec3 dir = toTarget / len;
        float t = dot(vWorld - uEye, dir);
        if (t > 0.0 && t < len - 0.5) {
            float r = length(vWorld - uEye - dir * t);
            if (r < uCut.w * (0.95 + 0.05 * hash(gl_FragCoord.xy))) discard;
        }
    }
#endif
#if SURFACE == 7
    fragColor = vColor;
#else
    vec3 n = normalize(vNormal);
    if (dot(n, uEye - vWorld) < 0.0) n = -n;
    vec3 c = surface(vColor.rgb, n);
    float sun = max(dot(n, -uLight), 0.0);
    float shade = (uShadowOn == 1 && sun > 0.0) ? sunShadow() : 1.0;
    float sky = 0.5 + 0.5 * n.y;
    vec3 lit = c * (0.30 + 0.20 * sky + 0.60 * sun * shade);
    vec4 pool = texture(uPoolMap, (vWorld.xz - uPoolRect.xy) * uPoolRect.zw);
    float below = clamp(1.0 - vWorld.y / 2.8, 0.1, 1.0);
    lit += c * (pool.rgb + uMarkLight * pool.a) * below * (0.35 + 0.65 * max(n.y, 0.0));
    float fog = smoothstep(uFog.x, uFog.y, length(vWorld - uEye));
    fragColor = vec4(mix(min(lit, vec3(1.0)), uHaze, fog), vColor.a);
#endif
}
)";

// The sky: a gradient from the horizon up, and below the horizon the haze the land fades into.
constexpr const char* kSkyVertexShader = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragmentShader = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uHaze;
out vec4 fragColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, pow(clamp(dir.y, 0.0, 1.0), 0.6)) : uHaze;
    fragColor = vec4(c, 1.0);
}
)";

// Sign lettering: baked glyphs, in world space on the sign's face.
constexpr const char* kTextVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
uniform mat4 uViewProj;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kTextFragmentShader = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uAtlas;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    float a = texture(uAtlas, vUv).r;
    if (a < 0.02) discard;
    fragColor = vec4(uColor.rgb, uColor.a * a);
}
)";

struct Vertex {
    glm::vec3 pos, normal;
};

void addQuad(std::vector<Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 c, glm::vec3 u, glm::vec3 w,
             glm::vec3 n) {
    // Wound counter-clockwise round the outward normal (as every closed mesh here), so back faces can
    // be culled.
    if (glm::dot(glm::cross(u, w), n) < 0.0f) std::swap(u, w);
    auto base = static_cast<uint32_t>(v.size());
    v.push_back({c - u - w, n});
    v.push_back({c + u - w, n});
    v.push_back({c + u + w, n});
    v.push_back({c - u + w, n});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A latitude/longitude patch of the unit-diameter sphere between two polar angles (radians from +y).
void addSphereBand(std::vector<Vertex>& v, std::vector<uint32_t>& idx, float theta0, float theta1, int rings,
                   int segments) {
    auto base = static_cast<uint32_t>(v.size());
    for (int r = 0; r <= rings; ++r) {
        float th = theta0 + (theta1 - theta0) * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            float ph = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            glm::vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
            v.push_back({n * 0.5f, n});
        }
    }
    auto row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = base + static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s), b = a + row;
            idx.insert(idx.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
}

// Unit cylinder: diameter 1, height 1, centred, with caps.
void addCylinder(std::vector<Vertex>& v, std::vector<uint32_t>& idx, int segments) {
    auto base = static_cast<uint32_t>(v.size());
    auto count = static_cast<uint32_t>(segments);
    for (int s = 0; s <= segments; ++s) {
        float ph = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        glm::vec3 n(std::cos(ph), 0.0f, std::sin(ph));
        v.push_back({n * 0.5f + glm::vec3(0, -0.5f, 0), n});
        v.push_back({n * 0.5f + glm::vec3(0, 0.5f, 0), n});
    }
    for (uint32_t s = 0; s < count; ++s) {
        uint32_t a = base + s * 2;
        idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    for (float y : {-0.5f, 0.5f}) {
        auto centre = static_cast<uint32_t>(v.size());
        v.push_back({glm::vec3(0, y, 0), glm::vec3(0, y * 2.0f, 0)});
        for (int s = 0; s <= segments; ++s) {
            float ph = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            v.push_back({glm::vec3(std::cos(ph) * 0.5f, y, std::sin(ph) * 0.5f), glm::vec3(0, y * 2.0f, 0)});
        }
        for (uint32_t s = 0; s < count; ++s)
            if (y > 0.0f)
                idx.insert(idx.end(), {centre, centre + 2 + s, centre + 1 + s});
            else
                idx.insert(idx.end(), {centre, centre + 1 + s, centre + 2 + s});
    }
}

}  // namespace

// A shape's mesh. Its own position also feeds the unit-shape attribute (the pattern's frame); colour,
// size and surface are constant attributes set per draw. The vertices are kept to bake static batches.
struct SceneRenderer::Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    Mesh(const std::vector<Vertex>& v, const std::vector<uint32_t>& idx, bool keep = true) {
        if (keep) vertices = v, indices = idx;
        uploadIndexedMesh(vao, vbo, ebo, v.data(), v.size() * sizeof(Vertex), idx.data(), idx.size());
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glBindVertexArray(0);
        count = static_cast<int>(idx.size());
    }
    ~Mesh() {
        glDeleteBuffers(1, &ebo);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
    }
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
};

struct SceneRenderer::TerrainMesh {
    uint64_t signature = 0;
    std::unique_ptr<Mesh> mesh;
};

// ---- views ----

std::optional<Vector2> ViewMatrices::toScreen(const Vector3& world, int width, int height) const {
    glm::vec4 clip = viewProjection() * glm::vec4(world, 1.0f);
    if (clip.w <= 1e-6f) return std::nullopt;
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    if (ndc.z < -1.0f || ndc.z > 1.0f) return std::nullopt;
    return Vector2((ndc.x * 0.5f + 0.5f) * static_cast<float>(width),
                   (ndc.y * 0.5f + 0.5f) * static_cast<float>(height));
}

ViewMatrices matricesFor(const ViewPose& pose, float aspect) {
    if (!(aspect > 0.0f)) aspect = 16.0f / 9.0f;
    float fov = std::clamp(pose.fieldOfView, 1.0f, 179.0f);
    float nearClip = pose.nearClip > 0.0f ? pose.nearClip : 0.01f;
    float farClip = pose.farClip > nearClip ? pose.farClip : nearClip + 1.0f;
    // World to the camera's own frame, then flip z: the engine's camera looks down +z in a left-handed
    // frame, OpenGL's eye looks down -z in a right-handed one.
    glm::mat4 camToWorld = glm::translate(glm::mat4(1.0f), pose.position) * glm::mat4_cast(pose.rotation);
    ViewMatrices m;
    m.view = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(camToWorld);
    m.projection = glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
    return m;
}

ViewPose poseOf(const Camera& camera) {
    ViewPose p;
    p.position = camera.transform().position();
    p.rotation = camera.transform().rotation();
    p.fieldOfView = camera.fieldOfView;
    p.nearClip = camera.nearClipPlane;
    p.farClip = camera.farClipPlane;
    return p;
}

std::optional<Bounds> sceneBounds() {
    std::optional<Bounds> b;
    for (Renderer* r : FindObjectsOfType<Renderer>()) {
        if (!r->enabled() || r->gameObject().isAsset()) continue;
        Vector3 p = r->transform().TransformPoint(r->offset);
        if (!b) {
            b = Bounds{p, p};
        } else {
            b->min = glm::min(b->min, p);
            b->max = glm::max(b->max, p);
        }
    }
    return b;
}

ViewPose fallbackPose(float zoom) {
    zoom = std::clamp(std::isfinite(zoom) ? zoom : 1.0f, 0.2f, 5.0f);
    ViewPose p;
    Vector3 focus(0.0f);
    float distance = 10.0f;
    GameObject* player = GameObject::FindWithTag("Player");
    if (player && player->activeInHierarchy()) {
        focus = player->transform().position() + Vector3(0.0f, 1.0f, 1.5f);
    } else if (auto b = sceneBounds()) {
        focus = (b->min + b->max) * 0.5f;
        distance = std::max(10.0f, glm::length(b->max - b->min) * 0.9f);
    }
    distance *= zoom;
    // 35 degrees down from behind (south, -z) of the focus point.
    Vector3 dir = glm::normalize(Vector3(0.0f, -0.57f, 0.82f));
    p.position = focus - dir * distance;
    p.rotation = LookRotation(dir, Vec3::up);
    p.farClip = std::max(500.0f, distance * 4.0f);
    return p;
}

// ---- renderer ----

namespace {

SceneRenderer::Uniforms locate(unsigned program) {
    auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
    SceneRenderer::Uniforms u;
    u.model = at("uModel");
    u.viewProj = at("uViewProj");
    u.normal = at("uNormal");
    u.color = at("uColor");
    u.light = at("uLight");
    u.eye = at("uEye");
    u.surface = at("uSurface");
    u.size = at("uSize");
    u.lightVP = at("uLightVP");
    u.shadowMap = at("uShadowMap");
    u.movingShadow = at("uMovingShadow");
    u.shadowOn = at("uShadowOn");
    u.poolMap = at("uPoolMap");
    u.poolRect = at("uPoolRect");
    u.markLight = at("uMarkLight");
    u.haze = at("uHaze");
    u.fog = at("uFog");
    u.cut = at("uCut");
    return u;
}

uint64_t keyOf(const Object& o) {
    return (static_cast<uint64_t>(o.id().index) << 32) | o.id().generation;
}

// World-space axis-aligned box of a unit shape placed by `model`.
Box3 worldBox(const glm::mat4& model) {
    Box3 b{Vector3(std::numeric_limits<float>::max()), Vector3(std::numeric_limits<float>::lowest())};
    for (int i = 0; i < 8; ++i) {
        glm::vec3 p = glm::vec3(
            model * glm::vec4((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 1.0f));
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

bool axisAligned(const glm::mat4& m) {
    for (int c = 0; c < 3; ++c) {
        glm::vec3 axis = glm::normalize(glm::vec3(m[c]));
        float big = std::max({std::abs(axis.x), std::abs(axis.y), std::abs(axis.z)});
        if (big < 0.999f) return false;
    }
    return true;
}

bool isDescendantOf(const GameObject& o, const GameObject* ancestor) {
    if (!ancestor) return false;
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == ancestor) return true;
    return false;
}

}  // namespace

struct SceneRenderer::Item {
    const Mesh* mesh;
    glm::mat4 model;
    Vector3 size;
    Color color;
    int surface;
    bool castsShadow, cut, additive;
    bool underfoot = false;
};

// The shapes that do not move (walls, floors, furniture, doorways, signs), baked into one mesh in world
// space with their colour, size and surface per vertex: one draw instead of hundreds.
struct SceneRenderer::Batch {
    struct Vertex {
        glm::vec3 pos, normal;
        glm::vec4 color;
        glm::vec3 size;
        float surface;
        glm::vec3 unit;
    };
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
    int shapes = 0;
    void upload(const std::vector<Vertex>& v, const std::vector<uint32_t>& idx) {
        uploadIndexedMesh(vao, vbo, ebo, v.data(), v.size() * sizeof(Vertex), idx.data(), idx.size());
        auto attrib = [](int loc, int n, size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<void*>(offset));
        };
        attrib(0, 3, offsetof(Vertex, pos));
        attrib(1, 3, offsetof(Vertex, normal));
        attrib(2, 4, offsetof(Vertex, color));
        attrib(3, 3, offsetof(Vertex, size));
        attrib(4, 1, offsetof(Vertex, surface));
        attrib(5, 3, offsetof(Vertex, unit));
        glBindVertexArray(0);
        count = static_cast<int>(idx.size());
    }
    ~Batch() {
        if (ebo) glDeleteBuffers(1, &ebo);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
    }
};

// What the renderer made of the scene's layout: kept while the walls and room volumes stay as they are.
struct SceneRenderer::Dressing {
    uint64_t signature = 0;
    std::vector<Box3> walls, lintels;
    std::vector<Doorway> doors;
    std::vector<int> leafSide;  // per door: +1 or -1, the side of the normal its leaf opens to
    std::vector<Sign> signs;
    Color wallColor{0.8f, 0.78f, 0.7f, 1.0f};
    struct Cached {
        Look look;
        int back = -1;
        bool fixed = false;  // stands on a solid collider without a body: it does not move
        uint64_t place = 0;  // where it stood (and its colour) in the latest frame
        int still = 0;       // frames it has stood there
    };
    std::unordered_map<uint64_t, Cached> looks;
    // Scratch space reused every frame.
    std::vector<Box3> wallsNow, lintelsNow;
    std::vector<Part> parts;
    // Pools of light on the floor: centre x, z and half size x, z; the rooms' with a colour (rgb, a the
    // strength), the objective's in markLight.
    std::vector<glm::vec4> pools, poolColors, markPools;
    glm::vec3 markLight{0.0f};
    unsigned poolMap = 0;
    glm::vec4 poolRect{0.0f};
    uint64_t poolSignature = 0;
    // Sign lettering.
    bool fontTried = false;
    unsigned atlas = 0;
    stbtt_bakedchar glyphs[96] = {};
    unsigned textVao = 0, textVbo = 0;
    int textVertices = 0;
    ~Dressing() {
        if (atlas) glDeleteTextures(1, &atlas);
        if (poolMap) glDeleteTextures(1, &poolMap);
        if (textVbo) glDeleteBuffers(1, &textVbo);
        if (textVao) glDeleteVertexArrays(1, &textVao);
    }
};

SceneRenderer::SceneRenderer() {
    // Only walls are cut away round the player: the discard lives in a program of its own, so that
    // everything else keeps the early depth test.
    // Every surface's programs are compiled now, not in the middle of play (the plain one first: a driver
    // that cannot is found at once). One that fails is drawn plain.
    compileProgram(0, false);
    for (int surface = 0; surface < kSurfaces; ++surface)
        for (bool cut : {false, true}) {
            Program& p = programs_[surface][cut ? 1 : 0];
            if (p.id) continue;
            try {
                compileProgram(surface, cut);
            } catch (const std::exception& e) {
                log::Error("scene: surface {} drawn plain: {}", surface, e.what());
                p.failed = true;
            }
        }
    skyProgram_ = linkProgram(kSkyVertexShader, kSkyFragmentShader);
    uSkyInvVP_ = glGetUniformLocation(skyProgram_, "uInvViewProj");
    uSkyEye_ = glGetUniformLocation(skyProgram_, "uEye");
    uSkyTop_ = glGetUniformLocation(skyProgram_, "uTop");
    uSkyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
    uSkyHaze_ = glGetUniformLocation(skyProgram_, "uHaze");
    glGenVertexArrays(1, &skyVao_);

    dressing_ = std::make_unique<Dressing>();
    batches_.resize(3 * kSurfaces);

    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    // Unit cube centred on the origin.
    for (int axis = 0; axis < 3; ++axis)
        for (float sgn : {-1.0f, 1.0f}) {
            glm::vec3 n(0.0f), u(0.0f), w(0.0f);
            n[axis] = sgn;
            u[(axis + 1) % 3] = 0.5f;
            w[(axis + 2) % 3] = 0.5f;
            addQuad(v, idx, n * 0.5f, u, w, n);
        }
    box_ = std::make_unique<Mesh>(v, idx);
    v.clear(), idx.clear();
    addQuad(v, idx, glm::vec3(0.0f), glm::vec3(0.5f, 0, 0), glm::vec3(0, 0, 0.5f), glm::vec3(0, 1, 0));
    plane_ = std::make_unique<Mesh>(v, idx);
    v.clear(), idx.clear();
    addSphereBand(v, idx, 0.0f, Mathf::PI, 12, 20);
    sphere_ = std::make_unique<Mesh>(v, idx);
    v.clear(), idx.clear();
    addSphereBand(v, idx, 0.0f, Mathf::PI * 0.5f, 6, 20);
    hemisphere_ = std::make_unique<Mesh>(v, idx);
    v.clear(), idx.clear();
    addCylinder(v, idx, 20);
    cylinder_ = std::make_unique<Mesh>(v, idx);
    // Coarser round shapes for what is a few pixels across and for the shadow map (a head there is a few
    // texels): a software rasteriser sets up every triangle on the drawing thread.
    v.clear(), idx.clear();
    addSphereBand(v, idx, 0.0f, Mathf::PI, 6, 10);
    coarseSphere_ = std::make_unique<Mesh>(v, idx, false);
    v.clear(), idx.clear();
    addSphereBand(v, idx, 0.0f, Mathf::PI * 0.5f, 3, 10);
    coarseHemisphere_ = std::make_unique<Mesh>(v, idx, false);
    v.clear(), idx.clear();
    addCylinder(v, idx, 10);
    coarseCylinder_ = std::make_unique<Mesh>(v, idx, false);
}

SceneRenderer::~SceneRenderer() {
    terrains_.clear();
    batches_.clear();
    dressing_.reset();
    box_.reset(), plane_.reset(), sphere_.reset(), cylinder_.reset(), hemisphere_.reset();
    coarseSphere_.reset(), coarseHemisphere_.reset(), coarseCylinder_.reset();
    for (auto& row : programs_)
        for (Program& p : row)
            if (p.id) glDeleteProgram(p.id);
    for (unsigned p : {depthProgram_, skyProgram_, textProgram_})
        if (p) glDeleteProgram(p);
    for (unsigned& f : shadowFbo_)
        if (f) glDeleteFramebuffers(1, &f);
    for (unsigned& t : shadowTex_)
        if (t) glDeleteTextures(1, &t);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
}

void SceneRenderer::overlay(MeshShape shape, const glm::mat4& model, const Color& color) {
    const Mesh* mesh = box_.get();
    if (shape == MeshShape::Plane) mesh = plane_.get();
    if (shape == MeshShape::Sphere) mesh = sphere_.get();
    if (shape == MeshShape::Cylinder || shape == MeshShape::Capsule) mesh = cylinder_.get();
    overlays_.push_back(
        {mesh, model, Vector3(1.0f), color, static_cast<int>(Surface::Emissive), false, false, false});
}

bool SceneRenderer::nearSightLine(const glm::mat4& model) const {
    // The segment from the eye to the player's chest against the shape's box grown by the cut's radius
    // (slab test).
    Box3 b = worldBox(model);
    glm::vec3 lo = b.min - glm::vec3(cut_.w), hi = b.max + glm::vec3(cut_.w);
    glm::vec3 from = eye_, dir = glm::vec3(cut_) - eye_;
    float t0 = 0.0f, t1 = 1.0f;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(dir[a]) < 1e-6f) {
            if (from[a] < lo[a] || from[a] > hi[a]) return false;
            continue;
        }
        float ta = (lo[a] - from[a]) / dir[a], tb = (hi[a] - from[a]) / dir[a];
        t0 = std::max(t0, std::min(ta, tb));
        t1 = std::min(t1, std::max(ta, tb));
        if (t0 > t1) return false;
    }
    return true;
}

void SceneRenderer::submit(const Mesh& mesh, const glm::mat4& model, const Vector3& size, const Color& color,
                           int surface, bool castsShadow, bool cut) {
    if (collecting_) {
        staticItems_.push_back({&mesh, model, size, color, surface, castsShadow, cut, false, false});
        return;
    }
    // Only what actually stands across the line from the eye to the player is drawn with the cut.
    if (cut) cut = cut_.w > 0.0f && nearSightLine(model);
    bool underfoot =
        surface == static_cast<int>(Surface::Tiles) || surface == static_cast<int>(Surface::Planks) ||
        surface == static_cast<int>(Surface::Grass) || surface == static_cast<int>(Surface::Carpet);
    (color.a < 0.999f ? translucent_ : opaque_)
        .push_back({&mesh, model, size, color, surface, castsShadow, cut, false, underfoot});
}

void SceneRenderer::submitShape(MeshShape shape, const glm::mat4& base, const Vector3& s, const Color& c,
                                int surface, bool castsShadow, bool cut) {
    switch (shape) {
        case MeshShape::Box:
            submit(*box_, glm::scale(base, s), s, c, surface, castsShadow, cut);
            break;
        case MeshShape::Plane:
            submit(*plane_, glm::scale(base, s), s, c, surface, castsShadow, cut);
            break;
        case MeshShape::Sphere:
            submit(*sphere_, glm::scale(base, s), s, c, surface, castsShadow, cut);
            break;
        case MeshShape::Cylinder:
            submit(*cylinder_, glm::scale(base, s), s, c, surface, castsShadow, cut);
            break;
        case MeshShape::Capsule: {
            // Body cylinder plus two hemispherical caps whose height is the smaller radius.
            float radius = std::min(std::min(s.x, s.z) * 0.5f, s.y * 0.5f);
            float body = std::max(s.y - 2.0f * radius, 0.0f);
            Vector3 cap(s.x, 2.0f * radius, s.z);
            submit(*cylinder_, glm::scale(base, Vector3(s.x, body, s.z)), Vector3(s.x, body, s.z), c, surface,
                   castsShadow, cut);
            glm::mat4 top = glm::translate(base, Vector3(0, body * 0.5f, 0));
            submit(*hemisphere_, glm::scale(top, cap), cap, c, surface, castsShadow, cut);
            glm::mat4 bottom =
                glm::rotate(glm::translate(base, Vector3(0, -body * 0.5f, 0)), Mathf::PI, glm::vec3(1, 0, 0));
            submit(*hemisphere_, glm::scale(bottom, cap), cap, c, surface, castsShadow, cut);
            break;
        }
    }
}

void SceneRenderer::submitCharacter(const Renderer& r, const glm::mat4&, const Color& c) {
    // Characters are drawn as posed figures (render/Figure.h): every part goes through the common
    // submit path, so it is lit and casts a shadow like the rest. Parts carry their size in their
    // matrix; the size handed on is the matrix's own scale (what surface patterns are measured by).
    characterParts(r, c, figure_);
    for (size_t i = 0; i < figure_.count; ++i) {
        const FigurePart& part = figure_.part[i];
        Vector3 size(glm::length(glm::vec3(part.model[0])), glm::length(glm::vec3(part.model[1])),
                     glm::length(glm::vec3(part.model[2])));
        submit(shapeMesh(part.shape), part.model, size, part.color, static_cast<int>(Surface::Plain));
    }
}

namespace {

// The local side (0 +x, 1 -x, 2 +z, 3 -z) of a piece placed by `base` that points to world side `side`.
int localSide(const glm::mat4& base, int side) {
    glm::vec3 d = side == 0   ? glm::vec3(1, 0, 0)
                  : side == 1 ? glm::vec3(-1, 0, 0)
                  : side == 2 ? glm::vec3(0, 0, 1)
                              : glm::vec3(0, 0, -1);
    glm::vec3 l = glm::inverse(glm::mat3(base)) * d;
    if (std::abs(l.x) > std::abs(l.z)) return l.x > 0 ? 0 : 1;
    return l.z > 0 ? 2 : 3;
}

// A matrix whose x axis runs along `along`, y up and z along `facing`, at `at`.
glm::mat4 placed(const Vector3& at, const Vector3& along, const Vector3& facing) {
    // x is taken as up x facing (along or its opposite): never a mirror, so the winding holds.
    glm::mat4 m(1.0f);
    Vector3 x = glm::cross(Vector3(0, 1, 0), facing);
    m[0] = glm::vec4(glm::dot(x, along) < 0.0f ? x : x, 0.0f);
    m[1] = glm::vec4(0, 1, 0, 0);
    m[2] = glm::vec4(facing, 0.0f);
    m[3] = glm::vec4(at, 1.0f);
    return m;
}

}  // namespace

void SceneRenderer::submitRenderer(const Renderer& r, const Color& c, bool highlighted) {
    Dressing& d = *dressing_;
    glm::mat4 base = glm::translate(r.transform().localToWorldMatrix(), r.offset);
    auto [slot, fresh] = d.looks.try_emplace(keyOf(r));
    Dressing::Cached& cached = slot->second;
    if (fresh) {
        cached.look = lookOf(r.gameObject().name(), r.shape, r.size * r.transform().lossyScale(), r.color);
        cached.back = -2;
    }
    const Look& look = cached.look;
    if (look.roomLight) {
        // A room's light is the light it throws on the floor, not a shape between the eye and the room.
        if (d.pools.size() + d.markPools.size() >= kMaxPools) return;
        glm::vec3 at = glm::vec3(base[3]);
        Vector3 ws = r.size * r.transform().lossyScale();
        glm::vec2 half = r.shape == MeshShape::Box ? glm::vec2(ws.x, ws.z) * 0.62f : glm::vec2(1.4f);
        d.pools.emplace_back(at.x, at.z, half.x, half.y);
        d.poolColors.emplace_back(1.0f, 0.9f, 0.72f, 0.34f);
        return;
    }
    if (r.shape == MeshShape::Capsule) {
        submitCharacter(r, base, c);
    } else if (look.furniture != Furniture::None) {
        if (cached.back == -2) {
            Box3 box = worldBox(glm::scale(base, r.size));
            int side = nearestWallSide(box, d.walls);
            cached.back = side < 0 ? -1 : localSide(base, side);
        }
        d.parts.clear();
        furnitureParts(look.furniture, r.size, c, cached.back, d.parts);
        for (const Part& p : d.parts)
            submitShape(p.shape, base * p.local, p.size, {p.color.r, p.color.g, p.color.b, c.a},
                        static_cast<int>(p.surface));
    } else {
        // Floors, lawns and rugs lie at the bottom of everything: they take shadows but cast none.
        bool underfoot = look.surface == Surface::Tiles || look.surface == Surface::Planks ||
                         look.surface == Surface::Grass || look.surface == Surface::Carpet;
        submitShape(r.shape, base, r.size, c, static_cast<int>(look.surface), !underfoot, look.wall);
    }
    if (highlighted) {
        // The objective's mark: a pulsing golden shell round the shape, a faint beam above it and a
        // pool of golden light on the floor under it.
        float pulse = 0.5f + 0.5f * std::sin(clock_ * 4.0f);
        Vector3 scale = glm::max(r.transform().lossyScale(), Vector3(1e-3f));
        Vector3 grow = Vector3(0.16f) / scale;
        const Mesh* mesh = r.shape == MeshShape::Box        ? box_.get()
                           : r.shape == MeshShape::Cylinder ? cylinder_.get()
                           : r.shape == MeshShape::Plane    ? box_.get()
                                                            : sphere_.get();
        Color shell{1.0f, 0.8f, 0.25f, 0.3f + 0.25f * pulse};
        translucent_.push_back({mesh, glm::scale(base, r.size + grow), r.size, shell,
                                static_cast<int>(Surface::Emissive), false, false, true});
        glm::vec3 at = glm::vec3(base[3]);
        glm::mat4 beam = glm::scale(glm::translate(glm::mat4(1.0f), at + glm::vec3(0, 1.6f, 0)),
                                    Vector3(0.22f, 3.0f, 0.22f));
        translucent_.push_back({cylinder_.get(),
                                beam,
                                Vector3(1.0f),
                                {1.0f, 0.85f, 0.35f, 0.12f + 0.08f * pulse},
                                static_cast<int>(Surface::Emissive),
                                false,
                                false,
                                true});
        if (d.pools.size() + d.markPools.size() < kMaxPools) {
            d.markPools.emplace_back(at.x, at.z, 0.3f, 0.3f);
            d.markLight = glm::vec3(1.0f, 0.75f, 0.25f) * (0.7f + 0.5f * pulse);
        }
    }
}

void SceneRenderer::submitDoorways() {
    Dressing& d = *dressing_;
    const Color frame{0.93f, 0.92f, 0.88f, 1.0f}, leaf{0.58f, 0.4f, 0.25f, 1.0f},
        metal{0.7f, 0.7f, 0.72f, 1.0f};
    const int plain = static_cast<int>(Surface::Plain), wood = static_cast<int>(Surface::Wood);
    for (size_t i = 0; i < d.doors.size(); ++i) {
        const Doorway& door = d.doors[i];
        glm::mat4 m = placed(door.centre, door.along, door.normal);
        float depth = door.thickness + 0.05f, jamb = 0.08f;
        for (float side : {-1.0f, 1.0f})
            submitShape(
                MeshShape::Box,
                glm::translate(m, Vector3(side * (door.width * 0.5f - jamb * 0.5f), door.height * 0.5f, 0)),
                Vector3(jamb, door.height, depth), frame, plain, true, true);
        submitShape(MeshShape::Box, glm::translate(m, Vector3(0, door.height - 0.04f, 0)),
                    Vector3(door.width, 0.08f, depth), frame, plain, true, true);
        if (!door.lintel && door.wallHeight > door.height + 0.01f) {
            float h = door.wallHeight - door.height;
            submitShape(MeshShape::Box, glm::translate(m, Vector3(0, door.height + h * 0.5f, 0)),
                        Vector3(door.width, h, door.thickness), d.wallColor, static_cast<int>(Surface::Plain),
                        true, true);
        }
        // The leaf stands open against the room's side of the wall, hinged on the first jamb.
        float s = static_cast<float>(d.leafSide[i]);
        float leafW = door.width - 2 * jamb - 0.02f, leafH = door.height - 0.1f;
        Vector3 hinge = door.centre - door.along * (door.width * 0.5f - jamb) +
                        door.normal * s * (door.thickness * 0.5f + 0.03f);
        float open = glm::radians(100.0f);
        Vector3 dir = door.along * std::cos(open) + door.normal * s * std::sin(open);
        Vector3 facing = glm::cross(dir, Vector3(0, 1, 0));
        glm::mat4 lm =
            placed(hinge + dir * (leafW * 0.5f) + Vector3(0, leafH * 0.5f + 0.02f, 0), dir, facing);
        submitShape(MeshShape::Box, lm, Vector3(leafW, leafH, 0.045f), leaf, wood);
        submitShape(MeshShape::Box, glm::translate(lm, Vector3(leafW * 0.5f - 0.1f, -0.05f, 0)),
                    Vector3(0.12f, 0.03f, 0.1f), metal, plain);
    }
    for (const Sign& sign : d.signs) {
        glm::mat4 m = placed(sign.position, sign.along, sign.facing);
        submitShape(MeshShape::Box, glm::translate(m, Vector3(0, 0, -0.035f)),
                    Vector3(sign.width + 0.06f, sign.height + 0.06f, 0.02f), {0.92f, 0.9f, 0.82f, 1.0f},
                    plain, true, true);
        submitShape(MeshShape::Box, glm::translate(m, Vector3(0, 0, -0.015f)),
                    Vector3(sign.width, sign.height, 0.03f), {0.12f, 0.22f, 0.44f, 1.0f}, plain, true, true);
    }
}

void SceneRenderer::updateDressing() {
    Dressing& d = *dressing_;
    // The doorways and signs follow the walls: rebuilt when the set of wall boxes changes.
    uint64_t sig = 1469598103934665603ull;
    auto mix = [&](float v) {
        sig = (sig ^ static_cast<uint64_t>(static_cast<int64_t>(v * 100.0f))) * 1099511628211ull;
    };
    for (const Box3& b : d.wallsNow) {
        mix(b.min.x), mix(b.min.y), mix(b.min.z), mix(b.max.x), mix(b.max.y), mix(b.max.z);
    }
    mix(static_cast<float>(d.lintelsNow.size()));
    if (sig == d.signature) return;
    d.signature = sig;
    d.walls = d.wallsNow;
    d.lintels = d.lintelsNow;
    d.doors = findDoorways(d.walls, d.lintels);
    std::vector<Room> rooms;
    for (BoxCollider* c : FindObjectsOfType<BoxCollider>()) {
        const std::string& name = c->gameObject().name();
        if (!c->isTrigger || name.size() <= 7 || name.compare(name.size() - 7, 7, "Trigger") != 0) continue;
        auto [lo, hi] = c->bounds();
        if (hi.y - lo.y < 2.0f || (hi.x - lo.x) * (hi.z - lo.z) < 3.0f) continue;
        Room room{roomTitle(name), {lo, hi}, false};
        std::string low = name;
        for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        room.passage = low.find("corridor") != std::string::npos || low.find("hall") != std::string::npos;
        rooms.push_back(std::move(room));
    }
    d.signs = signsFor(d.doors, rooms);
    d.leafSide.clear();
    for (const Doorway& door : d.doors) {
        // Open into the side that is a room rather than a passage.
        int side = 1;
        for (const Room& r : rooms) {
            Vector3 p = door.centre + door.normal * 0.9f;
            bool inside = p.x > r.box.min.x && p.x < r.box.max.x && p.z > r.box.min.z && p.z < r.box.max.z;
            if (inside && r.passage) side = -1;
        }
        d.leafSide.push_back(side);
    }
    for (auto& [key, cached] : d.looks) cached.back = -2;
    drawnSigns_.clear();
    for (const Sign& s : d.signs) drawnSigns_.push_back({s.text, s.position, s.facing});
    buildSignText();
}
const SceneRenderer::Mesh& SceneRenderer::shapeMesh(PartShape shape) const {
    switch (shape) {
        case PartShape::Sphere:
            return *sphere_;
        case PartShape::Cylinder:
            return *cylinder_;
        case PartShape::Box:
            break;
    }
    return *box_;
}

void SceneRenderer::characterParts(const Renderer& r, const Color& color, FigureParts& out) {
    FigureInfo info = readFigure(r, &strideClock_);
    poseFigure(info.kind, info.pose, color, out);
    glm::mat4 base = figureBase(r);
    for (size_t i = 0; i < out.count; ++i) out.part[i].model = base * out.part[i].model;
}

const SceneRenderer::Mesh& SceneRenderer::terrainMesh(const Terrain& t, uint64_t key) {
    // The mesh is rebuilt only when the grid changes (a cheap checksum over the samples).
    uint64_t sig = static_cast<uint64_t>(t.resolution) * 1000003u + t.heights.size();
    for (float h : t.heights) sig = sig * 31u + static_cast<uint64_t>(h * 65536.0f);
    sig ^= static_cast<uint64_t>(t.size.x * 97.0f + t.size.y * 89.0f + t.size.z * 83.0f);
    auto& slot = terrains_[key];
    if (!slot) slot = std::make_unique<TerrainMesh>();
    if (slot->mesh && slot->signature == sig) return *slot->mesh;
    int n = t.resolution;
    bool grid = n >= 2 && t.heights.size() == static_cast<size_t>(n) * static_cast<size_t>(n);
    if (!grid) n = 2;
    auto height = [&](int ix, int iz) {
        return grid ? t.heights[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)] *
                          t.size.y
                    : 0.0f;
    };
    float dx = t.size.x / static_cast<float>(n - 1), dz = t.size.z / static_cast<float>(n - 1);
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    for (int iz = 0; iz < n; ++iz)
        for (int ix = 0; ix < n; ++ix) {
            float hl = height(std::max(ix - 1, 0), iz), hr = height(std::min(ix + 1, n - 1), iz);
            float hd = height(ix, std::max(iz - 1, 0)), hu = height(ix, std::min(iz + 1, n - 1));
            glm::vec3 normal = glm::normalize(glm::vec3((hl - hr) / (2 * dx), 1.0f, (hd - hu) / (2 * dz)));
            v.push_back({glm::vec3(dx * static_cast<float>(ix), height(ix, iz), dz * static_cast<float>(iz)),
                         normal});
        }
    for (int iz = 0; iz + 1 < n; ++iz)
        for (int ix = 0; ix + 1 < n; ++ix) {
            auto a = static_cast<uint32_t>(iz * n + ix), b = a + 1, c = a + static_cast<uint32_t>(n),
                 d = c + 1;
            idx.insert(idx.end(), {a, d, b, a, c, d});
        }
    slot->mesh = std::make_unique<Mesh>(v, idx);
    slot->signature = sig;
    return *slot->mesh;
}

void SceneRenderer::updatePoolMap() {
    // The pools' light over the ground plan, baked into a small float texture that every lit fragment
    // reads once (a loop over the pools in the shader costs a software rasteriser more than the rest of
    // the lighting). Rebuilt when a pool moves or changes; the objective's pulse is a uniform.
    Dressing& d = *dressing_;
    constexpr float kReach = 1.8f;  // how far past its edge a pool's light fades out
    uint64_t sig = 1469598103934665603ull + d.pools.size() * 131u + d.markPools.size();
    auto mix = [&](const glm::vec4& v) {
        for (int k = 0; k < 4; ++k)
            sig = (sig ^ static_cast<uint64_t>(static_cast<int64_t>(v[k] * 1000.0f))) * 1099511628211ull;
    };
    for (const auto* list : {&d.pools, &d.poolColors, &d.markPools})
        for (const glm::vec4& v : *list) mix(v);
    if (d.poolMap && sig == d.poolSignature) return;
    d.poolSignature = sig;
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const auto* list : {&d.pools, &d.markPools})
        for (const glm::vec4& p : *list) {
            lo = glm::min(lo, glm::vec2(p.x - p.z, p.y - p.w) - kReach);
            hi = glm::max(hi, glm::vec2(p.x + p.z, p.y + p.w) + kReach);
        }
    int w = 1, h = 1;
    float texel = 1.0f;
    std::vector<glm::vec4> light(1, glm::vec4(0.0f));
    if (lo.x < hi.x) {
        // About 15 cm a texel (the fade spans 1.8 m, so the filtered map is as smooth as the sum), at
        // most 512 texels a side.
        texel = std::max(0.15f, std::max(hi.x - lo.x, hi.y - lo.y) / 510.0f);
        lo -= texel;
        w = static_cast<int>(std::ceil((hi.x - lo.x) / texel)) + 1;
        h = static_cast<int>(std::ceil((hi.y - lo.y) / texel)) + 1;
        light.assign(static_cast<size_t>(w) * static_cast<size_t>(h), glm::vec4(0.0f));
        auto add = [&](const glm::vec4& p, const glm::vec4& weight) {
            int x0 = std::max(0, static_cast<int>((p.x - p.z - kReach - lo.x) / texel) - 1);
            int x1 = std::min(w - 1, static_cast<int>((p.x + p.z + kReach - lo.x) / texel) + 1);
            int z0 = std::max(0, static_cast<int>((p.y - p.w - kReach - lo.y) / texel) - 1);
            int z1 = std::min(h - 1, static_cast<int>((p.y + p.w + kReach - lo.y) / texel) + 1);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    glm::vec2 at =
                        lo + (glm::vec2(static_cast<float>(x), static_cast<float>(z)) + 0.5f) * texel;
                    glm::vec2 q = glm::abs(at - glm::vec2(p.x, p.y)) - glm::vec2(p.z, p.w);
                    float outside = glm::length(glm::max(q, glm::vec2(0.0f)));
                    float t = std::clamp(outside / kReach, 0.0f, 1.0f);
                    float fade = 1.0f - t * t * (3.0f - 2.0f * t);
                    light[static_cast<size_t>(z) * static_cast<size_t>(w) + static_cast<size_t>(x)] +=
                        weight * fade;
                }
        };
        for (size_t i = 0; i < d.pools.size(); ++i)
            add(d.pools[i], glm::vec4(glm::vec3(d.poolColors[i]) * d.poolColors[i].w, 0.0f));
        for (const glm::vec4& p : d.markPools) add(p, glm::vec4(0, 0, 0, 1));
    }
    d.poolRect =
        glm::vec4(lo, 1.0f / (static_cast<float>(w) * texel), 1.0f / (static_cast<float>(h) * texel));
    if (!d.poolMap) {
        glGenTextures(1, &d.poolMap);
        glBindTexture(GL_TEXTURE_2D, d.poolMap);
        const float none[4] = {0, 0, 0, 0};
        setTextureSampling(GL_LINEAR, GL_CLAMP_TO_BORDER, none);
    }
    glBindTexture(GL_TEXTURE_2D, d.poolMap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, light.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool SceneRenderer::prepareShadows() {
    // Made the first time something casts a shadow (not at start-up: a menu without a scene needs none).
    if (shadowTried_) return shadowFbo_[0] != 0;
    shadowTried_ = true;
    try {
        depthProgram_ = linkProgram(kVertexShader, kDepthFragmentShader);
    } catch (const std::exception& e) {
        log::Error("scene: drawing without shadows: {}", e.what());
        return false;
    }
    uDepthModel_ = glGetUniformLocation(depthProgram_, "uModel");
    uDepthViewProj_ = glGetUniformLocation(depthProgram_, "uViewProj");
    // The sun's shadow maps (still and moving casters): depth compared in the sampler, bilinear, lit
    // outside their square.
    glGenTextures(2, shadowTex_);
    glGenFramebuffers(2, shadowFbo_);
    bool complete = true;
    for (int k = 0; k < 2; ++k) {
        int size = k == 0 ? kShadowSize : kMovingShadowSize;
        glBindTexture(GL_TEXTURE_2D, shadowTex_[k]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                     nullptr);
        const float border[4] = {1, 1, 1, 1};
        setTextureSampling(GL_LINEAR, GL_CLAMP_TO_BORDER, border);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[k]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_[k], 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (!complete) {
        log::Error("scene: no shadow map framebuffer; drawing without shadows");
        glDeleteFramebuffers(2, shadowFbo_);
        shadowFbo_[0] = shadowFbo_[1] = 0;
    }
    return shadowFbo_[0] != 0;
}

void SceneRenderer::buildSignText() {
    Dressing& d = *dressing_;
    d.textVertices = 0;
    if (d.signs.empty()) return;
    if (!d.fontTried) {
        d.fontTried = true;
        std::vector<unsigned char> font;
        if (FILE* f = std::fopen(kSignFont, "rb")) {
            unsigned char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) font.insert(font.end(), buf, buf + n);
            std::fclose(f);
        }
        std::vector<unsigned char> bitmap(512 * 512);
        if (font.empty() ||
            stbtt_BakeFontBitmap(font.data(), 0, 48.0f, bitmap.data(), 512, 512, 32, 96, d.glyphs) == 0) {
            log::Error("scene: no font for the room signs ({}); the signs stay blank", kSignFont);
        } else {
            glGenTextures(1, &d.atlas);
            glBindTexture(GL_TEXTURE_2D, d.atlas);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 512, 512, 0, GL_RED, GL_UNSIGNED_BYTE, bitmap.data());
            glGenerateMipmap(GL_TEXTURE_2D);
            setTextureSampling(GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
    if (!d.atlas) return;
    if (!textProgram_) {
        try {
            textProgram_ = linkProgram(kTextVertexShader, kTextFragmentShader);
        } catch (const std::exception& e) {
            log::Error("scene: the signs stay blank: {}", e.what());
            return;
        }
        uTextViewProj_ = glGetUniformLocation(textProgram_, "uViewProj");
        uTextColor_ = glGetUniformLocation(textProgram_, "uColor");
        uTextAtlas_ = glGetUniformLocation(textProgram_, "uAtlas");
    }
    struct TextVertex {
        glm::vec3 pos;
        glm::vec2 uv;
    };
    std::vector<TextVertex> verts;
    for (const Sign& s : d.signs) {
        float width = 0.0f;
        for (char ch : s.text)
            if (ch >= 32 && ch < 127) width += d.glyphs[ch - 32].xadvance;
        if (width <= 0.0f) continue;
        // Letters 60 % of the plate's height, narrower when the name is long.
        float scale = std::min(s.height * 0.6f / 35.0f, (s.width - 0.12f) / width);
        Vector3 right = glm::cross(Vector3(0, 1, 0), -s.facing);
        Vector3 origin = s.position + s.facing * 0.004f;
        float x = -width * 0.5f, y = 0.0f;
        for (char ch : s.text) {
            if (ch < 32 || ch >= 127) continue;
            stbtt_aligned_quad q;
            float px = x, py = y;
            stbtt_GetBakedQuad(d.glyphs, 512, 512, ch - 32, &px, &py, &q, 1);
            x = px;
            auto at = [&](float gx, float gy) {
                return origin + right * (gx * scale) + Vector3(0, (-gy - 17.0f) * scale, 0);
            };
            TextVertex a{at(q.x0, q.y0), {q.s0, q.t0}}, b{at(q.x1, q.y0), {q.s1, q.t0}},
                c{at(q.x1, q.y1), {q.s1, q.t1}}, e{at(q.x0, q.y1), {q.s0, q.t1}};
            verts.insert(verts.end(), {a, b, c, a, c, e});
        }
    }
    if (!d.textVao) {
        glGenVertexArrays(1, &d.textVao);
        glGenBuffers(1, &d.textVbo);
    }
    glBindVertexArray(d.textVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.textVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(TextVertex)), verts.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TextVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                          reinterpret_cast<void*>(offsetof(TextVertex, uv)));
    glBindVertexArray(0);
    d.textVertices = static_cast<int>(verts.size());
}

void SceneRenderer::bakeStatic() {
    std::vector<std::vector<Batch::Vertex>> v(batches_.size());
    std::vector<std::vector<uint32_t>> idx(batches_.size());
    for (auto& b : batches_) b.shapes = 0;
    for (const Item& i : staticItems_) {
        bool underfoot =
            i.surface == static_cast<int>(Surface::Tiles) || i.surface == static_cast<int>(Surface::Planks) ||
            i.surface == static_cast<int>(Surface::Grass) || i.surface == static_cast<int>(Surface::Carpet);
        auto slot = static_cast<size_t>((i.cut       ? 2
                                         : underfoot ? 1
                                                     : 0) *
                                            kSurfaces +
                                        std::clamp(i.surface, 0, kSurfaces - 1));
        glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(i.model)));
        if (!std::isfinite(normal[0][0])) continue;
        auto base = static_cast<uint32_t>(v[slot].size());
        for (const Vertex& mv : i.mesh->vertices) {
            glm::vec3 n = normal * mv.normal;
            float len = glm::length(n);
            v[slot].push_back({glm::vec3(i.model * glm::vec4(mv.pos, 1.0f)), len > 0 ? n / len : n,
                               glm::vec4(i.color.r, i.color.g, i.color.b, i.color.a), i.size,
                               static_cast<float>(i.surface), mv.pos});
        }
        for (uint32_t k : i.mesh->indices) idx[slot].push_back(base + k);
        ++batches_[slot].shapes;
    }
    ++bakes_;
    for (size_t k = 0; k < batches_.size(); ++k) batches_[k].upload(v[k], idx[k]);
    staticItems_.clear();
}

namespace {

// "walls paint", "still wood", "floors tiles": a baked batch as the pass statistics name it.
const char* batchName(int slot, int surface) {
    static const std::vector<std::string> names = [] {
        const char* slots[] = {"still", "floors", "walls"};
        const char* surfaces[] = {"plain", "tiles",  "planks",   "wood",  "paint",
                                  "grass", "carpet", "emissive", "ground"};
        std::vector<std::string> n;
        for (const char* a : slots)
            for (const char* b : surfaces) n.push_back(std::string(a) + " " + b);
        return n;
    }();
    return names[static_cast<size_t>(std::clamp(slot, 0, 2) * 9 + std::clamp(surface, 0, 8))].c_str();
}

}  // namespace

void SceneRenderer::drawBatch(int slot, bool shadowPass) {
    for (int surface = 0; surface < kSurfaces; ++surface) {
        const Batch& b = batches_[static_cast<size_t>(slot * kSurfaces + surface)];
        if (b.count == 0) continue;
        if (!shadowPass) passStats_.begin(batchName(slot, surface));
        glm::mat4 one(1.0f);
        glm::mat3 normal(1.0f);
        if (shadowPass) {
            glUniformMatrix4fv(uDepthModel_, 1, GL_FALSE, glm::value_ptr(one));
        } else {
            const Uniforms& u = use(surface, slot == 2 && cut_.w > 0.0f).u;
            glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(one));
            glUniformMatrix3fv(u.normal, 1, GL_FALSE, glm::value_ptr(normal));
            drawn_ += b.shapes;
        }
        glBindVertexArray(b.vao);
        glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT, nullptr);
    }
}

namespace {

// Whether the unit shape placed by `model` lies wholly outside the clip volume of `clip` (all its corners
// beyond one of the six planes).
bool outsideClip(const glm::mat4& clip, const glm::mat4& model) {
    glm::mat4 m = clip * model;
    unsigned all = 0x3f;
    for (int k = 0; k < 8 && all; ++k) {
        glm::vec4 p =
            m * glm::vec4((k & 1) ? 0.5f : -0.5f, (k & 2) ? 0.5f : -0.5f, (k & 4) ? 0.5f : -0.5f, 1.0f);
        unsigned out = (p.x < -p.w ? 1u : 0u) | (p.x > p.w ? 2u : 0u) | (p.y < -p.w ? 4u : 0u) |
                       (p.y > p.w ? 8u : 0u) | (p.z < -p.w ? 16u : 0u) | (p.z > p.w ? 32u : 0u);
        all &= out;
    }
    return all != 0;
}

}  // namespace

const SceneRenderer::Mesh* SceneRenderer::coarse(const Mesh* mesh) const {
    if (mesh == sphere_.get()) return coarseSphere_.get();
    if (mesh == hemisphere_.get()) return coarseHemisphere_.get();
    if (mesh == cylinder_.get()) return coarseCylinder_.get();
    return mesh;
}

bool SceneRenderer::unitShape(const Mesh* mesh) const {
    for (const auto* m : {&box_, &plane_, &sphere_, &hemisphere_, &cylinder_, &coarseSphere_,
                          &coarseHemisphere_, &coarseCylinder_})
        if (mesh == m->get()) return true;
    return false;
}

void SceneRenderer::drawItems(const Item* items, size_t count, bool shadowPass) {
    // What lies outside the view (or the shadow map's box) is not drawn: the driver would transform and
    // clip it on this thread for nothing.
    const glm::mat4& clip = shadowPass ? shadowVP_ : frame_.viewProj;
    for (const Item* it = items; it != items + count; ++it) {
        const Item& i = *it;
        if (shadowPass && !i.castsShadow) continue;
        if (unitShape(i.mesh) && outsideClip(clip, i.model)) continue;
        const Mesh* mesh = i.mesh;
        if (shadowPass) {
            mesh = coarse(mesh);
        } else if (coarse(mesh) != mesh) {
            // Round shapes seen a few pixels across: the coarse mesh looks the same there.
            glm::vec3 centre(i.model[3]);
            float radius = 0.5f * std::sqrt(glm::dot(glm::vec3(i.model[0]), glm::vec3(i.model[0])) +
                                            glm::dot(glm::vec3(i.model[1]), glm::vec3(i.model[1])) +
                                            glm::dot(glm::vec3(i.model[2]), glm::vec3(i.model[2])));
            float distance = glm::length(centre - frame_.eye);
            if (distance > radius && 2.0f * radius / distance * frame_.pixelsPerUnit < 24.0f)
                mesh = coarse(mesh);
        }
        if (shadowPass) {
            glUniformMatrix4fv(uDepthModel_, 1, GL_FALSE, glm::value_ptr(i.model));
        } else {
            glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(i.model)));
            // A zero scale makes the inverse useless; such a shape is invisible anyway.
            if (!std::isfinite(normal[0][0])) continue;
            const Uniforms& u = use(i.surface, i.cut && cut_.w > 0.0f).u;
            glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(i.model));
            glUniformMatrix3fv(u.normal, 1, GL_FALSE, glm::value_ptr(normal));
            glVertexAttrib4f(2, i.color.r, i.color.g, i.color.b, i.color.a);
            glVertexAttrib3f(3, i.size.x, i.size.y, i.size.z);
            glVertexAttrib1f(4, static_cast<float>(i.surface));
            if (i.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            ++drawn_;
        }
        glBindVertexArray(mesh->vao);
        glDrawElements(GL_TRIANGLES, mesh->count, GL_UNSIGNED_INT, nullptr);
        if (!shadowPass && i.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void SceneRenderer::compileProgram(int surface, bool cut) {
    Program& p = programs_[surface][cut ? 1 : 0];
    std::string source = "#version 330 core\n#define SURFACE " + std::to_string(surface) + "\n" +
                         (cut ? "#define CUT 1\n" : "") + kFragmentShader;
    p.id = linkProgram(kVertexShader, source.c_str());
    p.u = locate(p.id);
}

SceneRenderer::Program& SceneRenderer::use(int surface, bool cut) {
    // Each surface has a program of its own: a software rasteriser runs every branch of a shader that
    // chose its pattern at run time.
    surface = std::clamp(surface, 0, kSurfaces - 1);
    Program* p = &programs_[surface][cut ? 1 : 0];
    if (!p->id) p = &programs_[0][0];
    if (current_ != p->id) {
        glUseProgram(p->id);
        current_ = p->id;
    }
    if (p->frame != frameNo_) {
        p->frame = frameNo_;
        const Uniforms& u = p->u;
        const Dressing& d = *dressing_;
        glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(frame_.viewProj));
        glUniformMatrix4fv(u.lightVP, 1, GL_FALSE, glm::value_ptr(frame_.shadowTex));
        glUniform3f(u.light, frame_.sun.x, frame_.sun.y, frame_.sun.z);
        glUniform3f(u.eye, frame_.eye.x, frame_.eye.y, frame_.eye.z);
        glUniform1i(u.shadowMap, 1);
        glUniform1i(u.movingShadow, 3);
        glUniform1i(u.shadowOn, shadowsDrawn_ ? 1 : 0);
        glUniform1i(u.poolMap, 2);
        glUniform4fv(u.poolRect, 1, glm::value_ptr(d.poolRect));
        glUniform3fv(u.markLight, 1, glm::value_ptr(d.markLight));
        glUniform3f(u.haze, hazeColor.r, hazeColor.g, hazeColor.b);
        glUniform2f(u.fog, frame_.fog.x, frame_.fog.y);
        glUniform4f(u.cut, cut_.x, cut_.y, cut_.z, cut_.w);
    }
    return *p;
}

glm::mat4 SceneRenderer::sunMatrix(const ViewMatrices& view) const {
    // The shadow map covers a square round the ground point the eye looks at, sized by how far that
    // point is (in 8 m steps, so the square does not breathe), and moves in whole texels so that edges
    // stay put while the eye moves.
    glm::mat4 invView = glm::inverse(view.view);
    glm::vec3 eye(invView[3]), forward = -glm::normalize(glm::vec3(invView[2]));
    glm::vec3 focus = eye + forward * 25.0f;
    if (forward.y < -0.05f) focus = eye + forward * std::min(-eye.y / forward.y, 60.0f);
    float half = std::clamp(glm::length(focus - eye) * 1.1f + 8.0f, 20.0f, 72.0f);
    half = std::ceil(half / 8.0f) * 8.0f;
    glm::vec3 l = glm::normalize(sunDirection);
    glm::vec3 up = std::abs(l.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 lightView = glm::lookAt(focus - l * 150.0f, focus, up);
    glm::mat4 proj = glm::ortho(-half, half, -half, half, 1.0f, 320.0f);
    glm::vec4 o = proj * lightView * glm::vec4(0, 0, 0, 1);
    float k = static_cast<float>(kShadowSize) * 0.5f;
    proj[3][0] += (std::round(o.x * k) - o.x * k) / k;
    proj[3][1] += (std::round(o.y * k) - o.y * k) / k;
    return proj * lightView;
}

void SceneRenderer::draw(const ViewMatrices& view, int width, int height, const ColorOverride& override) {
    drawn_ = 0;
    Dressing& d = *dressing_;
    clock_ = static_cast<float>(Engine::current().time().time);
    opaque_.clear();
    translucent_.clear();
    d.pools.clear();
    d.poolColors.clear();
    d.markPools.clear();
    glm::mat4 invView = glm::inverse(view.view);
    glm::vec3 eye(invView[3]);
    float far = view.projection[3][2] / (view.projection[2][2] + 1.0f);
    if (!(far > 1.0f) || !std::isfinite(far)) far = 500.0f;

    // What the scene holds: looks, walls (for doorways), then every shape.
    std::vector<Renderer*> renderers = FindObjectsOfType<Renderer>();
    if (d.looks.size() > 50000) d.looks.clear();
    d.wallsNow.clear();
    d.lintelsNow.clear();
    for (Renderer* r : renderers) {
        if (!r->enabled() || r->gameObject().isAsset() || r->shape != MeshShape::Box) continue;
        glm::mat4 m = glm::scale(glm::translate(r->transform().localToWorldMatrix(), r->offset), r->size);
        if (!axisAligned(m)) continue;
        Box3 b = worldBox(m);
        Vector3 e = b.extent();
        auto [slot, fresh] = d.looks.try_emplace(keyOf(*r));
        if (fresh) {
            slot->second.look = lookOf(r->gameObject().name(), r->shape, e, r->color);
            slot->second.back = -2;
        }
        if (slot->second.look.wall && e.y >= 2.0f) {
            d.wallsNow.push_back(b);
            d.wallColor = r->color;
        } else if (b.min.y > 1.5f && std::min(e.x, e.z) <= 0.4f && e.y < 1.5f && std::max(e.x, e.z) <= 3.0f) {
            d.lintelsNow.push_back(b);
        }
    }
    updateDressing();

    // Walls in front of the player are cut open round the line from the eye.
    cut_ = glm::vec4(0.0f);
    if (GameObject* player = GameObject::FindWithTag("Player"); player && player->activeInHierarchy())
        cut_ = glm::vec4(player->transform().position() + Vector3(0, 0.9f, 0), 1.0f);
    eye_ = eye;

    const GameObject* target = highlight_ ? highlight_() : nullptr;
    if (target && !target->activeInHierarchy()) target = nullptr;
    // What does not move is baked once (again when it changes); the rest is submitted every frame.
    uint64_t sig = d.signature * 31u + 7u;
    auto mix = [&](uint64_t v) { sig = (sig ^ v) * 1099511628211ull; };
    staticRenderers_.clear();
    for (Renderer* r : renderers) {
        if (!r->enabled() || r->gameObject().isAsset()) continue;
        Color c = r->color;
        if (override)
            if (auto o = override(*r)) c = *o;
        if (!(c.a > 0.0f) || drawnByFigure(*r)) continue;
        bool highlighted = isDescendantOf(r->gameObject(), target);
        auto [slot, fresh] = d.looks.try_emplace(keyOf(*r));
        if (fresh) {
            slot->second.look =
                lookOf(r->gameObject().name(), r->shape, r->size * r->transform().lossyScale(), r->color);
            slot->second.back = -2;
        }
        if (fresh || slot->second.back == -2) {
            const Collider* col = r->gameObject().GetComponent<Collider>();
            slot->second.fixed = col && !col->isTrigger && !col->attachedRigidbody();
        }
        // Something that moved lately is drawn as it is, and baked once it has stood still for ten frames:
        // a moving prop never makes the bake run every frame.
        glm::mat4 m = r->transform().localToWorldMatrix();
        uint64_t place = 1469598103934665603ull;
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 3; ++j)
                place = (place ^ static_cast<uint64_t>(static_cast<int64_t>(m[k][j] * 1000.0f))) *
                        1099511628211ull;
        place = (place ^ (static_cast<uint64_t>(c.r * 255) << 16 | static_cast<uint64_t>(c.g * 255) << 8 |
                          static_cast<uint64_t>(c.b * 255))) *
                1099511628211ull;
        if (place != slot->second.place) {
            // What is there in the renderer's first frame counts as still until it moves: the scene as
            // loaded is baked at once, not ten frames into play (something that appears later waits, so
            // a prop spawned in motion never costs a bake).
            slot->second.still = slot->second.place == 0 && frameNo_ == 0 ? 10 : 0;
            slot->second.place = place;
        } else if (slot->second.still < 10) {
            ++slot->second.still;
        }
        bool fixed = slot->second.fixed && slot->second.still >= 10 && !highlighted && c == r->color &&
                     c.a >= 0.999f && r->shape != MeshShape::Capsule && !slot->second.look.roomLight;
        if (!fixed) {
            submitRenderer(*r, c, highlighted);
            continue;
        }
        staticRenderers_.push_back(r);
        mix(keyOf(*r));
        mix(place);
    }
    if (sig != staticSignature_) {
        staticSignature_ = sig;
        collecting_ = true;
        for (Renderer* r : staticRenderers_) submitRenderer(*r, r->color, false);
        submitDoorways();
        collecting_ = false;
        bakeStatic();
    }
    float groundY = -0.03f;
    std::vector<uint64_t> terrainsSeen;
    for (Terrain* t : FindObjectsOfType<Terrain>()) {
        if (t->gameObject().isAsset()) continue;
        uint64_t key = keyOf(*t);
        terrainsSeen.push_back(key);
        glm::mat4 model = glm::translate(glm::mat4(1.0f), t->transform().position());
        groundY = std::min(groundY, t->transform().position().y - 0.05f);
        submit(terrainMesh(*t, key), model, Vector3(1.0f), Color{0.36f, 0.55f, 0.3f, 1.0f},
               static_cast<int>(Surface::Grass));
    }
    // Meshes of terrains that are gone (or hidden) are let go.
    std::erase_if(terrains_, [&](const auto& entry) {
        return std::find(terrainsSeen.begin(), terrainsSeen.end(), entry.first) == terrainsSeen.end();
    });
    // The land round everything, out to the far plane (the sky's haze continues it below the horizon).
    glm::mat4 land = glm::scale(glm::translate(glm::mat4(1.0f), Vector3(eye.x, groundY, eye.z)),
                                Vector3(far * 2.2f, 1.0f, far * 2.2f));
    land_.assign(
        1, Item{plane_.get(), land, Vector3(far * 2.2f, 1.0f, far * 2.2f), Color{0.4f, 0.54f, 0.32f, 1.0f},
                static_cast<int>(Surface::Ground), false, false, false});

    // The sun's shadow maps. What stands still is drawn into its map only when the map's square has
    // moved more than a few metres or changed size, or the still shapes were baked again; the moving
    // casters every other frame (and with the other map) into theirs. In between, the maps are sampled
    // with their own matrix, which still holds in the world (what moves casts a shadow one frame old).
    glm::mat4 sunVP = sunMatrix(view);
    bool casters = !opaque_.empty() || batches_[0].count > 0 || batches_[2].count > 0;
    shadowsDrawn_ = shadows && casters && prepareShadows();
    bool still = !shadowReady_ || sunVP[0][0] != shadowVP_[0][0] ||
                 glm::length(glm::vec2(sunVP[3] - shadowVP_[3])) > 0.1f || shadowBake_ != bakes_;
    bool moving = still || frameNo_ % 2 == 0;
    if (!still) sunVP = shadowVP_;
    shadowReady_ = shadowsDrawn_;
    shadowVP_ = sunVP;
    shadowBake_ = bakes_;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    if (shadowsDrawn_ && moving) {
        glUseProgram(depthProgram_);
        glUniformMatrix4fv(uDepthViewProj_, 1, GL_FALSE, glm::value_ptr(sunVP));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        // Closed shapes: only the faces towards the sun are drawn (the nearest depth is the same, and the
        // driver sets up half the triangles). The sun's view is not mirrored, unlike the eye's.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        if (still) {
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[0]);
            glViewport(0, 0, kShadowSize, kShadowSize);
            passStats_.begin("shadow: still");
            glClear(GL_DEPTH_BUFFER_BIT);
            drawBatch(0, true);
            drawBatch(2, true);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[1]);
        glViewport(0, 0, kMovingShadowSize, kMovingShadowSize);
        passStats_.begin("shadow: moving");
        glClear(GL_DEPTH_BUFFER_BIT);
        drawItems(opaque_.data(), opaque_.size(), true);
        passStats_.end();
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_CULL_FACE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The sky, then the scene.
    glViewport(0, 0, width, height);
    glClearColor(hazeColor.r, hazeColor.g, hazeColor.b, 1.0f);
    passStats_.begin("clear");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    passStats_.end();
    glm::mat4 vp = view.viewProjection();

    glm::mat4 bias =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    frame_.viewProj = vp;
    frame_.shadowTex = bias * sunVP;
    frame_.sun = glm::normalize(sunDirection);
    frame_.eye = eye;
    frame_.pixelsPerUnit = view.projection[1][1] * 0.5f * static_cast<float>(height);
    frame_.fog = glm::vec4(std::min(150.0f, far * 0.3f), far * 0.98f, 0, 0);
    ++frameNo_;
    current_ = 0;
    updatePoolMap();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_[0]);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, shadowTex_[1]);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, d.poolMap);
    glActiveTexture(GL_TEXTURE0);
    // Walls, then near to far, so the early depth test spares hidden fragments; floors after what stands
    // on them, what is cut open after the rest (its discard defeats the early test), the land last.
    std::sort(opaque_.begin(), opaque_.end(), [&](const Item& a, const Item& b) {
        if (a.cut != b.cut) return b.cut;
        if (a.underfoot != b.underfoot) return b.underfoot;
        // Walls first: they hide the most.
        bool wa = a.surface == static_cast<int>(Surface::Paint),
             wb = b.surface == static_cast<int>(Surface::Paint);
        if (wa != wb) return wa;
        glm::vec3 da = glm::vec3(a.model[3]) - eye, db = glm::vec3(b.model[3]) - eye;
        return glm::dot(da, da) < glm::dot(db, db);
    });
    auto firstCut = std::find_if(opaque_.begin(), opaque_.end(), [](const Item& i) { return i.cut; });
    size_t plainCount = static_cast<size_t>(firstCut - opaque_.begin());
    // Closed shapes show their outside only: hidden faces cost a software rasteriser as much as seen ones.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    auto firstUnderfoot = std::find_if(opaque_.begin(), firstCut, [](const Item& i) { return i.underfoot; });
    size_t standing = static_cast<size_t>(firstUnderfoot - opaque_.begin());
    // The baked walls (with doorways and signs) first: they hide the most, and nothing stands in front
    // of them for the early depth test to spare anyway.
    drawBatch(2, false);
    passStats_.begin("moving");
    drawItems(opaque_.data(), standing, false);
    drawBatch(0, false);
    passStats_.begin("moving underfoot");
    drawItems(opaque_.data() + standing, plainCount - standing, false);
    drawBatch(1, false);
    passStats_.begin("moving cut");
    drawItems(opaque_.data() + plainCount, opaque_.size() - plainCount, false);
    passStats_.end();
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // The land only under a world that stands on it (an empty scene, a menu, shows the sky alone).
    passStats_.begin("land");
    if (casters) drawItems(land_.data(), land_.size(), false);
    passStats_.end();
    // The sky last, on the far plane where nothing was drawn, and only above the horizon's lowest point
    // on screen (below it the clear colour is the haze already): a layer of depth tests is not free.
    int skyFrom = height;
    {
        glm::mat4 invVP = glm::inverse(vp);
        for (float x : {-1.0f, 1.0f}) {
            glm::vec4 a = invVP * glm::vec4(x, 0.0f, 1.0f, 1.0f);
            glm::vec3 d = glm::vec3(a) / a.w - eye;
            d.y = 0.0f;
            if (glm::dot(d, d) < 1e-8f) {
                skyFrom = 0;
                continue;
            }
            glm::vec4 c = vp * glm::vec4(eye + glm::normalize(d) * (far * 0.5f), 1.0f);
            float y = c.w > 1e-6f ? (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(height) : 0.0f;
            skyFrom = std::min(skyFrom, std::clamp(static_cast<int>(y) - 2, 0, height));
        }
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, skyFrom, width, std::max(height - skyFrom, 0));
    glDepthMask(GL_FALSE);
    glUseProgram(skyProgram_);
    glm::mat4 invVP = glm::inverse(vp);
    glUniformMatrix4fv(uSkyInvVP_, 1, GL_FALSE, glm::value_ptr(invVP));
    glUniform3f(uSkyEye_, eye.x, eye.y, eye.z);
    glUniform3f(uSkyTop_, skyColor.r, skyColor.g, skyColor.b);
    glUniform3f(uSkyHorizon_, horizonColor.r, horizonColor.g, horizonColor.b);
    glUniform3f(uSkyHaze_, hazeColor.r, hazeColor.g, hazeColor.b);
    glBindVertexArray(skyVao_);
    passStats_.begin("sky");
    if (skyFrom < height) glDrawArrays(GL_TRIANGLES, 0, 3);
    passStats_.end();
    glDisable(GL_SCISSOR_TEST);
    current_ = 0;
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    passStats_.begin("translucent");
    drawItems(translucent_.data(), translucent_.size(), false);
    glDepthMask(GL_TRUE);
    passStats_.begin("overlay");

    // Marks in the world: unlit, depth-tested, no shadow.
    if (overlayHook_) overlayHook_(*this, view);
    if (!overlays_.empty()) {
        for (const Item& i : overlays_) {
            glDepthMask(i.color.a < 0.999f ? GL_FALSE : GL_TRUE);
            drawItems(&i, 1, false);
        }
        glDepthMask(GL_TRUE);
        overlays_.clear();
    }

    // Sign lettering, on the plates.
    passStats_.begin("sign letters");
    if (d.textVertices > 0 && d.atlas && textProgram_) {
        glUseProgram(textProgram_);
        glUniformMatrix4fv(uTextViewProj_, 1, GL_FALSE, glm::value_ptr(vp));
        glUniform4f(uTextColor_, 0.98f, 0.97f, 0.9f, 1.0f);
        glUniform1i(uTextAtlas_, 0);
        glBindTexture(GL_TEXTURE_2D, d.atlas);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        // Letters are seen from the front only (a sign's back shows nothing through a cut-away wall).
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glBindVertexArray(d.textVao);
        glDrawArrays(GL_TRIANGLES, 0, d.textVertices);
        glFrontFace(GL_CCW);
        glDisable(GL_CULL_FACE);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glDisable(GL_BLEND);
    // The teacher's sight and hearing, over everything drawn above (render/ThreatView.h).
    passStats_.begin("threat view");
    threat_.draw(view);
    passStats_.end();
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace hp::render
