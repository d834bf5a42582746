/*
 * Moves bone matrices to the GPU, generates the vertex programs that apply them, and captures the
 * skinned vertices with transform feedback. Update packs a pose through a TFMethod, whose kind and
 * rounded bone count then help select the program in SkinOnGPU. Valid requests wait in gPending
 * with pointers to their pose, buffers and gPrograms entry until RunPendingSkinRequests works
 * through the queue and empties it. A pose needs an Update before it can be queued, and what a
 * request points to must live until the run. The matrix packing, generated text and attribute
 * setup describe the same data and must change together.
 */
#include "Runtime/gfx/gles/SkinningGLES.h"

#include "core/log/LogAssert.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace
{
// A call layer must be current, since the pointer is dereferenced untested. Code that may run
// without one asks GetCurrentCallLayerGLES itself.
CallLayerGLES& GL()
{
    return *GetCurrentCallLayerGLES();
}

// Adding 7 and clearing the low three bits gives 1 -> 8, 8 -> 8 and 9 -> 16. Programs are
// generated per bone count, so rounding lets poses of similar size share one.
int RoundUpTo8(int n)
{
    return (n + 7) & ~7;
}

// A bone takes three vec4 uniforms, and ten vec4 are held back. With 1024 components that is 256 -
// 10 = 246 vectors, or 82 bones; the comparison is strict, so 80 is the largest rounded count that
// fits.
bool FitsUniformArray(const GfxCapsGLES& caps, int n)
{
    return n < (caps.maxVertexUniformComponents / 4 - 10) / 3;
}

// One bone is three vec4 of 16 bytes, hence 48. A 16384-byte block holds 341 bones, so a rounded
// count of 336 fits and 344 does not.
bool FitsUniformBlock(const GfxCapsGLES& caps, int n)
{
    return caps.useUniformBuffersForSkinning && caps.maxUniformBlockSize / 48 >= n;
}

class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(const GfxCapsGLES& caps) : TFMethod(0), m_Caps(caps) {}
    float* BeginUpload(size_t floats) override
    {
        m_Data.resize(floats, 0.0f);
        return m_Data.data();
    }
    void EndUpload() override {}
    void Bind(int location) override
    {
        // glUniform4fv writes to the program in use, so Bind has to follow UseProgram. The
        // matrices stay in m_Data until then, which is why EndUpload has nothing to do.
        GL().GL().glUniform4fv(location, static_cast<GLsizei>(m_Data.size() / 4), m_Data.data());
    }
    void AfterDraw() override {}
    bool CanHold(int n) const override { return FitsUniformArray(m_Caps, n); }

private:
    const GfxCapsGLES& m_Caps;
    std::vector<float> m_Data;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(const GfxCapsGLES& caps) : TFMethod(1), m_Caps(caps) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    float* BeginUpload(size_t floats) override
    {
        // A fresh pooled buffer per upload: the last draw may still read the old one.
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        m_Buffer = GetBufferManagerGLES().AcquireBuffer(floats * 4, kBufferComputeConstant);
        return static_cast<float*>(m_Buffer->Map(0, floats * 4, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    }
    void EndUpload() override
    {
        // The buffer has to be unmapped before a draw may read it. Update skips this call when
        // BeginUpload returned null.
        m_Buffer->Unmap();
        m_Buffer->MarkWritten();
    }
    void Bind(int) override { GL().BindUniformBuffer(0, m_Buffer->GetName()); }
    void AfterDraw() override { m_Buffer->MarkUsed(); }
    bool CanHold(int n) const override { return FitsUniformBlock(m_Caps, n); }

private:
    const GfxCapsGLES& m_Caps;
    DataBufferGLES* m_Buffer = nullptr;
};

// Stores one bone per texture row, three RGBA float texels wide. Three textures take turns, moving
// on after a draw, so that the next upload does not write into the texture the last draw may still
// be reading.
class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(const GfxCapsGLES& caps) : TFMethod(2), m_Caps(caps) {}
    ~TextureTFMethod() override
    {
        // Without a call layer there is nothing to delete the textures through, so their names are
        // just forgotten.
        if (GetCurrentCallLayerGLES() == nullptr)
            return;
        for (uint32_t& name : m_Textures)
            if (name != 0)
                GL().DeleteTexture(name);
    }
    float* BeginUpload(size_t floats) override
    {
        // Twelve floats make one bone and so one row: 96 floats are 8 rows.
        m_Rows = static_cast<int>(floats / 12);
        m_Data.resize(floats, 0.0f);
        return m_Data.data();
    }
    void EndUpload() override
    {
        GfxDeviceGLES* device = GetGLESDeviceState();
        CallLayerGLES& gl = GL();
        uint32_t& name = m_Textures[m_Current];
        // Capacity is tracked per texture, so after a pose grows, each of the three is reallocated
        // when its own turn comes.
        const bool fresh = m_AllocatedRows[m_Current] < m_Rows;
        if (fresh)
        {
            if (name != 0)
                gl.DeleteTexture(name);
            name = gl.CreateTexture(2);
            m_AllocatedRows[m_Current] = m_Rows;
        }
        // The upload calls below act on the bound texture, so this must come first, for a new name
        // as well as an old one.
        device->BindTextureToUnit(name, 2, 0, 0);
        if (fresh)
        {
            gl.GL().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_Rows, 0, GL_RGBA, GL_FLOAT, m_Data.data());
            gl.SetTextureSampling(2, 0, 1, 0, false, 0.0f);
        }
        else
            gl.GL().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_Rows, GL_RGBA, GL_FLOAT, m_Data.data());
    }
    void Bind(int) override { GetGLESDeviceState()->BindTextureToUnit(m_Textures[m_Current], 2, 0, 0); }
    void AfterDraw() override
    {
        GetGLESDeviceState()->BindTextureToUnit(0, 2, 0, 0);
        m_Current = (m_Current + 1) % 3;
    }
    bool CanHold(int n) const override { return m_Caps.maxTextureSize >= n; }
    int GetCurrentIndex() const { return m_Current; }

