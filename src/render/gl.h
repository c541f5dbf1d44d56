// OpenGL ES 3.0 and the little the renderer needs on top: compiling programs and reporting errors.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace sky::render {

// Compiles and links a program from GLSL ES 3.00 sources; 0 with the log in `error` on failure.
GLuint buildProgram(const char* vertexSrc, const char* fragmentSrc, std::string& error);

// Location of a uniform (-1 if the program does not use it).
inline GLint uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

}  // namespace sky::render
