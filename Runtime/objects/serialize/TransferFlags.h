#pragma once
// Flags of one transfer and of one field, and the byte-order helpers shared
// by the stream kinds.
#include <cstdint>
#include <cstring>

typedef uint32_t TransferFlags;
typedef uint32_t TransferMetaFlags;

enum : TransferFlags
{
    kReadWriteFromSerializedFile = 0x1,
    kIgnoreDebugPropertiesForIndex = 0x20,
    kSerializeGameRelease = 0x100,
    kSwapEndianess = 0x200,
    kBuildTypeTreeForComparison = 0x2000,
    kPerformUnloadDependencyTracking = 0x4000,
    kThreadedSerialization = 0x800000,
    kDontCreateMonoBehaviourScriptWrapper = 0x2000000,
    kIsCloningObject = 0x10000000,
};

enum : TransferMetaFlags
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 0x1,
    kStrongPPtrMask = 0x40,
    kIgnoreInMetaFiles = 0x1000,
    kAlignBytesFlag = 0x4000,
    kAnyChildUsesAlignBytesFlag = 0x8000,
    kTransferUsingFlowMappingStyle = 0x200000,
};

// The platform value writers pass for "the running platform".
enum : int32_t
{
    kRunningPlatform = -2
};

inline uint16_t SwapBytes16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline uint32_t SwapBytes32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t SwapBytes64(uint64_t v) { return __builtin_bswap64(v); }

// Reverses the bytes of a 1, 2, 4 or 8 byte value in place.
template <class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "basic values only");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        std::memcpy(&v, &value, 2);
        v = SwapBytes16(v);
        std::memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        v = SwapBytes32(v);
        std::memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        std::memcpy(&v, &value, 8);
        v = SwapBytes64(v);
        std::memcpy(&value, &v, 8);
    }
}