private:
    const GfxCapsGLES& m_Caps;
    std::vector<float> m_Data;
    uint32_t m_Textures[3] = {};
    int m_AllocatedRows[3] = {};
    int m_Rows = 0;
    int m_Current = 0;
};

struct SkinProgramEntry
{
    uint32_t program = 0;
    uint32_t vertexShader = 0;
    int location = -1; // "bones" location or "MtxBlock" index
};

// Holds pointers and no copies: the matrices and vertices are those the buffers contain when the
// queue runs. DropSkinRequestsUsingGLES must therefore be called before one of these objects goes
// away.
struct SkinRequest
{
    const SkinProgramEntry* entry;
    VertexBuffer* source;
    VertexBuffer* skin;
    VertexBufferGLES* destination;
    TransformFeedbackSkinPoseBuffer* poses;
    int vertexCount;
    int bonesPerVertex;
    uint32_t channels;
};

// Keyed by SkinningProgramKey. Map nodes do not move on insertion, so requests can keep pointers
// to entries while further programs are added. A failed build stores nothing.
std::map<uint64_t, SkinProgramEntry> gPrograms;
uint32_t gFragmentShader = 0;
// Ordered by program; equal programs keep queue order.
std::multimap<uint32_t, SkinRequest> gPending;

// Bone data borrows two texture coordinate channels to pass through the ordinary vertex attribute
// setup. The skinned source stream carries no texture coordinates, so they do not clash.
constexpr int kBoneIndexChannel = kVertexChannelTexCoord1;
constexpr int kBoneWeightChannel = kVertexChannelTexCoord2;

