#pragma once
// Blend trees: the motion of one state of a controller for one motion set.
// The constants live in the controller's blob (node 0 is the root; a node's
// children always have larger indices, so one pass in array order sets every
// weight); evaluation turns the current parameter values into a list of
// weighted clips and a blended duration, using only the preallocated input,
// output and workspace.
#include <cstdint>

#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/ValueArray.h"

namespace kinetra
{
// A 2D position in the space of a node's two parameters.
struct float2
{
    float x = 0, y = 0;

    static const char* GetTypeString() { return "Vector2f"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
    }
};

enum BlendTreeType : uint32_t
{
    kBlend1d = 0,
    kBlendSimpleDirectional2d = 1,
    kBlendFreeformDirectional2d = 2,
    kBlendFreeformCartesian2d = 3,
    kBlendDirect = 4,
};

constexpr uint32_t kNoClip = 0xFFFFFFFFu;
constexpr uint32_t kNoParameter = 0xFFFFFFFFu;

struct alignas(8) Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; // ascending, one per child

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_ChildCount);
        blob::TransferArray(t, m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

struct alignas(8) MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray; // child positions

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_Count);
        blob::TransferArray(t, m_Count, m_NeighborArray, "m_NeighborArray");
    }
};

// n children; the pair arrays hold child i against child j at j * n + i.
struct alignas(8) Blend2dDataConstant
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<float2> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<float2> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_ChildPositionCount);
        blob::TransferArray(t, m_ChildPositionCount, m_ChildPositionArray, "m_ChildPositionArray");
        blob::TransferCount(t, m_ChildMagnitudeCount);
        blob::TransferArray(t, m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        blob::TransferCount(t, m_ChildPairVectorCount);
        blob::TransferArray(t, m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
        blob::TransferCount(t, m_ChildPairAvgMagInvCount);
        blob::TransferArray(t, m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        blob::TransferCount(t, m_ChildNeighborListCount);
        blob::TransferArray(t, m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
};

struct alignas(8) BlendDirectDataConstant
{
    uint32_t m_ChildBlendEventIDCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray; // kNoParameter for none
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_ChildBlendEventIDCount);
        blob::TransferArray(t, m_ChildBlendEventIDCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
        t.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        blob::TransferAlign(t);
    }
};

struct alignas(8) BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlend1d;
    uint32_t m_BlendEventID = kNoParameter;
    uint32_t m_BlendEventYID = kNoParameter;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices; // empty for a leaf
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNoClip; // a leaf's clip index; kNoClip for an inner node
    float m_Duration = 0;        // multiplier of the clip's length
    float m_CycleOffset = 0;
    bool m_Mirror = false;

    static constexpr int kVersion = 2;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(kVersion);
        t.Transfer(m_BlendType, "m_BlendType");
        t.Transfer(m_BlendEventID, "m_BlendEventID");
        t.Transfer(m_BlendEventYID, "m_BlendEventYID");
        blob::TransferCount(t, m_ChildCount);
        blob::TransferArray(t, m_ChildCount, m_ChildIndices, "m_ChildIndices");
        blob::TransferOffsetPtr(t, m_Blend1dData, "m_Blend1dData");
        blob::TransferOffsetPtr(t, m_Blend2dData, "m_Blend2dData");
        blob::TransferOffsetPtr(t, m_BlendDirectData, "m_BlendDirectData");
        t.Transfer(m_ClipID, "m_ClipID");
        t.Transfer(m_Duration, "m_Duration");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
        t.Transfer(m_Mirror, "m_Mirror");
        blob::TransferAlign(t);
        // Version 1 kept a 1D node's thresholds on the node itself.
        if constexpr (blob::kIsTypeCheckedRead<TF>)
        {
            if (t.IsStoredVersion(1))
            {
                if (Blend1dDataConstant* data = blob::detail::EnsurePointee(t, m_Blend1dData))
                    blob::TransferArray(t, data->m_ChildCount, data->m_ChildThresholdArray, "m_ChildThresholdArray");
            }
        }
    }
};

struct alignas(8) BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_NodeCount);
        blob::TransferArray(t, m_NodeCount, m_NodeArray, "m_NodeArray");
    }
};

// The record of one clip of the controller's clip list as the state machine
// sees it: its runtime constant (null when the clip has none) and the
// identity that clip overrides name.
struct StateMachineClip
{
    const ClipMuscleConstant* m_Constant = nullptr;
    int32_t m_InstanceID = 0;
};

// The controller's clips, indexed by the clip index of blend-tree leaves.
struct StateMachineClipTable
{
    const StateMachineClip* m_Clips = nullptr;
    uint32_t m_Count = 0;

    const StateMachineClip* Find(uint32_t index) const { return index < m_Count ? &m_Clips[index] : nullptr; }
};

// stop - start of the clip's constant; 0 without one.
float ClipLength(const StateMachineClip* clip);

struct BlendTreeInput
{
    const ValueArrayConstant* m_Description = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeLeafOutput
{
    float m_Weight = 0;
    uint32_t m_ClipIndex = 0; // kNoClip ends the used entries
    float m_TimeScale = 1;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    uint32_t m_LeafIndex = 0; // among all leaves of the tree, in node order
};

struct BlendTreeOutput
{
    BlendTreeLeafOutput* m_Leaves = nullptr;
    uint32_t m_Capacity = 0;
    float m_Duration = 0;
};

struct BlendTreeWorkspace
{
    uint32_t m_NodeCapacity = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    float2* m_Scratch2d = nullptr;
};

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCapacity, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

// Fills the output from the tree and the input's current values. The output
// lists at most its capacity entries and the workspace serves at most its
// node capacity: a larger tree weighs only the nodes that fit.
void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const StateMachineClipTable& clips);

// The child weights of a 1D or 2D node (types 0 to 3) for the input (x, y),
// into childWeights (one per child).
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                              float x, float y);

// Whether every index of the tree stays inside its arrays: children after
// their parent and inside the node array, the data each node's type reads
// holds one entry per child (n * n pair entries, neighbours below n).
bool CheckConstant(const BlendTreeConstant& tree);
// The largest node count of a tree below this root.
uint32_t BlendTreeNodeCount(const BlendTreeConstant* tree);
} // namespace kinetra
