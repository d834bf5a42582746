/*
 * Deforms one mesh's vertices on the CPU from a single record: blend shapes are added to a copy of
 * the source vertices, then the bones move the result into the destination. A record starts in
 * AllocateSkinMeshInfo, is filled by the renderer, runs through DeformSkinnedMesh, directly or
 * inside SkinJob, and ends in ReleaseSkinMeshInfo. The bone step tries a vectorised kernel first
 * and falls back to templates that follow the record's strides and offsets. The matrices may still
 * be being written by another job when the record arrives, so the record's fence has to be waited
 * for before they are read.
 */
#include "Runtime/meshes/SkinnedMeshDeform.h"

#include "core/math/VertexKernels.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/meshes/Mesh.h"

#include <algorithm>
#include <cstring>

namespace
{
// Rounded up to a multiple of 64, so the matrices behind the header start on a 64-byte boundary of
// the block: a header of 200 bytes would take 256.
constexpr size_t kHeaderSize = (sizeof(SkinMeshInfo) + 63) & ~size_t(63);

// A weighted sum of bone matrices without the bottom row, which neither Point nor Direction reads.
struct BlendedMatrix
{
    float m[12]; // columns 0-2 and the translation, 3 floats each
};

// Adds w times the bone to the sum, so the target has to start at zero. The source keeps four
// floats per column and the target three: element 4 * 1 + 2 = 6 goes to 3 * 1 + 2 = 5.
inline void Accumulate(BlendedMatrix& out, const Matrix4x4f& bone, float w)
{
    const float* d = bone.m_Data;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.m[3 * c + r] += w * d[4 * c + r];
    for (int r = 0; r < 3; ++r)
        out.m[9 + r] += w * d[12 + r];
}

inline void Point(const BlendedMatrix& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.m[r] * in[0] + m.m[3 + r] * in[1] + m.m[6 + r] * in[2] + m.m[9 + r];
}

// Leaves out the translation, as normals and tangents have no place. The result is not normalised,
// so scale in the bones shows in its length.
inline void Direction(const BlendedMatrix& m, const float* in, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.m[r] * in[0] + m.m[3 + r] * in[1] + m.m[6 + r] * in[2];
}

// The template argument also selects the influence layout: bare indices for one bone,
// BoneInfluence2 for two, BoneInfluence for four. A vertex with no usable bone gets the zero
// matrix.
template <int kBones>
BlendedMatrix BlendFor(const SkinMeshInfo& info, int vertex, int boneCount)
{
    BlendedMatrix m = {};
    if constexpr (kBones == 1)
    {
        const int32_t index = static_cast<const int32_t*>(info.boneInfluences)[vertex];
        // Compared as unsigned, so one test rejects both ends of the range: -1 becomes 4294967295.
        if (uint32_t(index) < uint32_t(boneCount))
            Accumulate(m, info.boneMatrices[index], 1.0f);
    }
    else if constexpr (kBones == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(info.boneInfluences)[vertex];
        // Weights are taken as stored. When a bone with weight 0.25 is skipped, the others are not
        // scaled up and the sum stays 0.75.
        for (int i = 0; i < 2; ++i)
            if (uint32_t(b.boneIndex[i]) < uint32_t(boneCount))
                Accumulate(m, info.boneMatrices[b.boneIndex[i]], b.weight[i]);
    }
    else
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(info.boneInfluences)[vertex];
        for (int i = 0; i < 4; ++i)
            if (uint32_t(b.boneIndex[i]) < uint32_t(boneCount))
                Accumulate(m, info.boneMatrices[b.boneIndex[i]], b.weight[i]);
    }
    return m;
}

// One vertex: position, then normal and tangent; each result is written as 4
// floats whose fourth comes from the same place in the source vertex.
template <int kBones, bool kNormals, bool kTangents>
void SkinOne(const SkinMeshInfo& info, int vertex, const uint8_t* src, uint8_t* dst)
{
    const BlendedMatrix m = BlendFor<kBones>(info, vertex, info.boneCount);
    float in[4], out[4];
    std::memcpy(in, src, 12);
    Point(m, in, out);
    std::memcpy(dst, out, 12);
    if constexpr (kNormals)
    {
        std::memcpy(in, src + info.normalOffset, 12);
        Direction(m, in, out);
        std::memcpy(dst + info.normalOffset, out, 12);
    }
    if constexpr (kNormals && kTangents)
    {
        std::memcpy(in, src + info.tangentOffset, 16);
        Direction(m, in, out);
        // The tangent's fourth float is no part of the direction and passes through unchanged.
        out[3] = in[3];
        std::memcpy(dst + info.tangentOffset, out, 16);
    }
}

