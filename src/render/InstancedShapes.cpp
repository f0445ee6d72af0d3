/*
 * Draws many coloured boxes, spheres, cylinders and token figures with one instanced call per
 * shape. The constructor links the shader and builds one static mesh per shape; the add functions
 * then append a matrix and colour to that shape's list on the CPU. draw() uploads the lists that
 * are not empty and issues the calls. It leaves the lists as they are, so clear() has to run
 * before a new set is gathered. Mesh and list share one index: the PartShape value, or kToken for
 * the token figure.
 */
#include "render/InstancedShapes.h"

#include <GL/glew.h>

#include "render/GlProgram.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include <glm/gtc/type_ptr.hpp>

namespace hp::render {

namespace {

// Per vertex: position and normal of the unit shape; per instance: the model matrix (four columns)
// and the colour. The normal matrix of a rotation-and-scale matrix is its columns each divided by
// their squared length.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in float aSlot;  // 0: the instance's colour; 1: trousers; 2: hair (token figures)
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec3 c0 = aModel0.xyz, c1 = aModel1.xyz, c2 = aModel2.xyz;
    mat3 normal = mat3(c0 / max(dot(c0, c0), 1e-12), c1 / max(dot(c1, c1), 1e-12), c2 / max(dot(c2, c2), 1e-12));
    vec4 world = model * vec4(aPos, 1.0);
    vNormal = normal * aNormal;
    vWorld = world.xyz;
    vColor = aSlot < 0.5 ? aColor : vec4(aSlot < 1.5 ? vec3(0.22, 0.24, 0.32) : vec3(0.25, 0.17, 0.10), aColor.a);
    gl_Position = uViewProj * world;
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uLight;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    if (dot(n, uEye - vWorld) < 0.0) n = -n;
    float sun = max(dot(n, -uLight), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vec3 lit = vColor.rgb * (0.30 + 0.20 * sky + 0.60 * sun);
    fragColor = vec4(min(lit, vec3(1.0)), vColor.a);
}
)";

// Vertex numbers are computed as v.size() / kFloats, so this must agree with what vertex() appends
// and with the attribute offsets in build().
constexpr size_t kFloats = 7;  // position, normal, colour slot

void vertex(std::vector<float>& v, glm::vec3 p, glm::vec3 n, float slot = 0.0f) {
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, slot});
}

// Low-poly on purpose: a crowd of a thousand figures has a few thousand spheres on screen.
// A box from `lo` to `hi`, its vertices in colour slot `slot`, its faces wound counter-clockwise seen
// from outside; `faces` picks them (bit 2*axis for the - side, 2*axis+1 for the + side).
void box(std::vector<float>& v, std::vector<uint32_t>& idx, glm::vec3 lo, glm::vec3 hi, float slot,
         unsigned faces = 0x3f) {
    glm::vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // For example, the bottom face is axis 1, side 0, which is bit 2.
            if (!(faces & (1u << (2 * axis + side)))) continue;
            float sgn = side ? 1.0f : -1.0f;
            glm::vec3 n(0.0f), u(0.0f), w(0.0f);
            n[axis] = sgn;
            u[(axis + 1) % 3] = half[(axis + 1) % 3];
            // Without the sign the - faces would be wound inwards. For axis 0, u is along y and w
            // along z: y x z gives +x, and y x -z gives -x.
            w[(axis + 2) % 3] = half[(axis + 2) % 3] * sgn;  // u x w points along n
            // Taken before the four corners are appended, so several boxes can share one vertex
            // list.
            auto base = static_cast<uint32_t>(v.size() / kFloats);
            glm::vec3 c = centre + n * half[axis];
            vertex(v, c - u - w, n, slot);
            vertex(v, c + u - w, n, slot);
            vertex(v, c + u + w, n, slot);
            vertex(v, c - u + w, n, slot);
            idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
}

void unitBox(std::vector<float>& v, std::vector<uint32_t>& idx) {
    box(v, idx, glm::vec3(-0.5f), glm::vec3(0.5f), 0.0f);
}