// OpenGL ES does not link a graphics program without a fragment shader, so this minimal one is
// attached even though rasterisation is off while skinning runs.
const char* const kFragmentText =
    "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol "
    "= vec4(1.0, 1.0, 1.0, 1.0); }\n";

const SkinProgramEntry* BuildSkinProgram(uint64_t key, int n, int kind, int d, uint32_t f)
{
    CallLayerGLES& gl = GL();
    if (gFragmentShader == 0)
    {
        uint32_t fs = gl.CreateShader(kGLStageFragment, kFragmentText);
        if (!gl.CheckShader(fs))
        {
            ConsoleProblemPrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
        gFragmentShader = fs;
    }
    const std::string text = SkinningVertexTextGLES(n, kind, d, f);
    uint32_t vs = gl.CreateShader(kGLStageVertex, text.c_str());
    if (!gl.CheckShader(vs))
    {
        ConsoleProblemPrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    uint32_t program = gl.CreateProgram(vs, 0, 0, 0, gFragmentShader);
    // The capture order fixes the interleaved layout of the destination: position, normal,
    // tangent. It has to agree with SkinnedVertexStrideGLES.
    const char* varyings[3];
    int count = 0;
    if (f & kSkinChannelPosition)
        varyings[count++] = "out_pos";
    if (f & kSkinChannelNormal)
        varyings[count++] = "out_normal";
    if (f & kSkinChannelTangent)
        varyings[count++] = "out_tangent";
    // Captured varyings take effect at link time, so they must be named before LinkProgram.
    gl.GL().glTransformFeedbackVaryings(program, count, varyings, GL_INTERLEAVED_ATTRIBS);
    gl.LinkProgram(program);
    if (!gl.CheckProgram(program))
    {
        ConsoleProblemPrintf("ERROR: Unable to link Transform Feedback shader!\n");
        gl.DeleteShader(vs);
        return nullptr;
    }
    SkinProgramEntry entry;
    entry.program = program;
    entry.vertexShader = vs;
    if (kind == 1)
    {
        entry.location = static_cast<int>(gl.GL().glGetUniformBlockIndex(program, "MtxBlock"));
        // Ties the block to binding point 0, where UniformBufferTFMethod::Bind puts its buffer.
        gl.GL().glUniformBlockBinding(program, static_cast<GLuint>(entry.location), 0);
    }
    else
    {
        entry.location = gl.GL().glGetUniformLocation(program, "bones");
        if (kind == 2)
        {
            // glUniform1i writes to the program in use, so the program is made current first. The
            // sampler value stays with the program, so it is set just once.
            gl.UseProgram(program);
            gl.GL().glUniform1i(entry.location, 0);
        }
    }
    return &(gPrograms[key] = entry);
}
} // namespace

// ---- pose buffers ------------------------------------------------------------------------------------------
TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    delete m_Method;
}

// Tries the uniform array, then the block, then falls back to the texture. With 1024 uniform
// components and usable 16384-byte blocks, 80 bones give 0, 88 give 1 and 344 give 2.
int ChooseSkinningMethodGLES(const GfxCapsGLES& caps, int n)
{
    if (FitsUniformArray(caps, n))
        return 0;
    if (FitsUniformBlock(caps, n))
        return 1;
    return 2;
}

