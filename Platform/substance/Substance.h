#pragma once
// The procedural-texture kit stand-in: a linker that takes packages of ours
// (SubstancePackage.h), recomposes their outputs and writes one linked data
// block, and an engine whose handles evaluate that block's graphs into RGBA8
// pixels with their mip chains. Same inputs, same pixels.
//
// Every call returns 0 or one of the codes below. A linker context, its
// handles and an engine handle are used by one thread at a time; engine
// handles of one context may run on different threads.
#include <cstddef>
#include <cstdint>

enum SubstanceResultCode : unsigned
{
    kSubstanceOk = 0,
    kSubstanceErrInvalidParam = 1,
    kSubstanceErrBadData = 2,      // a package or block that fails its checks
    kSubstanceErrVersion = 3,      // API version, target or record revision
    kSubstanceErrNotFound = 4,     // a UID or index that is not there
    kSubstanceErrUnsupported = 5,  // a format or input kind the evaluator lacks
    kSubstanceErrMemory = 6,       // an allocation failed or the budget is too small
    kSubstanceErrState = 7         // nothing selected, or a call out of order
};

constexpr unsigned kSubstanceApiVersion = 0x10001;
constexpr unsigned kSubstanceTargetRGBA8 = 27;
constexpr unsigned kSubstanceShuffleRevision = 2;
constexpr unsigned kSubstanceCallbackUIDCollision = 4;
// Kit pixel formats the engine generates outputs in: 8-bit RGBA and the
// block-compressed ones (each level in the layout of the engine's texture
// format of that kind: DXT1, DXT5, PVRTC 4 bits a pixel, ETC1).
constexpr unsigned kSubstanceFormatRGBA8 = 0;
constexpr unsigned kSubstanceFormatDXT1 = 1;
constexpr unsigned kSubstanceFormatPVRTC4 = 7;
constexpr unsigned kSubstanceFormatETC1 = 11;
constexpr unsigned kSubstanceFormatDXT5 = 17;

// Push flags of the engine handle.
constexpr unsigned kSubstancePushHint = 0x800;
constexpr unsigned kSubstancePushOutputs = 2;
// Select modes of the linker. A new linker handle keeps every output until
// the first kSubstanceSelectNone.
constexpr unsigned kSubstanceSelectOne = 1;
constexpr unsigned kSubstanceSelectNone = 2;

struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;
struct SubstanceContext;
struct SubstanceHandle;

// kind 0: an output UID, 1: an input UID was renamed by a push.
typedef void (*SubstanceUIDCollisionCallback)(unsigned kind, unsigned oldUid, unsigned newUid);

struct SubstanceShuffleChannel
{
    uint32_t sourceUid;
    uint32_t sourceChannel; // 0 red .. 3 alpha
    float level0;           // the source value 0 maps to this
    float level1;           // and 1 to this, when the record's levels flag is set
};

struct SubstanceShuffleRecord
{
    SubstanceShuffleChannel channels[4];
    uint32_t levelsFlag;
};
static_assert(sizeof(SubstanceShuffleRecord) == 68, "the shuffle record is 68 bytes");

// A computed output as the engine hands it to the context's callback. The
// pixels (every level, level 0 first) come from the context's allocator and
// belong to the receiver from then on.
struct SubstanceOutputResult
{
    void* pixels;
    size_t size;
    uint16_t width;
    uint16_t height;
    uint8_t format;       // kit format
    uint8_t channelOrder; // 0: RGBA
    uint8_t mipCount;     // as asked at linking (0 = full chain)
};

struct SubstanceInputDesc
{
    uint32_t uid;
    uint32_t type;
    float defaults[4];
};

struct SubstanceHardResources
{
    uint8_t processors[32]; // 1 = offered
    uint64_t memoryBudget;  // bytes; 0 = no budget
};

struct SubstanceCallbacks
{
    // Called during substanceHandleCompute, on its thread, once per output.
    void (*outputCompleted)(SubstanceHandle* handle, uint32_t outputUid, void* userData,
                            const SubstanceOutputResult& result);
    void* (*allocate)(size_t size, size_t alignment); // may return null
    void (*release)(void* memory);
};

// Linker.
unsigned substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned apiVersion, unsigned target);
unsigned substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned slot, void* callback);
unsigned substanceLinkerContextRelease(SubstanceLinkerContext* context);
unsigned substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
unsigned substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, unsigned size);
unsigned substanceLinkerHandleCreateShuffledOutput(SubstanceLinkerHandle* handle, unsigned* newUid,
                                                   unsigned format, unsigned mipCount, unsigned revision,
                                                   const SubstanceShuffleRecord* record);
unsigned substanceLinkerHandleSetConstantInput(SubstanceLinkerHandle* handle, unsigned inputUid,
                                               const int32_t values[4]);
unsigned substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned mode, unsigned uid);
// The block stays owned by the handle until it is released.
unsigned substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** block, size_t* size);
unsigned substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);

// Engine.
unsigned substanceContextInit(SubstanceContext** context, const SubstanceCallbacks* callbacks);
unsigned substanceContextRelease(SubstanceContext* context);
// A size of 0 takes the block's own recorded size. The block must outlive the handle.
unsigned substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* block, size_t size,
                             const void* options);
unsigned substanceHandleRelease(SubstanceHandle* handle);
unsigned substanceHandleSetUserData(SubstanceHandle* handle, void* userData);
unsigned substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc);
// Flags 0: value (four floats for float kinds, four int32 for integer
// kinds); flags kSubstancePushHint with no value: a hint, kept as a count.
unsigned substanceHandlePushSetInput(SubstanceHandle* handle, unsigned flags, unsigned index, unsigned type,
                                     const void* value, const void* hintData);
unsigned substanceHandlePushOutputs(SubstanceHandle* handle, unsigned flags, const unsigned* uids, unsigned count,
                                    const void* reserved);
unsigned substanceHandleCompute(SubstanceHandle* handle, unsigned flags);
unsigned substanceHandleFlush(SubstanceHandle* handle);
unsigned substanceHandleSetHardResources(SubstanceHandle* handle, const SubstanceHardResources* resources);
unsigned substanceHandleApplyHardResources(SubstanceHandle* handle);

// What a handle has seen, for tests: outputs computed, values and hints pushed.
struct SubstanceHandleStats
{
    unsigned computedOutputs;
    unsigned pushedValues;
    unsigned pushedHints;
    unsigned computeCalls;
    SubstanceHardResources resources; // the last applied
};
unsigned substanceHandleGetStats(SubstanceHandle* handle, SubstanceHandleStats* stats);