// A figure one unit tall, feet at the origin: two legs, a body with the arms, a head. Drawn a few
// pixels tall, so the body is made a little broad to keep its colour readable. Seen from above only
// (the crowd's camera stays above the ground): no bottom faces, and none where parts meet.
void tokenFigure(std::vector<float>& v, std::vector<uint32_t>& idx) {
    // Bits 2 and 3 are the -y and +y faces: kNoBottom is 0x3b and kSides is 0x33. The legs can do
    // without tops because they reach 0.42 and end inside the body, which starts at 0.4.
    constexpr unsigned kNoBottom = 0x3f & ~(1u << 2), kSides = 0x3f & ~(3u << 2);
    box(v, idx, {-0.1f, 0.0f, -0.045f}, {-0.015f, 0.42f, 0.045f}, 1.0f, kSides);
    box(v, idx, {0.015f, 0.0f, -0.045f}, {0.1f, 0.42f, 0.045f}, 1.0f, kSides);
    box(v, idx, {-0.19f, 0.4f, -0.075f}, {0.19f, 0.86f, 0.075f}, 0.0f, kNoBottom);
    box(v, idx, {-0.075f, 0.86f, -0.075f}, {0.075f, 1.0f, 0.07f}, 2.0f, kNoBottom);
}

// Lays a grid of (rings + 1) * (segments + 1) vertices from the top pole to the bottom one,
// repeating the first column at the end to close the seam. With 5 rings and 8 segments that is 54
// vertices and 240 indices. Indices count from 0, so v must be empty on entry.
void unitSphere(std::vector<float>& v, std::vector<uint32_t>& idx, int rings, int segments) {
    for (int r = 0; r <= rings; ++r) {
        float th = Mathf::PI * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            float ph = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            glm::vec3 n(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
            vertex(v, n * 0.5f, n);
        }
    }
    auto row = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // b is the vertex straight below a on the next ring. At the poles a ring shrinks to a
            // point, so one of the two triangles there has no area.
            uint32_t a = r * row + s, b = a + row;
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
}

// The side comes first and numbers its vertices from 0, so v must be empty on entry. Rim points
// are stored again for the caps because a cap needs a normal along y where the side needs a radial
// one.
void unitCylinder(std::vector<float>& v, std::vector<uint32_t>& idx, int segments) {
    for (int s = 0; s <= segments; ++s) {
        float ph = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        glm::vec3 n(std::cos(ph), 0.0f, std::sin(ph));
        vertex(v, n * 0.5f + glm::vec3(0, -0.5f, 0), n);
        vertex(v, n * 0.5f + glm::vec3(0, 0.5f, 0), n);
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        uint32_t a = s * 2;
        // Even vertices lie on the bottom rim and odd ones on the top rim, so a to a + 3 form one
        // side panel.
        idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
    }
    for (float y : {-0.5f, 0.5f}) {
        auto centre = static_cast<uint32_t>(v.size() / kFloats);
        glm::vec3 n(0, y * 2.0f, 0);
        vertex(v, glm::vec3(0, y, 0), n);
        for (int s = 0; s <= segments; ++s) {
            float ph = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            vertex(v, glm::vec3(std::cos(ph) * 0.5f, y, std::sin(ph) * 0.5f), n);
        }
        // Both caps use the same winding, so one of them is clockwise seen from outside; this mesh
        // relies on draw() keeping face culling off.
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
            idx.insert(idx.end(), {centre, centre + 1 + s, centre + 2 + s});
    }
}

}  // namespace

// Needs a current GL context. The two lists are reused and must be emptied between shapes, since
// the sphere and cylinder builders number their vertices from 0.
InstancedShapes::InstancedShapes() {
    program_ = linkProgram(kVertexShader, kFragmentShader);
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uLight_ = glGetUniformLocation(program_, "uLight");
    uEye_ = glGetUniformLocation(program_, "uEye");

    std::vector<float> v;
    std::vector<uint32_t> idx;
    unitBox(v, idx);
    build(meshes_[static_cast<size_t>(PartShape::Box)], v, idx);
    v.clear(), idx.clear();
    unitSphere(v, idx, 5, 8);
    build(meshes_[static_cast<size_t>(PartShape::Sphere)], v, idx);
    v.clear(), idx.clear();
    unitCylinder(v, idx, 7);
    build(meshes_[static_cast<size_t>(PartShape::Cylinder)], v, idx);
    v.clear(), idx.clear();
    tokenFigure(v, idx);
    build(meshes_[kToken], v, idx);
}

InstancedShapes::~InstancedShapes() {
    for (Mesh& m : meshes_) {
        glDeleteBuffers(1, &m.instances);
        glDeleteBuffers(1, &m.ebo);
        glDeleteBuffers(1, &m.vbo);
        glDeleteVertexArrays(1, &m.vao);
    }
    if (program_) glDeleteProgram(program_);
}

