/*
 * Keeps one macro list of GL functions and expands it into a struct with one typed function
 * pointer per entry, so the list is the single place where a name and its signature are written. A
 * table starts with null slots and is of use only after a loader has run over it with a lookup
 * source. The source is a pair of callbacks plus a context pointer, which lets the same loading
 * path serve the real driver or a substitute. A slot can stay null when the lookup finds nothing,
 * so code that uses an optional function has to test its slot before calling through it.
 */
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
    X(GLsync, glFenceSync, (GLenum condition, GLbitfield flags), (condition, flags))                                   \
    X(GLenum, glClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout))             \
    X(void, glDeleteSync, (GLsync sync), (sync))                                                                       \
    X(void, glFramebufferRenderbuffer,                                                                                 \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                              \
      (target, attachment, renderbuffertarget, renderbuffer))                                                          \
    X(void, glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), \
      (target, attachment, textarget, texture, level))                                                                 \
    X(void, glFrontFace, (GLenum mode), (mode))                                                                        \
    X(void, glGenBuffers, (GLsizei n, GLuint * names), (n, names))                                                     \
    X(void, glGenerateMipmap, (GLenum target), (target))                                                               \
    X(void, glGenFramebuffers, (GLsizei n, GLuint * names), (n, names))                                                \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint * names), (n, names))                                               \
    X(void, glGenTextures, (GLsizei n, GLuint * names), (n, names))                                                    \
    X(void, glGetActiveUniform,                                                                                        \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type, GLchar * name),   \
      (program, index, bufSize, length, size, type, name))                                                             \
    X(GLenum, glGetError, (), ())                                                                                      \
    X(void, glGetIntegerv, (GLenum pname, GLint * data), (pname, data))                                                \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params), (program, pname, params))                  \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * log),                    \
      (program, bufSize, length, log))                                                                                 \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params), (shader, pname, params))                     \
    X(void, glGetShaderSource, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * source),                    \
      (shader, bufSize, length, source))                                                                               \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * log),                      \
      (shader, bufSize, length, log))                                                                                  \
    X(const GLubyte*, glGetString, (GLenum name), (name))                                                              \
    X(void, glGetUniformiv, (GLuint program, GLint location, GLint * params), (program, location, params))             \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))                              \
    X(void, glLinkProgram, (GLuint program), (program))                                                                \
    X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                                \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                                         \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), \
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
    X(void, glGenVertexArrays, (GLsizei n, GLuint * arrays), (n, arrays))                                              \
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
    X(GLuint, glGetUniformBlockIndex, (GLuint program, const GLchar* name), (program, name))                           \
    X(void, glGetActiveUniformBlockiv, (GLuint program, GLuint block, GLenum pname, GLint * params),                   \
      (program, block, pname, params))                                                                                 \
    X(void, glGetActiveUniformBlockName,                                                                               \
      (GLuint program, GLuint block, GLsizei bufSize, GLsizei * length, GLchar * name),                                \
      (program, block, bufSize, length, name))                                                                         \
    X(void, glUniformBlockBinding, (GLuint program, GLuint block, GLuint binding), (program, block, binding))          \
    X(void, glUniform1uiv, (GLint location, GLsizei count, const GLuint* value), (location, count, value))             \
    X(void, glUniform2uiv, (GLint location, GLsizei count, const GLuint* value), (location, count, value))             \
    X(void, glUniform3uiv, (GLint location, GLsizei count, const GLuint* value), (location, count, value))             \
    X(void, glUniform4uiv, (GLint location, GLsizei count, const GLuint* value), (location, count, value))             \
    X(void, glGetUniformuiv, (GLuint program, GLint location, GLuint * params), (program, location, params))           \
    X(void, glVertexAttribIPointer, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer),      \
      (index, size, type, stride, pointer))                                                                            \
    X(void, glGenSamplers, (GLsizei n, GLuint * samplers), (n, samplers))                                              \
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
    X(void, glGetProgramInterfaceiv, (GLuint program, GLenum iface, GLenum pname, GLint * params),                     \
      (program, iface, pname, params))                                                                                 \
    X(void, glGetProgramResourceName,                                                                                  \
      (GLuint program, GLenum iface, GLuint index, GLsizei bufSize, GLsizei * length, GLchar * name),                  \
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
    X(void, glBlendBarrier, (), ())                                                                                    \
    X(void, glCopyTexImage2D,                                                                                          \
      (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height,             \
       GLint border),                                                                                                  \
      (target, level, internalformat, x, y, width, height, border))                                                    \
    X(GLboolean, glIsEnabled, (GLenum cap), (cap))                                                                     \
    X(void, glGetActiveAttrib,                                                                                         \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei * length, GLint * size, GLenum * type, GLchar * name),   \
      (program, index, bufSize, length, size, type, name))                                                             \
    X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name))                               \
    X(void, glGetFramebufferAttachmentParameteriv, (GLenum target, GLenum attachment, GLenum pname, GLint * params),   \
      (target, attachment, pname, params))                                                                             \
    X(void, glValidateProgram, (GLuint program), (program))                                                            \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params), (target, pname, params))               \
    X(void, glGetVertexAttribfv, (GLuint index, GLenum pname, GLfloat * params), (index, pname, params))               \
    X(void, glGetVertexAttribiv, (GLuint index, GLenum pname, GLint * params), (index, pname, params))                 \
    X(void, glGetVertexAttribPointerv, (GLuint index, GLenum pname, void** pointer), (index, pname, pointer))          \
    X(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params), (target, pname, params))             \
    X(void, glGenQueries, (GLsizei n, GLuint * ids), (n, ids))                                                         \
    X(void, glDeleteQueries, (GLsizei n, const GLuint* ids), (n, ids))                                                 \
    X(void, glBeginQuery, (GLenum target, GLuint id), (target, id))                                                    \
    X(void, glEndQuery, (GLenum target), (target))                                                                     \
    X(void, glGetQueryObjectuiv, (GLuint id, GLenum pname, GLuint * params), (id, pname, params))                      \
    X(void, glBindTransformFeedback, (GLenum target, GLuint id), (target, id))                                         \
    X(void, glDeleteTransformFeedbacks, (GLsizei n, const GLuint* ids), (n, ids))                                      \
    X(void, glGenTransformFeedbacks, (GLsizei n, GLuint * ids), (n, ids))                                              \
    X(void, glGetIntegeri_v, (GLenum target, GLuint index, GLint * data), (target, index, data))                       \
    X(void, glGetProgramBinary,                                                                                        \
      (GLuint program, GLsizei bufSize, GLsizei * length, GLenum * binaryFormat, void* binary),                        \
      (program, bufSize, length, binaryFormat, binary))                                                                \
    X(void, glProgramBinary, (GLuint program, GLenum binaryFormat, const void* binary, GLsizei length),                \
      (program, binaryFormat, binary, length))                                                                         \
    X(void, glProgramParameteri, (GLuint program, GLenum pname, GLint value), (program, pname, value))                 \
    X(void, glGetInternalformativ,                                                                                     \
      (GLenum target, GLenum internalformat, GLenum pname, GLsizei bufSize, GLint * params),                           \
      (target, internalformat, pname, bufSize, params))                                                                \
    X(void, glTexStorage2DMultisample,                                                                                 \
      (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height,                           \
       GLboolean fixedsamplelocations),                                                                                \
      (target, samples, internalformat, width, height, fixedsamplelocations))                                          \
    X(void, glPatchParameterfv, (GLenum pname, const GLfloat* values), (pname, values))                                \
    X(void, glCreateTextures, (GLenum target, GLsizei n, GLuint * textures), (target, n, textures))                    \
    X(void, glBindTextureUnit, (GLuint unit, GLuint texture), (unit, texture))                                         \
    X(void, glTextureStorage1D, (GLuint texture, GLsizei levels, GLenum internalformat, GLsizei width),                \
      (texture, levels, internalformat, width))                                                                        \
    X(void, glTextureStorage2D,                                                                                        \
      (GLuint texture, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height),                          \
      (texture, levels, internalformat, width, height))                                                                \
    X(void, glTextureStorage2DMultisample,                                                                             \
      (GLuint texture, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height,                          \
       GLboolean fixedsamplelocations),                                                                                \
      (texture, samples, internalformat, width, height, fixedsamplelocations))                                         \
    X(void, glTextureStorage3D,                                                                                        \
      (GLuint texture, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth),           \
      (texture, levels, internalformat, width, height, depth))                                                         \
    X(void, glTextureStorage3DMultisample,                                                                             \
      (GLuint texture, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth,           \
       GLboolean fixedsamplelocations),                                                                                \
      (texture, samples, internalformat, width, height, depth, fixedsamplelocations))                                  \
    X(void, glTextureSubImage1D,                                                                                       \
      (GLuint texture, GLint level, GLint xoffset, GLsizei width, GLenum format, GLenum type, const void* pixels),     \
      (texture, level, xoffset, width, format, type, pixels))                                                          \
    X(void, glTextureSubImage2D,                                                                                       \
      (GLuint texture, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,        \
       GLenum type, const void* pixels),                                                                               \
      (texture, level, xoffset, yoffset, width, height, format, type, pixels))                                         \
    X(void, glTextureSubImage3D,                                                                                       \
      (GLuint texture, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height,        \
       GLsizei depth, GLenum format, GLenum type, const void* pixels),                                                 \
      (texture, level, xoffset, yoffset, zoffset, width, height, depth, format, type, pixels))                         \
    X(void, glTextureBuffer, (GLuint texture, GLenum internalformat, GLuint buffer),                                   \
      (texture, internalformat, buffer))                                                                               \
    X(void, glTextureBufferRange,                                                                                      \
      (GLuint texture, GLenum internalformat, GLuint buffer, GLintptr offset, GLsizeiptr size),                        \
      (texture, internalformat, buffer, offset, size))                                                                 \
    X(void, glTextureParameteri, (GLuint texture, GLenum pname, GLint param), (texture, pname, param))                 \
    X(void, glTextureParameteriv, (GLuint texture, GLenum pname, const GLint* param), (texture, pname, param))         \
    X(void, glTextureParameterIiv, (GLuint texture, GLenum pname, const GLint* params), (texture, pname, params))      \
    X(void, glTextureParameterIuiv, (GLuint texture, GLenum pname, const GLuint* params), (texture, pname, params))    \
    X(void, glTextureParameterf, (GLuint texture, GLenum pname, GLfloat param), (texture, pname, param))               \
    X(void, glTextureParameterfv, (GLuint texture, GLenum pname, const GLfloat* param), (texture, pname, param))       \
    X(void, glCompressedTextureSubImage1D,                                                                             \
      (GLuint texture, GLint level, GLint xoffset, GLsizei width, GLenum format, GLsizei imageSize, const void* data), \
      (texture, level, xoffset, width, format, imageSize, data))                                                       \
    X(void, glCompressedTextureSubImage2D,                                                                             \
      (GLuint texture, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,        \
       GLsizei imageSize, const void* data),                                                                           \
      (texture, level, xoffset, yoffset, width, height, format, imageSize, data))                                      \
    X(void, glCompressedTextureSubImage3D,                                                                             \
      (GLuint texture, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height,        \
       GLsizei depth, GLenum format, GLsizei imageSize, const void* data),                                             \
      (texture, level, xoffset, yoffset, zoffset, width, height, depth, format, imageSize, data))                      \
    X(void, glCopyTextureSubImage1D, (GLuint texture, GLint level, GLint xoffset, GLint x, GLint y, GLsizei width),    \
      (texture, level, xoffset, x, y, width))                                                                          \
    X(void, glCopyTextureSubImage2D,                                                                                   \
      (GLuint texture, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height),    \
      (texture, level, xoffset, yoffset, x, y, width, height))                                                         \
    X(void, glCopyTextureSubImage3D,                                                                                   \
      (GLuint texture, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLint x, GLint y, GLsizei width,      \
       GLsizei height),                                                                                                \
      (texture, level, xoffset, yoffset, zoffset, x, y, width, height))                                                \
    X(void, glGenerateTextureMipmap, (GLuint texture), (texture))                                                      \
    X(void, glGetCompressedTextureImage, (GLuint texture, GLint level, GLsizei bufSize, void* pixels),                 \
      (texture, level, bufSize, pixels))                                                                               \
    X(void, glGetTextureImage,                                                                                         \
      (GLuint texture, GLint level, GLenum format, GLenum type, GLsizei bufSize, void* pixels),                        \
      (texture, level, format, type, bufSize, pixels))                                                                 \
    X(void, glGetTextureLevelParameterfv, (GLuint texture, GLint level, GLenum pname, GLfloat * params),               \
      (texture, level, pname, params))                                                                                 \
    X(void, glGetTextureLevelParameteriv, (GLuint texture, GLint level, GLenum pname, GLint * params),                 \
      (texture, level, pname, params))                                                                                 \
    X(void, glGetTextureParameterfv, (GLuint texture, GLenum pname, GLfloat * params), (texture, pname, params))       \
    X(void, glGetTextureParameteriv, (GLuint texture, GLenum pname, GLint * params), (texture, pname, params))         \
    X(void, glBlitNamedFramebuffer,                                                                                    \
      (GLuint readFramebuffer, GLuint drawFramebuffer, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,             \
       GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter),                            \
      (readFramebuffer, drawFramebuffer, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter))        \
    X(void, glClearNamedFramebufferfi,                                                                                 \
      (GLuint framebuffer, GLenum buffer, GLint drawbuffer, GLfloat depth, GLint stencil),                             \
      (framebuffer, buffer, drawbuffer, depth, stencil))                                                               \
    X(void, glClearNamedFramebufferfv, (GLuint framebuffer, GLenum buffer, GLint drawbuffer, const GLfloat* value),    \
      (framebuffer, buffer, drawbuffer, value))                                                                        \
    X(void, glClearNamedFramebufferiv, (GLuint framebuffer, GLenum buffer, GLint drawbuffer, const GLint* value),      \
      (framebuffer, buffer, drawbuffer, value))                                                                        \
    X(void, glClearNamedFramebufferuiv, (GLuint framebuffer, GLenum buffer, GLint drawbuffer, const GLuint* value),    \
      (framebuffer, buffer, drawbuffer, value))                                                                        \
    X(GLenum, glCheckNamedFramebufferStatus, (GLuint framebuffer, GLenum target), (framebuffer, target))               \
    X(void, glGetNamedFramebufferParameteriv, (GLuint framebuffer, GLenum pname, GLint * param),                       \
      (framebuffer, pname, param))                                                                                     \
    X(void, glGetNamedFramebufferAttachmentParameteriv,                                                                \
      (GLuint framebuffer, GLenum attachment, GLenum pname, GLint * params), (framebuffer, attachment, pname, params)) \
    X(void, glInvalidateNamedFramebufferData, (GLuint framebuffer, GLsizei numAttachments, const GLenum* attachments), \
      (framebuffer, numAttachments, attachments))                                                                      \
    X(void, glInvalidateNamedFramebufferSubData,                                                                       \
      (GLuint framebuffer, GLsizei numAttachments, const GLenum* attachments, GLint x, GLint y, GLsizei width,         \
       GLsizei height),                                                                                                \
      (framebuffer, numAttachments, attachments, x, y, width, height))                                                 \
    X(void, glNamedFramebufferDrawBuffer, (GLuint framebuffer, GLenum buf), (framebuffer, buf))                        \
    X(void, glNamedFramebufferDrawBuffers, (GLuint framebuffer, GLsizei n, const GLenum* bufs),                        \
      (framebuffer, n, bufs))                                                                                          \
    X(void, glNamedFramebufferParameteri, (GLuint framebuffer, GLenum pname, GLint param),                             \
      (framebuffer, pname, param))                                                                                     \
    X(void, glNamedFramebufferReadBuffer, (GLuint framebuffer, GLenum src), (framebuffer, src))                        \
    X(void, glNamedFramebufferRenderbuffer,                                                                            \
      (GLuint framebuffer, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),                         \
      (framebuffer, attachment, renderbuffertarget, renderbuffer))                                                     \
    X(void, glNamedFramebufferTexture, (GLuint framebuffer, GLenum attachment, GLuint texture, GLint level),           \
      (framebuffer, attachment, texture, level))                                                                       \
    X(void, glNamedFramebufferTextureLayer,                                                                            \
      (GLuint framebuffer, GLenum attachment, GLuint texture, GLint level, GLint layer),                               \
      (framebuffer, attachment, texture, level, layer))                                                                \
    X(void, glCreateBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                              \
    X(void, glClearNamedBufferData,                                                                                    \
      (GLuint buffer, GLenum internalformat, GLenum format, GLenum type, const void* data),                            \
      (buffer, internalformat, format, type, data))                                                                    \
    X(void, glClearNamedBufferSubData,                                                                                 \
      (GLuint buffer, GLenum internalformat, GLintptr offset, GLsizeiptr size, GLenum format, GLenum type,             \
       const void* data),                                                                                              \
      (buffer, internalformat, offset, size, format, type, data))                                                      \
    X(void, glNamedBufferStorage, (GLuint buffer, GLsizeiptr size, const void* data, GLbitfield flags),                \
      (buffer, size, data, flags))                                                                                     \
    X(void, glNamedBufferData, (GLuint buffer, GLsizeiptr size, const void* data, GLenum usage),                       \
      (buffer, size, data, usage))                                                                                     \
    X(void, glNamedBufferSubData, (GLuint buffer, GLintptr offset, GLsizeiptr size, const void* data),                 \
      (buffer, offset, size, data))                                                                                    \
    X(void, glCopyNamedBufferSubData,                                                                                  \
      (GLuint readBuffer, GLuint writeBuffer, GLintptr readOffset, GLintptr writeOffset, GLsizeiptr size),             \
      (readBuffer, writeBuffer, readOffset, writeOffset, size))                                                        \
    X(void, glFlushMappedNamedBufferRange, (GLuint buffer, GLintptr offset, GLsizeiptr length),                        \
      (buffer, offset, length))                                                                                        \
    X(void*, glMapNamedBuffer, (GLuint buffer, GLenum access), (buffer, access))                                       \
    X(void*, glMapNamedBufferRange, (GLuint buffer, GLintptr offset, GLsizeiptr length, GLbitfield access),            \
      (buffer, offset, length, access))                                                                                \
    X(GLboolean, glUnmapNamedBuffer, (GLuint buffer), (buffer))                                                        \
    X(void, glGetNamedBufferSubData, (GLuint buffer, GLintptr offset, GLsizeiptr size, void* data),                    \
      (buffer, offset, size, data))                                                                                    \
    X(void, glGetNamedBufferParameteri64v, (GLuint buffer, GLenum pname, GLint64 * params), (buffer, pname, params))   \
    X(void, glGetNamedBufferParameteriv, (GLuint buffer, GLenum pname, GLint * params), (buffer, pname, params))       \
    X(void, glGetNamedBufferPointerv, (GLuint buffer, GLenum pname, void** params), (buffer, pname, params))           \
    X(void, glCreateRenderbuffers, (GLsizei n, GLuint * renderbuffers), (n, renderbuffers))                            \
    X(void, glNamedRenderbufferStorage, (GLuint renderbuffer, GLenum internalformat, GLsizei width, GLsizei height),   \
      (renderbuffer, internalformat, width, height))                                                                   \
    X(void, glNamedRenderbufferStorageMultisample,                                                                     \
      (GLuint renderbuffer, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height),                    \
      (renderbuffer, samples, internalformat, width, height))                                                          \
    X(void, glGetNamedRenderbufferParameteriv, (GLuint renderbuffer, GLenum pname, GLint * params),                    \
      (renderbuffer, pname, params))                                                                                   \
    X(void, glCreateProgramPipelines, (GLsizei n, GLuint * pipelines), (n, pipelines))                                 \
    X(void, glCreateQueries, (GLenum target, GLsizei n, GLuint * ids), (target, n, ids))                               \
    X(void, glCreateSamplers, (GLsizei n, GLuint * samplers), (n, samplers))                                           \
    X(void, glCreateTransformFeedbacks, (GLsizei n, GLuint * ids), (n, ids))                                           \
    X(void, glTransformFeedbackBufferBase, (GLuint xfb, GLuint index, GLuint buffer), (xfb, index, buffer))            \
    X(void, glTransformFeedbackBufferRange,                                                                            \
      (GLuint xfb, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size), (xfb, index, buffer, offset, size)) \
    X(void, glGetTransformFeedbacki64_v, (GLuint xfb, GLenum pname, GLuint index, GLint64 * param),                    \
      (xfb, pname, index, param))                                                                                      \
    X(void, glGetTransformFeedbacki_v, (GLuint xfb, GLenum pname, GLuint index, GLint * param),                        \
      (xfb, pname, index, param))                                                                                      \
    X(void, glGetTransformFeedbackiv, (GLuint xfb, GLenum pname, GLint * param), (xfb, pname, param))                  \
    X(void, glCreateVertexArrays, (GLsizei n, GLuint * arrays), (n, arrays))                                           \
    X(void, glDisableVertexArrayAttrib, (GLuint vaobj, GLuint index), (vaobj, index))                                  \
    X(void, glEnableVertexArrayAttrib, (GLuint vaobj, GLuint index), (vaobj, index))                                   \
    X(void, glGetVertexArrayIndexed64iv, (GLuint vaobj, GLuint index, GLenum pname, GLint64 * param),                  \
      (vaobj, index, pname, param))                                                                                    \
    X(void, glGetVertexArrayIndexediv, (GLuint vaobj, GLuint index, GLenum pname, GLint * param),                      \
      (vaobj, index, pname, param))                                                                                    \
    X(void, glGetVertexArrayiv, (GLuint vaobj, GLenum pname, GLint * param), (vaobj, pname, param))                    \
    X(void, glVertexArrayAttribBinding, (GLuint vaobj, GLuint attribindex, GLuint bindingindex),                       \
      (vaobj, attribindex, bindingindex))                                                                              \
    X(void, glVertexArrayAttribFormat,                                                                                 \
      (GLuint vaobj, GLuint attribindex, GLint size, GLenum type, GLboolean normalized, GLuint relativeoffset),        \
      (vaobj, attribindex, size, type, normalized, relativeoffset))                                                    \
    X(void, glVertexArrayAttribIFormat,                                                                                \
      (GLuint vaobj, GLuint attribindex, GLint size, GLenum type, GLuint relativeoffset),                              \
      (vaobj, attribindex, size, type, relativeoffset))                                                                \
    X(void, glVertexArrayAttribLFormat,                                                                                \
      (GLuint vaobj, GLuint attribindex, GLint size, GLenum type, GLuint relativeoffset),                              \
      (vaobj, attribindex, size, type, relativeoffset))                                                                \
    X(void, glVertexArrayBindingDivisor, (GLuint vaobj, GLuint bindingindex, GLuint divisor),                          \
      (vaobj, bindingindex, divisor))                                                                                  \
    X(void, glVertexArrayElementBuffer, (GLuint vaobj, GLuint buffer), (vaobj, buffer))                                \
    X(void, glVertexArrayVertexBuffer,                                                                                 \
      (GLuint vaobj, GLuint bindingindex, GLuint buffer, GLintptr offset, GLsizei stride),                             \
      (vaobj, bindingindex, buffer, offset, stride))                                                                   \
    X(void, glVertexArrayVertexBuffers,                                                                                \
      (GLuint vaobj, GLuint first, GLsizei count, const GLuint* buffers, const GLintptr* offsets,                      \
       const GLsizei* strides),                                                                                        \
      (vaobj, first, count, buffers, offsets, strides))                                                                \
    X(void, glQueryCounter, (GLuint id, GLenum target), (id, target))                                                  \
    X(void, glGetQueryObjectui64v, (GLuint id, GLenum pname, GLuint64 * params), (id, pname, params))                  \
    X(void, glResolveMultisampleFramebuffer, (), ())                                                                   \
    X(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))                                                     \
    X(void, glDebugMessageControl,                                                                                     \
      (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint* ids, GLboolean enabled),              \
      (source, type, severity, count, ids, enabled))                                                                   \
    X(void, glDebugMessageCallback, (GLDEBUGPROC callback, const void* userParam), (callback, userParam))              \
    X(void, glDebugMessageInsert,                                                                                      \
      (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* buf),                     \
      (source, type, id, severity, length, buf))                                                                       \
    X(void, glObjectLabel, (GLenum identifier, GLuint name, GLsizei length, const GLchar* label),                      \
      (identifier, name, length, label))                                                                               \
    X(void, glGetObjectLabel, (GLenum identifier, GLuint name, GLsizei bufSize, GLsizei * length, GLchar * label),     \
      (identifier, name, bufSize, length, label))                                                                      \
    X(void, glPushDebugGroup, (GLenum source, GLuint id, GLsizei length, const GLchar* message),                       \
      (source, id, length, message))                                                                                   \
    X(void, glPopDebugGroup, (), ())                                                                                   \
    X(void, glPushGroupMarker, (GLsizei length, const GLchar* marker), (length, marker))                               \
    X(void, glPopGroupMarker, (), ())                                                                                  \
    X(void, glGetLabelObject, (GLenum type, GLuint object, GLsizei bufSize, GLsizei * length, GLchar * label),         \
      (type, object, bufSize, length, label))                                                                          \
    X(void*, glMapBuffer, (GLenum target, GLenum access), (target, access))