void TransformFeedbackSkinPoseBuffer::Update(const GfxCapsGLES& caps, const float* matrices, int n)
{
    const int m = RoundUpTo8(n);
    // The method is replaced only if it cannot hold the new count. A pose that grew into a uniform
    // block and shrinks again keeps the block, so its kind may differ from what
    // ChooseSkinningMethodGLES would now answer.
    if (m != m_BoneCount && m_Method != nullptr && !m_Method->CanHold(m))
    {
        delete m_Method;
        m_Method = nullptr;
    }
    m_BoneCount = m;
    if (m_Method == nullptr)
    {
        switch (ChooseSkinningMethodGLES(caps, m))
        {
            case 0:
                m_Method = new UniformTFMethod(caps);
                break;
            case 1:
                m_Method = new UniformBufferTFMethod(caps);
                break;
            default:
                m_Method = new TextureTFMethod(caps);
                break;
        }
    }
    float* out = m_Method->BeginUpload(static_cast<size_t>(m) * 12);
    if (out == nullptr)
        return;
    for (int b = 0; b < std::min(m, n); ++b)
    {
        const float* mat = matrices + b * 16;
        float* rows = out + b * 12;
        // Transposes the upper three rows of a column-major matrix into three vec4, leaving out
        // the constant fourth row. The translation in mat[12], mat[13] and mat[14] lands in
        // rows[3], rows[7] and rows[11].
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                rows[r * 4 + c] = mat[c * 4 + r];
    }
    m_Method->EndUpload();
}

// ---- programs ---------------------------------------------------------------------------------------------
uint64_t SkinningProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount)
{
    // The whole bone count takes part: counts n and n + 128 need different
    // bone arrays.
    return static_cast<uint64_t>(channelMask & 0xFFFFu) + (static_cast<uint64_t>(bonesPerVertex & 7) << 16) +
           (static_cast<uint64_t>(methodKind & 0x3F) << 19) +
           (static_cast<uint64_t>(static_cast<uint32_t>(boneCount)) << 25);
}

// Builds the text for one combination of count, method, influences and channels. GET_MATRIX puts
// the three uploaded rows into a mat4 as columns, giving the transposed bone matrix, which is why
// the vectors below stand on the left of the product. Input locations are fixed in the text and
// must match the attribute setup in RunPendingSkinRequests.
std::string SkinningVertexTextGLES(int n, int kind, int d, uint32_t f)
{
    std::string t = "#version 300 es\n\nconst int max_bone_count = ";
    t += std::to_string(n);
    t +=
        ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float half_texel = 0.5 * "
        "max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    if (f & kSkinChannelNormal)
        t += "layout(location=2) in vec3 in_normal;\n";
    if (f & kSkinChannelTangent)
        t += "layout(location=3) in vec4 in_tangent;\n";
    if (d == 2)
        t += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (d == 4)
        t += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        t += "layout(location=4) in int in_boneIndices;\n";
    t += "out vec3 out_pos;\n";
    if (f & kSkinChannelNormal)
        t += "out vec3 out_normal;\n";
    if (f & kSkinChannelTangent)
        t += "out vec4 out_tangent;\n";
    t += "\n";
    if (kind == 1)
        t += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (kind == 2)
        t += "uniform sampler2D bones;\n";
    else
        t += "uniform vec4 bones[max_bone_count*3];\n";
    t += "#define GET_MATRIX(idx) ";
    if (kind == 1)
        t += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (kind == 2)
        t += "mat4(textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        t += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    t += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (d == 2 || d == 4)
    {
        // The first influence is always applied; the others are skipped at weight zero, which
        // saves fetching their matrices. Weights are not normalised here, so they should already
        // add up to 1.
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        t +=
            "\tif(in_boneWeights[1] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] "
            ";\n ";
        if (d == 4)
        {
            t += "\tif(in_boneWeights[2] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * "
                 "in_boneWeights[2] ;\n ";
            t += "\tif(in_boneWeights[3] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * "
                 "in_boneWeights[3] ;\n ";
        }
    }
    else
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    t += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // With w = 0 the translation has no effect and w stays 0, so normalising the vec4 equals
    // normalising its xyz. The tangent below works alike and passes its own w through unchanged.
    if (f & kSkinChannelNormal)
        t += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (f & kSkinChannelTangent)
        t += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
             "in_tangent.w);\n";
    t += "}\n";
    return t;
}

// Position takes 12 bytes, a normal 12 and a tangent 16, so all three make 40. The packed source
// stream uses the same stride as the destination.
uint32_t SkinnedVertexStrideGLES(uint32_t f)
{
    return 12 + ((f & kSkinChannelNormal) ? 12 : 0) + ((f & kSkinChannelTangent) ? 16 : 0);
}

