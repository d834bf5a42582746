#pragma once
// Rotation curves of compressed animation clips: key times as hundredth-second
// differences, values as 32-bit quaternions (the largest component dropped),
// slopes at 6 bits. The clip's transfer stores the record.
#include "core/math/Quaternion.h"
#include "Runtime/meshes/CompressedMesh.h"

#include <string>
#include <vector>

// 32 bits per quaternion: 2 bits index of the largest component, 1 bit its
// sign, then the other three (9 bits for the one after it, 10 for the others).
struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data;

    void PackQuats(const Quaternionf* values, int count);
    // False (nothing written) when the bytes do not hold m_NumItems items.
    bool UnpackQuats(Quaternionf* destination) const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
    static const char* GetTypeString() { return "PackedBitVector"; }
};

struct QuaternionKey
{
    float time;
    Quaternionf value;
    Quaternionf inSlope;
    Quaternionf outSlope;
};

struct QuaternionCurve
{
    std::string path;
    std::vector<QuaternionKey> keys;
    int32_t preInfinity = 2;
    int32_t postInfinity = 2;
};

struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    void CompressQuaternionCurve(const QuaternionCurve& source);
    // False when the record's counts do not agree (the destination then has
    // no keys) or a stream is shorter than its items (the destination then
    // holds what could be decoded).
    bool DecompressQuaternionCurve(QuaternionCurve& destination) const;
};

void PackTimes(PackedIntVector& out, const std::vector<QuaternionKey>& keys);
void UnpackTimes(const PackedIntVector& in, std::vector<QuaternionKey>& keys);