template <int kBones, bool kNormals, bool kTangents> void SkinGeneric(const SkinMeshInfo& info)
{
    const uint8_t* src = static_cast<const uint8_t*>(info.source);
    uint8_t* dst = static_cast<uint8_t*>(info.destination);
    const int n = info.vertexCount;
    // Stops one vertex short, because the last one is handled separately below.
    for (int k = 0; k + 1 < n; ++k)
        SkinOne<kBones, kNormals, kTangents>(info, k, src + size_t(k) * info.inStride, dst + size_t(k) * info.outStride);
    if (n <= 0)
        return;
    // The last vertex goes through stack copies, so nothing reads or writes
    // past either buffer.
    alignas(16) uint8_t in[256], out[256];
    const int last = n - 1;
    const size_t inBytes = std::min<size_t>(size_t(info.inStride), sizeof(in));
    const size_t outBytes = std::min<size_t>(size_t(info.outStride), sizeof(out));
    std::memcpy(in, src + size_t(last) * info.inStride, inBytes);
    // The output starts as a copy of the input, so bytes that SkinOne does not write reach the
    // destination with their source values when the whole stride is copied back.
    std::memcpy(out, in, std::min(inBytes, outBytes));
    SkinOne<kBones, kNormals, kTangents>(info, last, in, out);
    std::memcpy(dst + size_t(last) * info.outStride, out, outBytes);
}

// Turns the record's flags into template arguments, so the vertex loop does not test them.
// Tangents without normals select the variant that skins positions alone.
template <int kBones> void SkinGenericFor(const SkinMeshInfo& info)
{
    if (!info.hasNormals)
        SkinGeneric<kBones, false, false>(info);
    else if (info.hasTangents)
        SkinGeneric<kBones, true, true>(info);
    else
        SkinGeneric<kBones, true, false>(info);
}

// Adds a fraction of one frame's deltas to the vertices in out. A frame is a sparse run in the
// shared vertex array, and each entry names the mesh vertex it moves.
void ApplyFrame(const SkinMeshInfo& info, const MeshBlendShape& shape, float fraction, uint8_t* out)
{
    if (fraction <= 0.0001f)
        return;
    // A channel with one frame can ask for more than the full shape: weight 150 with a full weight
    // of 100 gives 1.5, which is cut to 1.
    fraction = std::min(fraction, 1.0f);
    const BlendShapeData& data = *info.blendShapes;
    // Summed in 64 bits, so a large first vertex plus count cannot wrap round and pass the range
    // test.
    const uint64_t end = uint64_t(shape.firstVertex) + shape.vertexCount;
    if (end > data.vertices.size())
        return;
    const BlendShapeVertex* v = data.vertices.data() + shape.firstVertex;
    const bool normals = info.hasNormals && shape.hasNormals;
    const bool tangents = info.hasNormals && info.hasTangents && shape.hasNormals && shape.hasTangents;
    for (uint32_t i = 0; i < shape.vertexCount; ++i)
    {
        if (v[i].index >= uint32_t(info.vertexCount))
            continue;
        // The blended copy keeps the source layout, hence the input stride.
        uint8_t* p = out + size_t(v[i].index) * info.inStride;
        float f[3];
        std::memcpy(f, p, 12);
        for (int c = 0; c < 3; ++c)
            f[c] += fraction * v[i].vertex[c];
        std::memcpy(p, f, 12);
        if (normals)
        {
            std::memcpy(f, p + info.normalOffset, 12);
            for (int c = 0; c < 3; ++c)
                f[c] += fraction * v[i].normal[c];
            std::memcpy(p + info.normalOffset, f, 12);
        }
        if (tangents)
        {
            // Twelve bytes leave the tangent's fourth float as it was.
            std::memcpy(f, p + info.tangentOffset, 12);
            for (int c = 0; c < 3; ++c)
                f[c] += fraction * v[i].tangent[c];
            std::memcpy(p + info.tangentOffset, f, 12);
        }
    }
}
} // namespace

