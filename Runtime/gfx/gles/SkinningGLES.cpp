#include "Runtime/gfx/gles/SkinningGLES.h"

#include "Runtime/core/log/LogAssert.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace
{
struct SkinProgram
{
    uint32_t program = 0;
    int bonesLocation = -1;
};
std::map<uint64_t, SkinProgram> gPrograms;

// Vertex layout of skinned meshes here: position (3 floats), normal (3
// floats), then per vertex bonesPerVertex (index, weight) pairs as an ivec4
// and a vec4 in a second stream.
std::string SkinningVertexText(int bonesPerVertex, int boneCount)
{
    std::string text = "#version 300 es\n";
    text += "#define BONE_COUNT " + std::to_string(boneCount) + "\n";
    text += "#define BONES_PER_VERTEX " + std::to_string(bonesPerVertex) + "\n";
    text += "layout(location = 0) in vec3 in_vertex;\n"
            "layout(location = 1) in vec3 in_normal;\n"
            "layout(location = 2) in ivec4 in_boneIndices;\n"
            "layout(location = 3) in vec4 in_boneWeights;\n"
            "uniform mat4 bones[BONE_COUNT];\n"
            "out vec3 out_vertex;\n"
            "out vec3 out_normal;\n"
            "void main()\n"
            "{\n"
            "    mat4 m = bones[in_boneIndices.x] * in_boneWeights.x;\n"
            "#if BONES_PER_VERTEX > 1\n"
            "    m += bones[in_boneIndices.y] * in_boneWeights.y;\n"
            "#endif\n"
            "#if BONES_PER_VERTEX > 2\n"
            "    m += bones[in_boneIndices.z] * in_boneWeights.z;\n"
            "    m += bones[in_boneIndices.w] * in_boneWeights.w;\n"
            "#endif\n"
            "    out_vertex = (m * vec4(in_vertex, 1.0)).xyz;\n"
            "    out_normal = normalize((m * vec4(in_normal, 0.0)).xyz);\n"
            "    gl_Position = vec4(out_vertex, 1.0);\n"
            "}\n";
    return text;
}

const char* const kFragmentText = "#version 300 es\nprecision mediump float;\nout vec4 color;\nvoid main() { color = vec4(0.0); }\n";

// Null when the program could not be built (nothing is cached then).
const SkinProgram* GetSkinProgram(CallLayerGLES& gl, int bonesPerVertex, int boneCount)
{
    const uint64_t key = SkinningProgramKey(bonesPerVertex, boneCount, 0);
    auto found = gPrograms.find(key);
    if (found != gPrograms.end())
        return &found->second;
    const std::string vertex = SkinningVertexText(bonesPerVertex, boneCount);
    uint32_t vs = gl.CreateShader(kGLStageVertex, vertex.c_str());
    uint32_t fs = gl.CreateShader(kGLStageFragment, kFragmentText);
    const bool ok = gl.CheckShader(vs) & gl.CheckShader(fs);
    if (!ok)
    {
        gl.DeleteShader(vs);
        gl.DeleteShader(fs);
        return nullptr;
    }
    uint32_t program = gl.CreateProgram(vs, 0, 0, 0, fs);
    const char* varyings[2] = {"out_vertex", "out_normal"};
    gl.GL().glTransformFeedbackVaryings(program, 2, varyings, GL_INTERLEAVED_ATTRIBS);
    gl.LinkProgram(program);
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    if (!gl.CheckProgram(program))
        return nullptr;
    SkinProgram& entry = gPrograms[key];
    entry.program = program;
    entry.bonesLocation = gl.GL().glGetUniformLocation(program, "bones");
    return &entry;
}
} // namespace

uint64_t SkinningProgramKey(int bonesPerVertex, int boneCount, uint32_t channelMask)
{
    // The whole bone count takes part: counts n and n + 128 need different
    // uniform arrays.
    return (static_cast<uint64_t>(static_cast<uint32_t>(boneCount)) << 32) |
           (static_cast<uint64_t>(channelMask & 0xFFFFFFu) << 8) | static_cast<uint64_t>(bonesPerVertex & 0xFF);
}

void ReleaseSkinningProgramsGLES(bool contextLost)
{
    CallLayerGLES* gl = GetCurrentCallLayerGLES();
    if (!contextLost && gl != nullptr)
        for (auto& entry : gPrograms)
            gl->DeleteProgram(entry.second.program);
    gPrograms.clear();
}

size_t GetSkinningProgramCountGLES()
{
    return gPrograms.size();
}

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    return Caps().hasTransformFeedback ? new GPUSkinPoseBuffer() : nullptr;
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    delete buffer;
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    if (buffer == nullptr || bones == nullptr || boneCount <= 0)
        return;
    buffer->boneCount = boneCount;
    buffer->bones.resize(static_cast<size_t>(boneCount) * 16);
    std::memcpy(buffer->bones.data(), bones, static_cast<size_t>(boneCount) * sizeof(Matrix4x4f));
}

void GfxDeviceGLES::SkinOnGPU(VertexBuffer* source, VertexBuffer* destination, GPUSkinPoseBuffer* poses,
                              int vertexCount, int bonesPerVertex, uint32_t)
{
    if (source == nullptr || destination == nullptr || poses == nullptr || vertexCount <= 0 || poses->boneCount <= 0)
        return;
    const int maxBones = std::max(1, Caps().maxVertexUniformComponents / 16 - 4);
    if (poses->boneCount > maxBones)
        return;
    const SkinProgram* program = GetSkinProgram(m_GL, std::clamp(bonesPerVertex, 1, 4), poses->boneCount);
    if (program == nullptr)
        return;
    const uint32_t sourceName = GetBufferName(source);
    VertexBufferGLES* out = static_cast<VertexBufferGLES*>(destination);
    const size_t outBytes = static_cast<size_t>(vertexCount) * 24;
    if (out->impl.GetStorage() == nullptr || out->impl.GetStorage()->GetSize() < outBytes)
        out->impl.Update(3, 0, outBytes, nullptr);
    DataBufferGLES* storage = out->impl.GetStorage();
    if (sourceName == 0 || storage == nullptr)
        return;
    storage->EnsureStorage(outBytes);
    // Draws need a complete framebuffer even with rasterisation off.
    BindPendingRenderTarget();
    m_GL.UseProgram(program->program);
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    m_GL.GL().glUniformMatrix4fv(program->bonesLocation, poses->boneCount, GL_FALSE, poses->bones.data());
    // Source: position and normal, then indices and weights, 56 bytes a vertex.
    const int stride = 24 + 16 + 16;
    m_GL.SetVertexAttribute(0, sourceName, kGLAttribFloat, 3, 0, stride, 0);
    m_GL.SetVertexAttribute(1, sourceName, kGLAttribFloat, 3, 0, stride, 12);
    m_GL.SetVertexAttribute(2, sourceName, kGLAttribInteger, 4, 4, stride, 24);
    m_GL.SetVertexAttribute(3, sourceName, kGLAttribFloat, 4, 0, stride, 40);
    for (int location = 4; location < Caps().gles.maxVertexAttribs; ++location)
        m_GL.DisableVertexAttribute(location);
    m_GL.BindTransformFeedbackBuffer(0, storage->GetName());
    m_GL.Enable(kGLCapRasterizerDiscard);
    m_GL.DrawCapture(kPrimitivePoints, vertexCount);
    m_GL.Disable(kGLCapRasterizerDiscard);
    m_GL.BindTransformFeedbackBuffer(0, 0);
    storage->MarkWritten();
    storage->MarkUsed();
}
