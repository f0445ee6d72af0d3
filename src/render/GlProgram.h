#pragma once
// OpenGL building blocks the renderers share: one shader program from a vertex and a fragment shader's
// GLSL source, an indexed mesh's buffers, a texture's sampling. Need a current OpenGL 3.3 core context
// with functions loaded.

#include <cstddef>
#include <cstdint>

namespace hp::render {

/// Compiles both shaders and links them; returns the program's name. Throws std::runtime_error with
/// the driver's log when a shader does not compile or the program does not link (nothing is left
/// behind then).
unsigned linkProgram(const char* vertexSource, const char* fragmentSource);

/// Fills a vertex array's vertex and index buffers with static data, making the three names first when
/// `vao` is 0. The vertex array and the vertex buffer are left bound for the caller's attribute layout.
void uploadIndexedMesh(unsigned& vao, unsigned& vbo, unsigned& ebo, const void* vertices, size_t vertexBytes,
                       const uint32_t* indices, size_t indexCount);

/// Sampling of the bound 2D texture: `minFilter` when minified, linear when magnified, `wrap` on both
/// axes, and the border colour when one is given (for GL_CLAMP_TO_BORDER).
void setTextureSampling(int minFilter, int wrap, const float* border = nullptr);

}  // namespace hp::render
