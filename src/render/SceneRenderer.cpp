#include "render/SceneRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Visual.h"
#include "render/Figure.h"

namespace hp::render {

namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vNormal = uNormal * aNormal;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
}
)";

// Lambert from one sun plus a hemisphere ambient (sky above, ground below). Two-sided: a normal that
// faces away from the eye is turned round, so planes and inside faces never go black.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLight;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (dot(n, uEye - vWorld) < 0.0) n = -n;
    float sun = max(dot(n, -uLight), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 lit = uColor.rgb * (0.30 + 0.20 * sky + 0.60 * sun);
    fragColor = vec4(min(lit, vec3(1.0)), uColor.a);
}
)";

struct Vertex {
    glm::vec3 pos, normal;
};

unsigned compile(GLenum kind, const char* source) {
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

void addQuad(std::vector<Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 c, glm::vec3 u, glm::vec3 w,
             glm::vec3 n) {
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
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

}  // namespace

struct SceneRenderer::Mesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int count = 0;
    Mesh(const std::vector<Vertex>& v, const std::vector<uint32_t>& idx) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                     idx.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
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

SceneRenderer::SceneRenderer() {
    unsigned vs = compile(GL_VERTEX_SHADER, kVertexShader);
    unsigned fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program_);
        throw std::runtime_error("shader program does not link");
    }
    uModel_ = glGetUniformLocation(program_, "uModel");
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uNormal_ = glGetUniformLocation(program_, "uNormal");
    uColor_ = glGetUniformLocation(program_, "uColor");
    uLight_ = glGetUniformLocation(program_, "uLight");
    uEye_ = glGetUniformLocation(program_, "uEye");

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
    // Unit cylinder: diameter 1, height 1, centred, with caps.
    constexpr int kSegments = 20;
    for (int s = 0; s <= kSegments; ++s) {
        float ph = 2.0f * Mathf::PI * static_cast<float>(s) / kSegments;
        glm::vec3 n(std::cos(ph), 0.0f, std::sin(ph));
        v.push_back({n * 0.5f + glm::vec3(0, -0.5f, 0), n});
        v.push_back({n * 0.5f + glm::vec3(0, 0.5f, 0), n});
    }
    for (uint32_t s = 0; s < kSegments; ++s) {
        uint32_t a = s * 2;
        idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    for (float y : {-0.5f, 0.5f}) {
        auto centre = static_cast<uint32_t>(v.size());
        v.push_back({glm::vec3(0, y, 0), glm::vec3(0, y * 2.0f, 0)});
        for (int s = 0; s <= kSegments; ++s) {
            float ph = 2.0f * Mathf::PI * static_cast<float>(s) / kSegments;
            v.push_back({glm::vec3(std::cos(ph) * 0.5f, y, std::sin(ph) * 0.5f), glm::vec3(0, y * 2.0f, 0)});
        }
        for (uint32_t s = 0; s < kSegments; ++s)
            idx.insert(idx.end(), {centre, centre + 1 + s, centre + 2 + s});
    }
    cylinder_ = std::make_unique<Mesh>(v, idx);
}

SceneRenderer::~SceneRenderer() {
    terrains_.clear();
    box_.reset(), plane_.reset(), sphere_.reset(), cylinder_.reset(), hemisphere_.reset();
    if (program_) glDeleteProgram(program_);
}

void SceneRenderer::drawMesh(const Mesh& mesh, const glm::mat4& model, const Color& color) {
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    // A zero scale makes the inverse useless; such a shape is invisible anyway.
    if (!std::isfinite(normal[0][0])) return;
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4f(uColor_, color.r, color.g, color.b, color.a);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
    ++drawn_;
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

void SceneRenderer::draw(const ViewMatrices& view, int width, int height, const ColorOverride& override) {
    drawn_ = 0;
    glViewport(0, 0, width, height);
    glClearColor(skyColor.r, skyColor.g, skyColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(program_);
    glm::mat4 vp = view.viewProjection();
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    glm::vec3 sun = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.55f));
    glUniform3f(uLight_, sun.x, sun.y, sun.z);
    glm::vec3 eye = glm::vec3(glm::inverse(view.view)[3]);
    glUniform3f(uEye_, eye.x, eye.y, eye.z);

    struct Item {
        const Mesh* mesh;
        glm::mat4 model;
        Color color;
    };
    std::vector<Item> opaque, translucent;
    auto add = [&](const Mesh& m, const glm::mat4& model, const Color& c) {
        (c.a < 0.999f ? translucent : opaque).push_back({&m, model, c});
    };

    for (Renderer* r : FindObjectsOfType<Renderer>()) {
        if (!r->enabled() || r->gameObject().isAsset()) continue;
        Color c = r->color;
        if (override)
            if (auto o = override(*r)) c = *o;
        if (!(c.a > 0.0f) || drawnByFigure(*r)) continue;
        glm::mat4 base = glm::translate(r->transform().localToWorldMatrix(), r->offset);
        Vector3 s = r->size;
        switch (r->shape) {
            case MeshShape::Box:
                add(*box_, glm::scale(base, s), c);
                break;
            case MeshShape::Plane:
                add(*plane_, glm::scale(base, s), c);
                break;
            case MeshShape::Sphere:
                add(*sphere_, glm::scale(base, s), c);
                break;
            case MeshShape::Cylinder:
                add(*cylinder_, glm::scale(base, s), c);
                break;
            case MeshShape::Capsule:
                // Characters are drawn as posed figures.
                characterParts(*r, c, figure_);
                for (size_t i = 0; i < figure_.count; ++i)
                    add(shapeMesh(figure_.part[i].shape), figure_.part[i].model, figure_.part[i].color);
                break;
        }
    }
    std::vector<uint64_t> terrainsSeen;
    for (Terrain* t : FindObjectsOfType<Terrain>()) {
        if (t->gameObject().isAsset()) continue;
        uint64_t key = (static_cast<uint64_t>(t->id().index) << 32) | t->id().generation;
        terrainsSeen.push_back(key);
        glm::mat4 model = glm::translate(glm::mat4(1.0f), t->transform().position());
        add(terrainMesh(*t, key), model, Color{0.36f, 0.55f, 0.3f, 1.0f});
    }
    // Meshes of terrains that are gone (or hidden) are let go.
    std::erase_if(terrains_, [&](const auto& entry) {
        return std::find(terrainsSeen.begin(), terrainsSeen.end(), entry.first) == terrainsSeen.end();
    });

    for (const Item& i : opaque) drawMesh(*i.mesh, i.model, i.color);
    if (!translucent.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const Item& i : translucent) drawMesh(*i.mesh, i.model, i.color);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace hp::render