// Reserves one matrix even without bones, since DeformSkinnedMesh looks at the first matrix of a
// boneless record. Three bones and two weights take the header plus 192 plus 8 bytes.
SkinMeshInfo* AllocateSkinMeshInfo(int boneCount, int blendCount)
{
    const size_t matrices = size_t(boneCount > 0 ? boneCount : 1);
    const size_t size = kHeaderSize + 64 * matrices + 4 * size_t(std::max(blendCount, 0));
    uint8_t* block = static_cast<uint8_t*>(AllocateWithLabel(size, kMemTempJobAlloc, 0, 64, "", __LINE__));
    // The zeros matter: element 15 of the first matrix stays 0 until a matrix is stored, which is
    // how a boneless record says that it has none.
    std::memset(block, 0, size);
    SkinMeshInfo* info = new (block) SkinMeshInfo();
    info->boneMatrices = reinterpret_cast<Matrix4x4f*>(block + kHeaderSize);
    if (blendCount > 0)
        info->blendShapeWeights = reinterpret_cast<float*>(block + kHeaderSize + 64 * matrices);
    return info;
}

void ReleaseSkinMeshInfo(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // A skin-matrix job may still be writing into this block. After DeformSkinnedMesh the fence is
    // empty and there is nothing to wait for.
    if (!info->boneMatrixFence.IsEmpty())
        if (WorkerJobQueue* queue = GetWorkerJobQueue())
            queue->WaitForJobSyncPoint(info->boneMatrixFence);
    if (info->sharedMesh != nullptr)
        info->sharedMesh->Release(kMemVertexData);
    // The record was built with placement new, so its destructor is called by hand before the
    // block is freed.
    info->~SkinMeshInfo();
    FreeWithLabel(info, kMemTempJobAlloc);
}

// Takes ownership of the record; the submitter must not touch it afterwards.
void SkinJob(void* userData)
{
    SkinMeshInfo* info = static_cast<SkinMeshInfo*>(userData);
    if (info->mappedVertices != nullptr)
        info->destination = info->mappedVertices;
    DeformSkinnedMesh(*info);
    ReleaseSkinMeshInfo(info);
}

// Weights between two frames blend both. With full weights 50 and 100, weight 25 applies the first
// frame by 0.5, weight 75 applies both by 0.5, and 120 applies the last one fully.
void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* out)
{
    std::memcpy(out, info.source, size_t(info.vertexCount) * info.inStride);
    const BlendShapeData& data = *info.blendShapes;
    const int channels = std::min<int>(info.blendShapeCount, int(data.channels.size()));
    for (int c = 0; c < channels; ++c)
    {
        const float w = info.blendShapeWeights[c];
        // Written as a negation so that NaN is skipped too.
        if (!(w > 0.0001f))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[size_t(c)];
        const int f = channel.frameIndex, n = channel.frameCount;
        if (f < 0 || n <= 0 || size_t(f) + size_t(n) > data.shapes.size() || size_t(f) + size_t(n) > data.fullWeights.size())
            continue;
        const float* W = data.fullWeights.data() + f;
        if (w < W[0] || n == 1)
        {
            ApplyFrame(info, data.shapes[size_t(f)], W[0] > 0.0f ? w / W[0] : 1.0f, out);
            continue;
        }
        int j = n - 1;
        for (int k = 0; k + 1 < n; ++k)
            if (W[k + 1] >= w)
            {
                j = k;
                break;
            }
        // The search stops at n - 2 at the latest, so this value means that no later frame reaches
        // the weight.
        if (j == n - 1)
        {
            // Past the last frame: that frame applies fully.
            ApplyFrame(info, data.shapes[size_t(f + j)], 1.0f, out);
            continue;
        }
        const float span = W[j + 1] - W[j];
        // Two frames with the same full weight would divide by zero; the later one then applies
        // fully.
        const float t = span > 0.0f ? (w - W[j]) / span : 1.0f;
        ApplyFrame(info, data.shapes[size_t(f + j)], 1.0f - t, out);
        ApplyFrame(info, data.shapes[size_t(f + j + 1)], t, out);
    }
}