// Attributes 0, 1 and 7 read the static vertex buffer that uploadIndexedMesh leaves bound; 2 to 6
// read the instance buffer, which gets its storage later in draw().
void InstancedShapes::build(Mesh& m, const std::vector<float>& v, const std::vector<uint32_t>& idx) {
    uploadIndexedMesh(m.vao, m.vbo, m.ebo, v.data(), v.size() * sizeof(float), idx.data(), idx.size());
    glGenBuffers(1, &m.instances);
    constexpr auto stride = static_cast<GLsizei>(kFloats * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    // glVertexAttribPointer captures the buffer bound at that moment, so this switch must come
    // between the two groups of attributes.
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    // Five vec4s, 16 bytes apart: the matrix columns at 0, 16, 32 and 48, the colour at 64.
    // Instance must keep this layout.
    for (unsigned i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(2 + i);
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(i * 4 * sizeof(float))));
        // Divisor 1 moves the attribute on once per instance instead of once per vertex.
        glVertexAttribDivisor(2 + i, 1);
    }
    glBindVertexArray(0);
    m.indexCount = static_cast<int>(idx.size());
}

// The vectors keep their memory, so refilling them to a similar size does not allocate.
void InstancedShapes::clear() {
    for (auto& list : instances_) list.clear();
}

void InstancedShapes::add(PartShape shape, const glm::mat4& model, const Color& color) {
    Instance i;
    // glm stores matrices column by column, the order in which the shader reads aModel0 to
    // aModel3.
    std::memcpy(i.model, glm::value_ptr(model), sizeof i.model);
    i.color[0] = color.r, i.color[1] = color.g, i.color[2] = color.b, i.color[3] = color.a;
    instances_[static_cast<size_t>(shape)].push_back(i);
}

void InstancedShapes::addToken(const glm::mat4& model, const Color& color) {
    Instance i;
    std::memcpy(i.model, glm::value_ptr(model), sizeof i.model);
    i.color[0] = color.r, i.color[1] = color.g, i.color[2] = color.b, i.color[3] = color.a;
    instances_[kToken].push_back(i);
}

// A part's matrix is applied first, within the figure's frame, and base then places the result in
// the world.
void InstancedShapes::add(const FigureParts& parts, const glm::mat4& base) {
    for (size_t i = 0; i < parts.count; ++i)
        add(parts.part[i].shape, base * parts.part[i].model, parts.part[i].color);
}

// Counts instances, not figures: a figure of 20 parts adds 20, a token adds 1.
size_t InstancedShapes::count() const {
    size_t n = 0;
    for (const auto& list : instances_) n += list.size();
    return n;
}

// Returns the number of draw calls issued, 0 when nothing was added. Depth testing and blending
// are off afterwards, whatever they were before.
int InstancedShapes::draw(const ViewMatrices& view) {
    int calls = 0;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Sphere and cylinder triangles do not share one winding, so culling would remove visible
    // faces.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glm::mat4 vp = view.viewProjection();
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    // The direction the light travels in, not the direction towards the sun; the shader negates
    // it.
    glm::vec3 sun = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.55f));
    glUniform3f(uLight_, sun.x, sun.y, sun.z);
    // The inverse view matrix maps camera space to the world, so its last column is the camera's
    // position.
    glm::vec3 eye = glm::vec3(glm::inverse(view.view)[3]);
    glUniform3f(uEye_, eye.x, eye.y, eye.z);
    for (size_t s = 0; s < kShapes; ++s) {
        const std::vector<Instance>& list = instances_[s];
        if (list.empty()) continue;
        Mesh& m = meshes_[s];
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        auto bytes = static_cast<GLsizeiptr>(list.size() * sizeof(Instance));
        if (list.size() > m.capacity) {
            // Spare room of half the list avoids a new allocation at each small growth: 100
            // instances reserve 150. The buffer keeps its name, so the attribute bindings made in
            // build() stay valid.
            m.capacity = list.size() + list.size() / 2;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.capacity * sizeof(Instance)), nullptr,
                         GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, list.data());
        glBindVertexArray(m.vao);
        // The token figure is closed where it can be seen: its back faces need not be drawn. (The view
        // flips z, so faces wound counter-clockwise in the world are clockwise on screen.)
        if (s == kToken) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
        }
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(list.size()));
        // Put back so that culling and winding do not carry over into later drawing.
        if (s == kToken) {
            glDisable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
        }
        ++calls;
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    return calls;
}

}  // namespace hp::render
