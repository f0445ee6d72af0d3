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
        glDeleteShader(vs);
        throw;
    }
    unsigned program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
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

}  // namespace hp::render