void ReleaseSkinningProgramsGLES(bool contextLost)
{
    CallLayerGLES* gl = GetCurrentCallLayerGLES();
    // The GL objects of a lost context are already gone, so in that case the names are only
    // forgotten.
    if (!contextLost && gl != nullptr)
    {
        for (auto& entry : gPrograms)
        {
            gl->DeleteProgram(entry.second.program);
            gl->DeleteShader(entry.second.vertexShader);
        }
        gl->DeleteShader(gFragmentShader);
    }
    gFragmentShader = 0;
    gPrograms.clear();
    // Queued requests point into gPrograms, so they cannot outlive its entries.
    gPending.clear();
}

size_t GetSkinningProgramCountGLES()
{
    return gPrograms.size();
}

size_t GetPendingSkinRequestCountGLES()
{
    return gPending.size();
}

void DropSkinRequestsUsingGLES(const void* buffer)
{
    for (auto it = gPending.begin(); it != gPending.end();)
    {
        const SkinRequest& r = it->second;
        const bool uses = r.source == buffer || r.skin == buffer || r.destination == buffer || r.poses == buffer;
        // erase returns the following element, so the walk goes on without touching the removed
        // node.
        it = uses ? gPending.erase(it) : std::next(it);
    }
}

// ---- the device's operations ------------------------------------------------------------------------------
GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    return Caps().hasTransformFeedback ? new TransformFeedbackSkinPoseBuffer() : nullptr;
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    // Queued requests hold this pointer, so they are removed before the pose is deleted.
    DropSkinRequestsUsingGLES(buffer);
    delete buffer;
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    // Empty input leaves the last uploaded pose in place.
    if (buffer == nullptr || bones == nullptr || boneCount <= 0)
        return;
    static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->Update(Caps(), bones[0].m_Data, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(VertexBuffer* source, VertexBuffer* skin, VertexBuffer* destination,
                              GPUSkinPoseBuffer* poseBuffer, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                              bool runNow)
{
    auto* poses = static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
    const uint32_t sourceName = GetBufferName(source), skinName = GetBufferName(skin);
    const int d = bonesPerVertex;
    // GetMethod is null until the first Update, so a pose without matrices is refused here. Only
    // 1, 2 or 4 influences have a matching shader input and skin stream layout.
    const bool valid = poses != nullptr && poses->GetMethod() != nullptr && destination != nullptr && sourceName != 0 &&
                       skinName != 0 && vertexCount > 0 && (d == 1 || d == 2 || d == 4);
    if (valid)
    {
        // Position is always captured and unrelated channel bits are dropped, so masks that differ
        // only in those bits share a program.
        const uint32_t f = (channelMask & (kSkinChannelNormal | kSkinChannelTangent)) | kSkinChannelPosition;
        const int n = poses->GetBoneCount(), kind = poses->GetMethod()->GetKind();
        const uint64_t key = SkinningProgramKey(f, d, kind, n);
        auto found = gPrograms.find(key);
        const SkinProgramEntry* entry =
            found != gPrograms.end() ? &found->second : BuildSkinProgram(key, n, kind, d, f);
        // Without a program there is nothing to run for this request.
        if (entry != nullptr)
            gPending.emplace(entry->program,
                             SkinRequest{entry, source, skin, static_cast<VertexBufferGLES*>(destination), poses,
                                         vertexCount, d, f});
    }
    // Runs the whole queue, including earlier requests, even if this one was invalid and not
    // added.
    if (runNow && !gPending.empty())
        RunPendingSkinRequests();
}

void GfxDeviceGLES::RunPendingSkinRequests()
{
    // Draws need a complete framebuffer even with rasterisation off.
    BindPendingRenderTarget();
    m_GL.Enable(kGLCapRasterizerDiscard);
    for (auto& pending : gPending)
    {
        const SkinRequest& r = pending.second;
        const uint32_t f = r.channels;
        const uint32_t outStride = SkinnedVertexStrideGLES(f);
        const size_t outBytes = static_cast<size_t>(r.vertexCount) * outStride;
        DrawBufferGLES& out = r.destination->impl;
        // Makes room when the destination has no storage yet or too little. For 100 vertices with
        // all channels that means 4000 bytes.
        if (out.GetStorage() == nullptr || out.GetStorage()->GetSize() < outBytes)
            out.Update(3, 0, outBytes, nullptr);
        DataBufferGLES* storage = out.GetStorage();
        if (storage == nullptr)
            continue;
        storage->EnsureStorage(outBytes);
        m_GL.BindTransformFeedbackBuffer(0, storage->GetName());

        m_GL.UseProgram(r.entry->program);
        // The program was changed directly on the call layer, so the device's pointers to its own
        // program and parameters no longer describe what is in use.
        m_Program = nullptr;
        m_ProgramParams = nullptr;
        r.poses->GetMethod()->Bind(r.entry->location);

        // Bone indices travel in channel 4, weights in channel 5.
        VertexChannelBindings bindings;
        bindings.Bind(kVertexChannelVertex, 0);
        if (f & kSkinChannelNormal)
            bindings.Bind(kVertexChannelNormal, 2);
        if (f & kSkinChannelTangent)
            bindings.Bind(kVertexChannelTangent, 4);
        bindings.Bind(kBoneIndexChannel, 5);
        if (r.bonesPerVertex > 1)
            bindings.Bind(kBoneWeightChannel, 6);

        VertexChannelsLayout layout = {};
        layout.channels[kVertexChannelVertex] = {0, 0, 0, 3};
        // Running offset in the packed source vertex: the normal sits at 12, the tangent at 24
        // after a normal or at 12 without one.
        uint8_t offset = 12;
        if (f & kSkinChannelNormal)
        {
            layout.channels[kVertexChannelNormal] = {0, offset, 0, 3};
            offset = static_cast<uint8_t>(offset + 12);
        }
        if (f & kSkinChannelTangent)
            layout.channels[kVertexChannelTangent] = {0, offset, 0, 4};
        const uint8_t d = static_cast<uint8_t>(r.bonesPerVertex);
        if (d == 1)
            layout.channels[kBoneIndexChannel] = {1, 0, 4, 1};
        else
        {
            // In the skin stream the weights come first and the indices follow, four bytes per
            // value. For d = 4, weights start at 0, indices at 16 and the stride is 32; for d = 1
            // there is just one 4-byte index.
            layout.channels[kBoneWeightChannel] = {1, 0, 0, d};
            layout.channels[kBoneIndexChannel] = {1, static_cast<uint8_t>(d * 4), 4, d};
        }
        // The source stream holds exactly the skinned channels, packed.
        const VertexStreamSource streams[2] = {{r.source, SkinnedVertexStrideGLES(f)}, {r.skin, d == 1 ? 4u : d * 8u}};
        SetupVertexAttributes(bindings, layout, streams, 2, 0, 0);

        // Drawing points runs the program once per vertex and captures one output vertex for each,
        // in source order.
        m_GL.DrawCapture(kPrimitivePoints, r.vertexCount);
        r.poses->GetMethod()->AfterDraw();
        storage->MarkWritten();
        storage->MarkUsed();
    }
    // Requests skipped for lack of storage are discarded here too; nothing is carried over to the
    // next run.
    gPending.clear();
    m_GL.Disable(kGLCapRasterizerDiscard);
    if (Caps().maxUniformBufferBindings > 0)
        m_GL.BindUniformBuffer(0, 0);
    // Releases the last destination as capture target, so later draws can read it as vertex data.
    m_GL.BindTransformFeedbackBuffer(0, 0);
}