// The slots are named after the core entry point; extension forms fill the
// same slot (glDiscardFramebufferEXT the invalidate slot, glLabelObjectEXT the
// label slot, and so on).
struct GLEntryPoints
{
// Turns one list entry into one data member. For example, the glDepthFunc entry becomes
// void(GL_APIENTRY* glDepthFunc) (GLenum func) = nullptr, a pointer that takes one GLenum. The
// parameter list is wrapped in parentheses in the list so that its commas do not split it into
// several macro arguments. The args column is not used here, but the macro must still accept it
// because each entry passes four arguments; it is there for expansions that forward a call.
// GL_APIENTRY puts the platform's GL calling convention into the pointer type, and the null
// initializer makes an unfilled slot detectable.
#define VELTO_GLES_SLOT(ret, name, params, args) ret(GL_APIENTRY* name) params = nullptr;
    // The members come out in list order, with no separator needed because each expansion ends in
    // its own semicolon. Adding an entry to the list therefore adds a slot here, and listing a
    // name twice fails to compile as a duplicate member. Adding, removing or moving entries
    // changes the struct's layout, so everything that shares a table must be built against the
    // same list. Each type named in a signature, such as GLsync, GLDEBUGPROC or GLdouble, has to
    // be declared by the included GL header, even for functions that a given driver does not
    // offer.
    VELTO_GLES_ENTRY_POINTS(VELTO_GLES_SLOT)
#undef VELTO_GLES_SLOT
};

