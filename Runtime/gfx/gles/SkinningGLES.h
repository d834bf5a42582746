#pragma once
// GPU skinning by transform feedback: a vertex program per (bones per
// vertex, bone count) writes the skinned vertices into the destination
// buffer with rasterisation off.
#include <cstddef>
#include <cstdint>
#include <vector>

struct GPUSkinPoseBuffer
{
    std::vector<float> bones; // 16 floats per bone, column-major
    int boneCount = 0;
};

// The program cache key: every bone count gets its own entry.
uint64_t SkinningProgramKey(int bonesPerVertex, int boneCount, uint32_t channelMask);
// Deletes the shared programs (forgets them when the context is gone).
void ReleaseSkinningProgramsGLES(bool contextLost = false);
size_t GetSkinningProgramCountGLES();
