#pragma once
// The GL entry points the GLES back end calls, as one table of function
// pointers filled at run time. Core names come from the process image
// (dlopen(NULL) + dlsym); extension names only through the EGL lookup and only
// when the driver lists the extension (the dispatch library hands out live
// stubs for any name). Tests fill the table with a recording fake instead.
#include "Runtime/gfx/gles/GLHeadersGLES.h"

#include <cstddef>

// X(return type, name, (parameters), (argument names))
#define VELTO_GLES_ENTRY_POINTS(X)                                                                                     \
    X(void, glActiveTexture, (GLenum texture), (texture))                                                              \
    X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))                                        \
    X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name))          \
    X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                            \
    X(void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                             \
    X(void, glBindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer))                          \
    X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))                                         \
    X(void, glBlendEquation, (GLenum mode), (mode))                                                                    \
    X(void, glBlendEquationSeparate, (GLenum modeRGB, GLenum modeAlpha), (modeRGB, modeAlpha))                         \
    X(void, glBlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha),                     \
      (srcRGB, dstRGB, srcAlpha, dstAlpha))                                                                            \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                            \
      (target, size, data, usage))                                                                                     \
    X(void, glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),                      \
      (target, offset, size, data))                                                                                    \
    X(GLenum, glCheckFramebufferStatus, (GLenum target), (target))                                                     \
    X(void, glClear, (GLbitfield mask), (mask))                                                                        \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                                  \
    X(void, glClearDepthf, (GLfloat d), (d))                                                                           \
    X(void, glClearStencil, (GLint s), (s))                                                                            \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                           \
    X(void, glCompileShader, (GLuint shader), (shader))                                                                \
    X(void, glCompressedTexImage2D,                                                                                    \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,                 \
       GLsizei imageSize, const void* data),                                                                           \
      (target, level, internalformat, width, height, border, imageSize, data))                                         \
    X(void, glCompressedTexSubImage2D,                                                                                 \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,         \
       GLsizei imageSize, const void* data),                                                                           \
      (target, level, xoffset, yoffset, width, height, format, imageSize, data))                                       \
    X(void, glCopyTexSubImage2D,                                                                                       \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height),     \
      (target, level, xoffset, yoffset, x, y, width, height))                                                          \
    X(GLuint, glCreateProgram, (), ())                                                                                 \
    X(GLuint, glCreateShader, (GLenum type), (type))                                                                   \
    X(void, glCullFace, (GLenum mode), (mode))                                                                         \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* names), (n, names))                                             \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* names), (n, names))                                        \
    X(void, glDeleteProgram, (GLuint program), (program))                                                              \
    X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* names), (n, names))                                       \
    X(void, glDeleteShader, (GLuint shader), (shader))                                                                 \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* names), (n, names))                                            \
    X(void, glDepthFunc, (GLenum func), (func))                                                                        \
    X(void, glDepthMask, (GLboolean flag), (flag))                                                                     \
    X(void, glDisable, (GLenum cap), (cap))                                                                            \
    X(void, glDisableVertexAttribArray, (GLuint index), (index))                                                       \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                             \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                            \
      (mode, count, type, indices))                                                                                    \
    X(void, glEnable, (GLenum cap), (cap))                                                                             \
    X(void, glEnableVertexAttribArray, (GLuint index), (index))                                                        \
    X(void, glFinish, (), ())                                                                                          \
    X(void, glFlush, (), ())                                                                                           \
    X(void, glFramebufferRenderbuffer,                                                                                 \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                              \
      (target, attachment, renderbuffertarget, renderbuffer))                                                          \
    X(void, glFramebufferTexture2D,                                                                                    \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),                               \
      (target, attachment, textarget, texture, level))                                                                 \
    X(void, glFrontFace, (GLenum mode), (mode))                                                                        \
    X(void, glGenBuffers, (GLsizei n, GLuint* names), (n, names))                                                      \
    X(void, glGenerateMipmap, (GLenum target), (target))                                                               \
    X(void, glGenFramebuffers, (GLsizei n, GLuint* names), (n, names))                                                 \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint* names), (n, names))                                                \
    X(void, glGenTextures, (GLsizei n, GLuint* names), (n, names))                                                     \
    X(void, glGetActiveUniform,                                                                                        \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name),       \
      (program, index, bufSize, length, size, type, name))                                                             \
    X(GLenum, glGetError, (), ())                                                                                      \
    X(void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data))                                                 \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint* params), (program, pname, params))                   \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* log),                      \
      (program, bufSize, length, log))                                                                                 \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params))                      \
    X(void, glGetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source),                      \
      (shader, bufSize, length, source))                                                                               \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* log),                        \
      (shader, bufSize, length, log))                                                                                  \
    X(const GLubyte*, glGetString, (GLenum name), (name))                                                              \
    X(void, glGetUniformiv, (GLuint program, GLint location, GLint* params), (program, location, params))              \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))                              \
    X(void, glLinkProgram, (GLuint program), (program))                                                                \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                                \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                                         \
    X(void, glReadPixels,                                                                                              \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),                     \
      (x, y, width, height, format, type, pixels))                                                                     \
    X(void, glRenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),              \
      (target, internalformat, width, height))                                                                         \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                       \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),          \
      (shader, count, string, length))                                                                                 \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                                   \
    X(void, glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask))        \
    X(void, glStencilMask, (GLuint mask), (mask))                                                                      \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))                              \
    X(void, glStencilOpSeparate, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass),                            \
      (face, sfail, dpfail, dppass))                                                                                   \
    X(void, glTexImage2D,                                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
       GLenum type, const void* pixels),                                                                               \
      (target, level, internalformat, width, height, border, format, type, pixels))                                    \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))                     \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))                       \
    X(void, glTexSubImage2D,                                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,         \
       GLenum type, const void* pixels),                                                                               \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                                          \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))             \
    X(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))             \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))             \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value), (location, count, value))             \
    X(void, glUniform1i, (GLint location, GLint v0), (location, v0))                                                   \
    X(void, glUniform1iv, (GLint location, GLsizei count, const GLint* value), (location, count, value))               \
    X(void, glUniform2iv, (GLint location, GLsizei count, const GLint* value), (location, count, value))               \
    X(void, glUniform3iv, (GLint location, GLsizei count, const GLint* value), (location, count, value))               \
    X(void, glUniform4iv, (GLint location, GLsizei count, const GLint* value), (location, count, value))               \
    X(void, glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),            \
      (location, count, transpose, value))                                                                             \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),            \
      (location, count, transpose, value))                                                                             \
    X(void, glUseProgram, (GLuint program), (program))                                                                 \
    X(void, glVertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w))         \
    X(void, glVertexAttribPointer,                                                                                     \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),              \
      (index, size, type, normalized, stride, pointer))                                                                \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                      \
    X(void, glBindVertexArray, (GLuint array), (array))                                                                \
    X(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays), (n, arrays))                                      \
    X(void, glGenVertexArrays, (GLsizei n, GLuint* arrays), (n, arrays))                                               \
    X(void, glBeginTransformFeedback, (GLenum primitiveMode), (primitiveMode))                                         \
    X(void, glEndTransformFeedback, (), ())                                                                            \
    X(void, glTransformFeedbackVaryings,                                                                               \
      (GLuint program, GLsizei count, const GLchar* const* varyings, GLenum bufferMode),                               \
      (program, count, varyings, bufferMode))                                                                          \
    X(void, glTexImage3D,                                                                                              \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border,   \
       GLenum format, GLenum type, const void* pixels),                                                                \
      (target, level, internalformat, width, height, depth, border, format, type, pixels))                             \
    X(void, glTexSubImage3D,                                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height,         \
       GLsizei depth, GLenum format, GLenum type, const void* pixels),                                                 \
      (target, level, xoffset, yoffset, zoffset, width, height, depth, format, type, pixels))                          \
    X(void, glCompressedTexImage3D,                                                                                    \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border,  \
       GLsizei imageSize, const void* data),                                                                           \
      (target, level, internalformat, width, height, depth, border, imageSize, data))                                  \
    X(void, glTexStorage2D, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height),     \
      (target, levels, internalformat, width, height))                                                                 \
    X(void, glTexStorage3D,                                                                                            \
      (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth),            \
      (target, levels, internalformat, width, height, depth))                                                          \
    X(void, glBlitFramebuffer,                                                                                         \
      (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,         \
       GLbitfield mask, GLenum filter),                                                                                \
      (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter))                                          \
    X(void, glRenderbufferStorageMultisample,                                                                          \
      (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height),                          \
      (target, samples, internalformat, width, height))                                                                \
    X(const GLubyte*, glGetStringi, (GLenum name, GLuint index), (name, index))                                        \
    X(void*, glMapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),                 \
      (target, offset, length, access))                                                                                \
    X(GLboolean, glUnmapBuffer, (GLenum target), (target))                                                             \
    X(void, glFlushMappedBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length), (target, offset, length))   \
    X(void, glInvalidateFramebuffer, (GLenum target, GLsizei numAttachments, const GLenum* attachments),               \
      (target, numAttachments, attachments))                                                                           \
    X(void, glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instancecount),                   \
      (mode, first, count, instancecount))                                                                             \
    X(void, glDrawElementsInstanced,                                                                                   \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount),                           \
      (mode, count, type, indices, instancecount))                                                                     \
    X(void, glCopyBufferSubData,                                                                                       \
      (GLenum readTarget, GLenum writeTarget, GLintptr readOffset, GLintptr writeOffset, GLsizeiptr size),             \
      (readTarget, writeTarget, readOffset, writeOffset, size))                                                        \
    X(void, glDrawBuffers, (GLsizei n, const GLenum* bufs), (n, bufs))                                                 \
    X(void, glReadBuffer, (GLenum src), (src))                                                                         \
    X(void, glBindBufferBase, (GLenum target, GLuint index, GLuint buffer), (target, index, buffer))                   \
    X(void, glGetActiveUniformsiv,                                                                                     \
      (GLuint program, GLsizei count, const GLuint* indices, GLenum pname, GLint* params),                             \
      (program, count, indices, pname, params))                                                                        \
    X(GLuint, glGetUniformBlockIndex, (GLuint program, const GLchar* name), (program, name))                         \
    X(void, glGetActiveUniformBlockiv, (GLuint program, GLuint block, GLenum pname, GLint* params),                    \
      (program, block, pname, params))                                                                                 \
    X(void, glGetActiveUniformBlockName,                                                                               \
      (GLuint program, GLuint block, GLsizei bufSize, GLsizei* length, GLchar* name),                                  \
      (program, block, bufSize, length, name))                                                                         \
    X(void, glUniformBlockBinding, (GLuint program, GLuint block, GLuint binding), (program, block, binding))          \
    X(void, glVertexAttribIPointer, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer),      \
      (index, size, type, stride, pointer))                                                                            \
    X(void, glGenSamplers, (GLsizei n, GLuint* samplers), (n, samplers))                                               \
    X(void, glDeleteSamplers, (GLsizei n, const GLuint* samplers), (n, samplers))                                      \
    X(void, glBindSampler, (GLuint unit, GLuint sampler), (unit, sampler))                                             \
    X(void, glSamplerParameteri, (GLuint sampler, GLenum pname, GLint param), (sampler, pname, param))                 \
    X(void, glProgramUniform1fv, (GLuint p, GLint l, GLsizei c, const GLfloat* v), (p, l, c, v))                       \
    X(void, glProgramUniform2fv, (GLuint p, GLint l, GLsizei c, const GLfloat* v), (p, l, c, v))                       \
    X(void, glProgramUniform3fv, (GLuint p, GLint l, GLsizei c, const GLfloat* v), (p, l, c, v))                       \
    X(void, glProgramUniform4fv, (GLuint p, GLint l, GLsizei c, const GLfloat* v), (p, l, c, v))                       \
    X(void, glProgramUniform1iv, (GLuint p, GLint l, GLsizei c, const GLint* v), (p, l, c, v))                         \
    X(void, glProgramUniform2iv, (GLuint p, GLint l, GLsizei c, const GLint* v), (p, l, c, v))                         \
    X(void, glProgramUniform3iv, (GLuint p, GLint l, GLsizei c, const GLint* v), (p, l, c, v))                         \
    X(void, glProgramUniform4iv, (GLuint p, GLint l, GLsizei c, const GLint* v), (p, l, c, v))                         \
    X(void, glProgramUniform1uiv, (GLuint p, GLint l, GLsizei c, const GLuint* v), (p, l, c, v))                       \
    X(void, glProgramUniform2uiv, (GLuint p, GLint l, GLsizei c, const GLuint* v), (p, l, c, v))                       \
    X(void, glProgramUniform3uiv, (GLuint p, GLint l, GLsizei c, const GLuint* v), (p, l, c, v))                       \
    X(void, glProgramUniform4uiv, (GLuint p, GLint l, GLsizei c, const GLuint* v), (p, l, c, v))                       \
    X(void, glProgramUniformMatrix2fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v), (p, l, c, t, v)) \
    X(void, glProgramUniformMatrix3fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v), (p, l, c, t, v)) \
    X(void, glProgramUniformMatrix4fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v), (p, l, c, t, v)) \
    X(void, glProgramUniformMatrix2x3fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v),                \
      (p, l, c, t, v))                                                                                                 \
    X(void, glProgramUniformMatrix3x2fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v),                \
      (p, l, c, t, v))                                                                                                 \
    X(void, glProgramUniformMatrix2x4fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v),                \
      (p, l, c, t, v))                                                                                                 \
    X(void, glProgramUniformMatrix4x2fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v),                \
      (p, l, c, t, v))                                                                                                 \
    X(void, glProgramUniformMatrix3x4fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v),                \
      (p, l, c, t, v))                                                                                                 \
    X(void, glProgramUniformMatrix4x3fv, (GLuint p, GLint l, GLsizei c, GLboolean t, const GLfloat* v),                \
      (p, l, c, t, v))                                                                                                 \
    X(void, glBindImageTexture,                                                                                        \
      (GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access, GLenum format),        \
      (unit, texture, level, layered, layer, access, format))                                                          \
    X(void, glDispatchCompute, (GLuint x, GLuint y, GLuint z), (x, y, z))                                              \
    X(void, glGetProgramInterfaceiv, (GLuint program, GLenum iface, GLenum pname, GLint* params),                      \
      (program, iface, pname, params))                                                                                 \
    X(void, glGetProgramResourceName,                                                                                  \
      (GLuint program, GLenum iface, GLuint index, GLsizei bufSize, GLsizei* length, GLchar* name),                    \
      (program, iface, index, bufSize, length, name))                                                                  \
    X(void, glGetProgramResourceiv,                                                                                    \
      (GLuint program, GLenum iface, GLuint index, GLsizei propCount, const GLenum* props, GLsizei count,              \
       GLsizei* length, GLint* params),                                                                                \
      (program, iface, index, propCount, props, count, length, params))                                                \
    X(void, glDrawArraysIndirect, (GLenum mode, const void* indirect), (mode, indirect))                               \
    X(void, glMemoryBarrier, (GLbitfield barriers), (barriers))                                                        \
    X(void, glPatchParameteri, (GLenum pname, GLint value), (pname, value))                                            \
    X(void, glDrawElementsBaseVertex,                                                                                  \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLint basevertex),                                \
      (mode, count, type, indices, basevertex))                                                                        \
    X(void, glDrawElementsInstancedBaseVertex,                                                                         \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount, GLint basevertex),         \
      (mode, count, type, indices, instancecount, basevertex))                                                         \
    X(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))                                                   \
    X(void, glClearDepth, (GLdouble depth), (depth))                                                                   \
    X(void, glDrawBuffer, (GLenum buf), (buf))                                                                         \
    X(void, glFramebufferTexture2DMultisample,                                                                         \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, GLsizei samples),              \
      (target, attachment, textarget, texture, level, samples))                                                        \
    X(void, glLabelObject, (GLenum type, GLuint object, GLsizei length, const GLchar* label),                          \
      (type, object, length, label))                                                                                   \
    X(void, glBlendBarrier, (), ())

// The slots are named after the core entry point; extension forms fill the
// same slot (glDiscardFramebufferEXT the invalidate slot, glLabelObjectEXT the
// label slot, and so on).
struct GLEntryPoints
{
#define VELTO_GLES_SLOT(ret, name, params, args) ret(GL_APIENTRY* name) params = nullptr;
    VELTO_GLES_ENTRY_POINTS(VELTO_GLES_SLOT)
#undef VELTO_GLES_SLOT
};

// Where entry points come from. core: looked up unconditionally (null when
// absent); extension: asked only for names of extensions the driver lists.
struct GLEntryPointSource
{
    void* (*core)(const char* name, void* user) = nullptr;
    void* (*extension)(const char* name, void* user) = nullptr;
    void* user = nullptr;
};

// The process image and EGL's lookup.
const GLEntryPointSource& GetSystemGLEntryPointSource();
// Null when the process has no such symbol (opened once, never closed).
void* LookupGLEntryPoint(const char* name);
// Fills every slot from the source's core lookup (no extension forms).
void LoadCoreGLEntryPoints(GLEntryPoints& table, const GLEntryPointSource& source);