// Where entry points come from. core: looked up unconditionally (null when
// absent); extension: asked only for names of extensions the driver lists.
struct GLEntryPointSource
{
    // Takes the function name as a C string and returns its address as an untyped pointer, which
    // has to be converted to the slot's own type before it is stored. That conversion gives up
    // type checking, so a wrong signature in the list would show up only when the function is
    // called. This is a plain function pointer, so a capturing lambda cannot be assigned; state
    // goes through the user argument. It is null in a default-built source and must be set before
    // the source is handed to LoadCoreGLEntryPoints.
    void* (*core)(const char* name, void* user) = nullptr;
    // Has the same shape as core, but a non-null result here does not prove that the function
    // works, so the check of the driver's extension list has to come before the lookup and cannot
    // be replaced by a null test on the result. The name asked for may carry a suffix that the
    // slot lacks: the address found for glDiscardFramebufferEXT goes into glInvalidateFramebuffer.
    // This holds only for forms whose parameters and return type match the slot's, since the
    // untyped result hides any difference from the compiler.
    void* (*extension)(const char* name, void* user) = nullptr;
    // Opaque context for the user parameter of both callbacks, so core and extension share one
    // object. It lets a source, such as a recording fake, reach its own state without globals. The
    // struct holds a raw pointer and frees nothing, so whoever sets it must keep the object alive
    // for as long as lookups are made through this source or a copy of it. It may stay null when
    // the callbacks need no state.
    void* user = nullptr;
};

// The process image and EGL's lookup.
const GLEntryPointSource& GetSystemGLEntryPointSource();
// Null when the process has no such symbol (opened once, never closed).
void* LookupGLEntryPoint(const char* name);
// Fills every slot from the source's core lookup (no extension forms).
void LoadCoreGLEntryPoints(GLEntryPoints& table, const GLEntryPointSource& source);
