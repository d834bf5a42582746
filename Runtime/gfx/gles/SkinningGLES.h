#pragma once
// GPU skinning by transform feedback. A pose buffer carries one renderer's
// bone matrices to the GPU by one of three methods (a uniform array, a
// uniform block or a float texture); a generated vertex program per (bone
// count, method, influences, channels) writes the skinned vertices into the
// destination buffer with rasterisation off. Requests queue up and run
// together, grouped by program. GL thread only.
#include <cstddef>
#include <cstdint>
#include <string>

class DataBufferGLES;
struct GfxCapsGLES;

enum : uint32_t
{
    kSkinChannelPosition = 1u << 0,
    kSkinChannelNormal = 1u << 1,
    kSkinChannelTangent = 1u << 7,
};

class TFMethod
{
public:
    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    virtual float* BeginUpload(size_t floatCount) = 0;
    virtual void EndUpload() = 0;
    // Location of "bones" (methods 0 and 2) or index of "MtxBlock" (1).
    virtual void Bind(int location) = 0;
    virtual void AfterDraw() = 0;
    virtual bool CanHold(int boneCount) const = 0;
    int GetKind() const { return m_Kind; }

private:
    int m_Kind;
};

struct GPUSkinPoseBuffer
{
    virtual ~GPUSkinPoseBuffer() = default;
    virtual int GetBoneCount() const = 0;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override;
    int GetBoneCount() const override { return m_BoneCount; }
    // Bone matrices are column-major 4x4; the count is stored rounded up to
    // a multiple of 8.
    void Update(const GfxCapsGLES& caps, const float* matrices, int boneCount);
    TFMethod* GetMethod() const { return m_Method; }

private:
    int m_BoneCount = 0;
    TFMethod* m_Method = nullptr;
};

// The method a pose of this many (rounded) bones gets on these limits:
// 0 uniform array, 1 uniform block, 2 texture.
int ChooseSkinningMethodGLES(const GfxCapsGLES& caps, int boneCount);
// Key: channels, influences, method and the whole bone count.
uint64_t SkinningProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount);
// The generated vertex program text.
std::string SkinningVertexTextGLES(int boneCount, int methodKind, int bonesPerVertex, uint32_t channelMask);
// Deletes the shared fragment shader and every cached program (forgets them
// when the context is gone).
void ReleaseSkinningProgramsGLES(bool contextLost = false);
size_t GetSkinningProgramCountGLES();
size_t GetPendingSkinRequestCountGLES();
// A queued request must not outlive its buffers: those using one are dropped.
void DropSkinRequestsUsingGLES(const void* buffer);
// The bytes one skinned vertex takes in the destination buffer.
uint32_t SkinnedVertexStrideGLES(uint32_t channelMask);
