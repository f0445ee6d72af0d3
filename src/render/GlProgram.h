#pragma once
// One OpenGL shader program from a vertex and a fragment shader's GLSL source. Needs a current
// OpenGL 3.3 core context with functions loaded.

namespace hp::render {

/// Compiles both shaders and links them; returns the program's name. Throws std::runtime_error with
/// the driver's log when a shader does not compile or the program does not link (nothing is left
/// behind then).
unsigned linkProgram(const char* vertexSource, const char* fragmentSource);

}  // namespace hp::render
