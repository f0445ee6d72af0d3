/*
 * Turns GLSL source into linked OpenGL programs and sets up mesh buffers and texture sampling.
 * Compile and link failures become exceptions, and the shader or program objects made so far are
 * deleted before they leave. The mesh helper changes the array and buffer bindings itself; the
 * texture helper acts on whatever 2D texture is bound.
 */
#include "render/GlProgram.h"

#include <GL/glew.h>

#include <stdexcept>
#include <string>

namespace hp::render {

namespace {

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

}  // namespace

unsigned linkProgram(const char* vertexSource, const char* fragmentSource) {
    unsigned vs = compile(GL_VERTEX_SHADER, vertexSource);
    unsigned fs = 0;
    try {
        fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        // vs is a bare GL name with no owner, so it must be deleted by hand before the exception
        // passes on.
        glDeleteShader(vs);
        throw;
    }
    unsigned program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked here and goes away with the program, so this covers both a
    // good and a failed link.
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw std::runtime_error(std::string("shader program does not link: ") + log);
    }
    return program;
}

void uploadIndexedMesh(unsigned& vao, unsigned& vbo, unsigned& ebo, const void* vertices, size_t vertexBytes,
                       const uint32_t* indices, size_t indexCount) {
    // vao alone decides for all three names; a later call with the same names refills the buffers.
    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STATIC_DRAW);
    // The vertex array records this binding, so vao must already be bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(uint32_t)), indices,
                 GL_STATIC_DRAW);
}

void setTextureSampling(int minFilter, int wrap, const float* border) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (border) glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

}  // namespace hp::render