// True means that the generic path must not run, not that vertices were written: with no vertices,
// or a bone count other than 1, 2 or 4, it answers true and writes nothing.
bool SkinVerticesFast(const SkinMeshInfo& info)
{
    if (info.hasTangents && !info.hasNormals)
        return false;
    // The vectorised routines take the packed layouts only.
    const int packed = info.hasNormals ? (info.hasTangents ? 40 : 24) : 12;
    if (info.inStride != packed || info.outStride != packed || (info.hasNormals && info.normalOffset != 12) ||
        (info.hasTangents && info.tangentOffset != 24))
        return false;
    if (info.bonesPerVertex != 1 && info.bonesPerVertex != 2 && info.bonesPerVertex != 4)
        return true;
    SkinVerticesKernel kernel = GetSkinVerticesKernel(info.bonesPerVertex, info.hasNormals, info.hasTangents);
    if (kernel == nullptr || info.vertexCount <= 0)
        return kernel != nullptr;
    const uint8_t* src = static_cast<const uint8_t*>(info.source);
    kernel(info.boneMatrices, src, src + size_t(info.vertexCount) * info.inStride, info.boneInfluences,
           info.destination);
    return true;
}

void SkinVerticesGeneric(const SkinMeshInfo& info)
{
    switch (info.bonesPerVertex)
    {
    case 1:
        SkinGenericFor<1>(info);
        break;
    case 2:
        SkinGenericFor<2>(info);
        break;
    case 4:
        SkinGenericFor<4>(info);
        break;
    default:
        break;
    }
}

void SkinVertices(const SkinMeshInfo& info)
{
    if (!SkinVerticesFast(info))
        SkinVerticesGeneric(info);
}

// Runs on a worker or on the calling thread and leaves the record for the caller to release.
void DeformSkinnedMesh(SkinMeshInfo& info)
{
    if (!info.boneMatrixFence.IsEmpty())
    {
        if (WorkerJobQueue* queue = GetWorkerJobQueue())
            queue->WaitForJobSyncPoint(info.boneMatrixFence);
        // Emptied so that releasing the record does not wait a second time.
        info.boneMatrixFence = JobSyncPoint();
    }
    if (info.destination == nullptr || info.vertexCount <= 0)
        return;
    const size_t bytes = size_t(info.vertexCount) * info.inStride;
    const bool blend = info.blendShapeCount > 0 && info.blendShapes != nullptr && info.blendShapeWeights != nullptr;
    if (!blend && info.boneCount == 0)
    {
        // The whole stream is copied first, so the loop below has to replace positions only.
        std::memcpy(info.destination, info.source, bytes);
        if (info.boneMatrices != nullptr && info.boneMatrices[0].m_Data[15] != 0.0f)
        {
            const Matrix4x4f& m = info.boneMatrices[0];
            const uint8_t* src = static_cast<const uint8_t*>(info.source);
            uint8_t* dst = static_cast<uint8_t*>(info.destination);
            for (int k = 0; k < info.vertexCount; ++k)
            {
                Vector3f p;
                std::memcpy(&p, src + size_t(k) * info.inStride, 12);
                p = m.MultiplyVector3(p);
                std::memcpy(dst + size_t(k) * info.outStride, &p, 12);
            }
        }
        return;
    }
    uint8_t* temporary = nullptr;
    // A shallow copy lets the source point at the blended vertices while the caller's record stays
    // as it was. It takes no reference of its own and is not released.
    SkinMeshInfo local = info;
    if (blend)
    {
        temporary = static_cast<uint8_t*>(AllocateWithLabel(bytes + 16, kMemTempAlloc, 0, 16, "", __LINE__));
        ApplyBlendShapes(info, temporary);
        if (info.boneCount == 0)
        {
            std::memcpy(info.destination, temporary, bytes);
            FreeWithLabel(temporary, kMemTempAlloc);
            return;
        }
        local.source = temporary;
    }
    SkinVertices(local);
    if (temporary != nullptr)
        FreeWithLabel(temporary, kMemTempAlloc);
}
