#pragma once
// InstancedShapes: many copies of a few unit shapes (render/Figure.h's boxes, spheres and cylinders)
// drawn with one draw call per shape, each copy with its own model matrix and colour. The crowd view
// draws its whole crowd, figure parts included, this way. Lit as the scene is: one sun plus a sky/ground
// ambient term, two-sided.
//
// Model matrices are expected to be rotations and scales along the shape's axes (no shear), which is
// what figure parts and renderer shapes are; normals are derived from the matrix columns on that basis.
//
// Needs a current OpenGL 3.3 core context with functions loaded (the Window makes one).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/core/Math.h"
#include "render/Figure.h"
#include "render/SceneRenderer.h"

namespace hp::render {

class InstancedShapes {
public:
    /// Compiles the shader and builds the meshes; throws std::runtime_error when the context cannot.
    InstancedShapes();
    ~InstancedShapes();
    InstancedShapes(const InstancedShapes&) = delete;
    InstancedShapes& operator=(const InstancedShapes&) = delete;

    /// Forgets the instances (the storage is kept for the next frame).
    void clear();
    void add(PartShape shape, const glm::mat4& model, const Color& color);
    /// Adds every part of a figure, placed by `base`.
    void add(const FigureParts& parts, const glm::mat4& base);
    /// Adds a whole standing figure as one instance, for figures a few pixels tall: legs in dark
    /// trousers, a body in `color`, a head of hair. `model` places a figure one unit tall whose frame
    /// is a figure's (render/Figure.h).
    void addToken(const glm::mat4& model, const Color& color);
    /// Instances held.
    size_t count() const;
    /// Draws every instance (depth-tested, opaque) into the current viewport; one draw call per shape
    /// that has instances. Returns the number of draw calls.
    int draw(const ViewMatrices& view);

private:
    static constexpr size_t kShapes = 4;  // the three part shapes, then the token figure
    static constexpr size_t kToken = 3;
    struct Instance {
        float model[16];
        float color[4];
    };
    struct Mesh {
        unsigned vao = 0, vbo = 0, ebo = 0, instances = 0;
        int indexCount = 0;
        size_t capacity = 0;  // instances the instance buffer holds
    };
    void build(Mesh& mesh, const std::vector<float>& vertices, const std::vector<uint32_t>& indices);

    unsigned program_ = 0;
    int uViewProj_ = -1, uLight_ = -1, uEye_ = -1;
    std::array<Mesh, kShapes> meshes_{};
    std::array<std::vector<Instance>, kShapes> instances_;
};

}  // namespace hp::render
