/*
 * Turns the parameters of a blend tree into a list of weighted clips and one blended duration.
 * CheckConstant tests the tree data that the evaluation later dereferences without asking.
 * EvaluateBlendTree walks the nodes once in index order: the root starts with weight 1, a blend
 * node hands its weight on to its children by the rule of its blend type, and a clip node with
 * weight left becomes an output entry. The weights and polar coordinates live in the shared
 * workspace rows, so one workspace serves one evaluation at a time.
 */
#include "Runtime/animation/kinetra/BlendTree.h"

#include "Runtime/animation/kinetra/ValueArrayOps.h"

#include <cmath>

namespace kinetra
{
namespace
{
constexpr float kInvPi = 0.31830987f;

inline bool IsZero(const float2& v) { return v.x == 0 && v.y == 0; }
inline float Length(const float2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The float parameter of the identifier; false when it is missing.
bool ReadParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    // On failure value is left untouched, so the caller decides what a missing parameter means.
    if (id == kNoParameter || input.m_Values == nullptr)
        return false;
    const uint32_t i = FindValueIndex(input.m_Description, id);
    if (i == kNoValueIndex)
        return false;
    // The position in the description is not the position in the data: m_Index gives the slot in
    // the float row, which is checked against the row's own length.
    const ValueConstant& c = input.m_Description->m_ValueArray[i];
    if (c.m_Index >= input.m_Values->m_FloatCount)
        return false;
    value = input.m_Values->m_FloatValues[c.m_Index];
    return true;
}

// Gives weight to the two children around x, by linear distance. Thresholds must ascend and n must
// be at least 1. With thresholds 0, 1, 3 and x = 1.5, child 1 gets (1.5 - 3) / (1 - 3) = 0.75,
// child 2 gets (1.5 - 1) / (3 - 1) = 0.25 and child 0 gets 0.
void Weights1d(const Blend1dDataConstant& data, float* w, uint32_t n, float x)
{
    const float* t = data.m_ChildThresholdArray.Get();
    // Beyond either end the outermost child takes over, rather than the weights being
    // extrapolated.
    if (x < t[0])
        x = t[0];
    if (x > t[n - 1])
        x = t[n - 1];
    for (uint32_t i = 0; i < n; ++i)
    {
        if (x < t[i])
        {
            if (i == 0)
                w[i] = 1;
            else if (t[i - 1] > x)
                w[i] = 0;
            else
                w[i] = (t[i] - t[i - 1]) == 0 ? 1 : (x - t[i - 1]) / (t[i] - t[i - 1]);
        }
        else
        {
            if (i == n - 1)
                w[i] = 1;
            else if (t[i + 1] < x)
                w[i] = 0;
            else
                w[i] = (t[i] - t[i + 1]) == 0 ? 1 : (x - t[i + 1]) / (t[i] - t[i + 1]);
        }
    }
}

// Blends the nearest child on either side of the input direction with the child at the origin, if
// there is one.
void WeightsSimpleDirectional(const Blend2dDataConstant& data, float* w, uint32_t n, float x, float y)
{
    const float2* p = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < n; ++i)
        w[i] = 0;
    if (n == 1)
    {
        w[0] = 1;
        return;
    }
    // The origin has no direction to compare by, so a child lying there takes all, or else the
    // children share evenly.
    if (x == 0 && y == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (IsZero(p[i]))
            {
                w[i] = 1;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            w[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, a = -1, b = -1;
    float bestA = -100000.0f, bestB = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsZero(p[i]))
        {
            if (centre >= 0)
                return; // two children at the origin: nothing to weigh by
            centre = int32_t(i);
            continue;
        }
        const float len = Length(p[i]);
        const float ux = p[i].x / len, uy = p[i].y / len;
        // The input projected on the child's unit direction: for a given input it grows as the
        // angle between them shrinks, whatever the child's distance from the origin.
        const float score = ux * x + uy * y;
        // The sign of the cross product tells on which side of the child the input lies, so a and
        // b end up on opposite sides of it. A child exactly in line counts for b.
        const float side = ux * y - uy * x;
        if (side > 0)
        {
            if (score > bestA)
            {
                bestA = score;
                a = int32_t(i);
            }
        }
        else if (score > bestB)
        {
            bestB = score;
            b = int32_t(i);
        }
    }
    float c = 1;
    if (a >= 0 && b >= 0)
    {
        const float2 pa = p[a], pb = p[b];
        const float det = pa.x * pb.y - pa.y * pb.x;
        float va, vb;
        if (det != 0)
        {
            // Solves input = va * pa + vb * pb. With pa = (1, 0), pb = (0, 1) and input (0.25,
            // 0.5), va is 0.25 and vb 0.5, which leaves c = 0.25 for the centre.
            va = (pb.y * x - pb.x * y) / det;
            vb = (pa.x * y - pa.y * x) / det;
        }
        else
        {
            // Both neighbours on one line through the origin: the input
            // projects onto the better-scored one alone.
            const bool useA = bestA >= bestB;
            const float2 q = useA ? pa : pb;
            float v = (q.x * x + q.y * y) / (q.x * q.x + q.y * q.y);
            v = v < 0 ? 0 : v;
            va = useA ? v : 0;
            vb = useA ? 0 : v;
        }
        c = 1 - va - vb;
        // The input lies beyond the line between the two children. For (1, 1) in the example above
        // va and vb are both 1, so they are scaled back to 0.5 each and the centre gets nothing.
        if (c < 0)
        {
            const float sum = va + vb;
            va /= sum;
            vb /= sum;
            c = 0;
        }
        else if (c > 1)
        {
            c = 1;
            va = vb = 0;
        }
        w[a] = va;
        w[b] = vb;
    }
    // What the pair leaves over goes to the centre child, or is added evenly to all children when
    // there is none. With children on one side of the input alone, c is still 1 and all the weight
    // goes this way.
    if (centre >= 0)
        w[centre] = c;
    else
        for (uint32_t i = 0; i < n; ++i)
            w[i] += c / float(n);
}

// Weights summing to sum become fractions of it; every weight vanishing (an
// input far outside every band) would divide by zero: they share evenly.
void NormalizeOrShareEvenly(float* w, uint32_t n, float sum)
{
    if (sum > 0)
        for (uint32_t i = 0; i < n; ++i)
            w[i] *= 1 / sum;
    else
        for (uint32_t i = 0; i < n; ++i)
            w[i] = 1.0f / float(n);
}

// Each child starts from a weight based on its angle to the input and is then lowered by its
// neighbours. The polar offsets of all children are filled in first, because the second loop also
// reads those of the neighbours; m_Scratch2d must hold n entries.
void WeightsFreeformDirectional(const Blend2dDataConstant& data, BlendTreeWorkspace& ws, float* w, uint32_t n, float x,
                                float y)
{
    const float2* p = data.m_ChildPositionArray.Get();
    const float* m = data.m_ChildMagnitudeArray.Get();
    const float2* v = data.m_ChildPairVectorArray.Get();
    const float* scale = data.m_ChildPairAvgMagInvArray.Get();
    const MotionNeighborList* neighbours = data.m_ChildNeighborListArray.Get();
    const float r = std::sqrt(x * x + y * y);
    const bool inputZero = x == 0 && y == 0;
    float2* polar = ws.m_Scratch2d;
    for (uint32_t i = 0; i < n; ++i)
    {
        float angle = 0;
        if (!inputZero && !IsZero(p[i]))
        {
            float k = (p[i].x * x + p[i].y * y) / (r * Length(p[i]));
            // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
            k = k < -1 ? -1 : (k > 1 ? 1 : k);
            angle = std::acos(k);
            // acos gives no sign; the cross product supplies it, positive when the input lies
            // counter-clockwise of the child.
            if (p[i].x * y - p[i].y * x < 0)
                angle = -angle;
        }
        polar[i].x = angle;
        polar[i].y = r - m[i];
    }
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // The angle counts in whole radians: below 1 the start weight is 1, while 2.5 counts as 2
        // and gives 1 - 2 / pi, about 0.363.
        float weight = 1 - std::fabs(std::trunc(polar[i].x)) * kInvPi;
        const MotionNeighborList& list = neighbours[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            // The pair tables are n by n, with the neighbour choosing the row and the child the
            // column. x of a pair is an angle and y a difference in magnitude.
            const float2 pair = v[j * n + i];
            const float A = scale[j * n + i];
            float e = pair.x, a = polar[i].x;
            // A child at the origin has no angle, so the pair takes the input's angle to the other
            // child instead. When the pair's angle is 0 or the input is at the origin, the pair's
            // own angle stands in for the input's.
            if (IsZero(p[i]))
                e = polar[j].x;
            else if (IsZero(p[j]))
                e = polar[i].x;
            else if (pair.x == 0 || inputZero)
                a = pair.x;
            const float denominator = pair.y * pair.y + e * e;
            // Measures how far the input has moved from child i along the pair vector: 1 at the
            // child itself, falling as it goes towards the neighbour. A pair of zero length sets
            // no limit.
            const float h = denominator != 0 ? 1 - (pair.y * polar[i].y * A + e * a) / denominator : 1;
            if (h <= 0)
            {
                // No further neighbour could raise the weight again, as the smallest value wins.
                weight = 0;
                break;
            }
            weight = h < weight ? h : weight;
        }
        w[i] = weight;
        sum += weight;
    }
    NormalizeOrShareEvenly(w, n, sum);
}

// Like the directional version, but with plain x and y offsets in place of angle and magnitude.
// For a child at (0, 0) with pair vector (1, 0) and scale 1, an input of (0.25, 0) gives h = 0.75.
void WeightsFreeformCartesian(const Blend2dDataConstant& data, float* w, uint32_t n, float x, float y)
{
    const float2* p = data.m_ChildPositionArray.Get();
    const float2* v = data.m_ChildPairVectorArray.Get();
    const float* scale = data.m_ChildPairAvgMagInvArray.Get();
    const MotionNeighborList* neighbours = data.m_ChildNeighborListArray.Get();
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float dx = x - p[i].x, dy = y - p[i].y;
        float weight = 1;
        const MotionNeighborList& list = neighbours[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            // A child listed as its own neighbour must not limit itself.
            if (j == i)
                continue;
            const float2 pair = v[j * n + i];
            const float h = 1 - (dx * pair.x + dy * pair.y) * scale[j * n + i];
            if (h < 0)
            {
                weight = 0;
                break;
            }
            weight = h < weight ? h : weight;
        }
        w[i] = weight;
        sum += weight;
    }
    NormalizeOrShareEvenly(w, n, sum);
}

void WeightsDirect(const BlendTreeNodeConstant& node, const BlendTreeInput& input, float* w, uint32_t n)
{
    const BlendDirectDataConstant& data = *node.m_BlendDirectData;
    float total = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        float value = 0;
        // Each child has a parameter of its own. A missing or negative one gives 0, so the total
        // cannot be lowered by it.
        if (!ReadParameter(input, data.m_ChildBlendEventIDArray[k], value))
            value = 0;
        w[k] = value < 0 ? 0 : value;
        total += value;
    }
    // Scales down and never up: 0.8 and 1.2 become 0.4 and 0.6, while 0.3 and 0.4 stay as they are
    // and sum to 0.7.
    if (total > 1 && data.m_NormalizedBlendValues)
        for (uint32_t k = 0; k < n; ++k)
            w[k] /= total;
}

// Checks that the tables for the node's blend type cover its children, since the weight functions
// index them without testing. A clip node or one without children needs no table.
bool NodeDataFits(const BlendTreeNodeConstant& node)
{
    const uint32_t n = node.m_ChildCount;
    if (n == 0 || node.m_ClipID != kNoClip)
        return true;
    switch (node.m_BlendType)
    {
    case kBlend1d:
        return !node.m_Blend1dData.IsNull() && node.m_Blend1dData->m_ChildCount >= n;
    case kBlendSimpleDirectional2d:
    case kBlendFreeformDirectional2d:
    case kBlendFreeformCartesian2d:
    {
        if (node.m_Blend2dData.IsNull())
            return false;
        const Blend2dDataConstant& d = *node.m_Blend2dData;
        if (d.m_ChildPositionCount < n)
            return false;
        if (node.m_BlendType == kBlendSimpleDirectional2d)
            return true;
        // Multiplied in 64 bits, as 65536 children squared would wrap to 0 in 32 bits and pass the
        // test.
        const uint64_t pairs = uint64_t(n) * n;
        if (d.m_ChildPairVectorCount < pairs || d.m_ChildPairAvgMagInvCount < pairs || d.m_ChildNeighborListCount < n)
            return false;
        if (node.m_BlendType == kBlendFreeformDirectional2d && d.m_ChildMagnitudeCount < n)
            return false;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Neighbour indices are used to address both the pair tables and the polar row, so
            // each must name a child of this node.
            const MotionNeighborList& list = d.m_ChildNeighborListArray[i];
            for (uint32_t k = 0; k < list.m_Count; ++k)
                if (list.m_NeighborArray[k] >= n)
                    return false;
        }
        return true;
    }
    case kBlendDirect:
        return !node.m_BlendDirectData.IsNull() && node.m_BlendDirectData->m_ChildBlendEventIDCount >= n;
    default:
        return true; // an unknown type weighs its children 0
    }
}
} // namespace

float ClipLength(const StateMachineClip* clip)
{
    if (clip == nullptr || clip->m_Constant == nullptr)
        return 0;
    return clip->m_Constant->m_StopTime - clip->m_Constant->m_StartTime;
}

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator)
{
    return memory::New<BlendTreeInput>(allocator);
}

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    memory::Delete(allocator, input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCapacity, memory::Allocator& allocator)
{
    BlendTreeOutput* output = memory::New<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_Leaves = memory::NewArray<BlendTreeLeafOutput>(allocator, leafCapacity);
    // If the row could not be allocated, a capacity of 0 makes the evaluation write no entries.
    output->m_Capacity = output->m_Leaves ? leafCapacity : 0;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Leaves)
        allocator.Deallocate(output->m_Leaves);
    allocator.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCapacity, memory::Allocator& allocator)
{
    BlendTreeWorkspace* ws = memory::New<BlendTreeWorkspace>(allocator);
    if (ws == nullptr)
        return nullptr;
    ws->m_NodeWeights = memory::NewArray<float>(allocator, nodeCapacity);
    ws->m_ChildWeights = memory::NewArray<float>(allocator, nodeCapacity);
    ws->m_Scratch2d = memory::NewArray<float2>(allocator, nodeCapacity);
    // The three rows count as one: if any is missing, the capacity is 0 and EvaluateBlendTree
    // stops before it touches them. The rows that were allocated are still freed on destruction.
    ws->m_NodeCapacity = (ws->m_NodeWeights && ws->m_ChildWeights && ws->m_Scratch2d) ? nodeCapacity : 0;
    return ws;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (void* row : {static_cast<void*>(workspace->m_NodeWeights), static_cast<void*>(workspace->m_ChildWeights),
                      static_cast<void*>(workspace->m_Scratch2d)})
        if (row)
            allocator.Deallocate(row);
    allocator.Deallocate(workspace);
}

// Expects a node that has passed CheckConstant, as the data is dereferenced untested, and
// childWeights must have room for all its children.
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                              float x, float y)
{
    const uint32_t n = node.m_ChildCount;
    if (n == 0)
        return;
    switch (node.m_BlendType)
    {
    case kBlend1d: Weights1d(*node.m_Blend1dData, childWeights, n, x); break;
    case kBlendSimpleDirectional2d: WeightsSimpleDirectional(*node.m_Blend2dData, childWeights, n, x, y); break;
    case kBlendFreeformDirectional2d:
        WeightsFreeformDirectional(*node.m_Blend2dData, workspace, childWeights, n, x, y);
        break;
    case kBlendFreeformCartesian2d: WeightsFreeformCartesian(*node.m_Blend2dData, childWeights, n, x, y); break;
    // Direct blending also lands here, since it takes its weights from parameters instead of x and
    // y; EvaluateBlendTree calls WeightsDirect for it.
    default:
        for (uint32_t i = 0; i < n; ++i)
            childWeights[i] = 0;
        break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const StateMachineClipTable& clips)
{
    // Entries past the last one filled keep kNoClip, which marks the end for a reader.
    for (uint32_t i = 0; i < output.m_Capacity; ++i)
        output.m_Leaves[i].m_ClipIndex = kNoClip;
    output.m_Duration = 0;
    const uint32_t nodeCount = tree.m_NodeCount < workspace.m_NodeCapacity ? tree.m_NodeCount : workspace.m_NodeCapacity;
    if (nodeCount == 0)
    {
        output.m_Duration = 1;
        return;
    }
    float* weights = workspace.m_NodeWeights;
    for (uint32_t i = 0; i < nodeCount; ++i)
        weights[i] = 0;
    weights[0] = 1;
    float weightSum = 0;
    uint32_t filled = 0, leaf = 0;
    // One pass is enough because a parent comes before its children: the weight of node i is final
    // when the loop reaches it.
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float w = weights[i];
        if (node.m_ClipID != kNoClip)
        {
            if (w > 0 && filled < output.m_Capacity)
            {
                const float length = ClipLength(clips.Find(node.m_ClipID));
                BlendTreeLeafOutput& entry = output.m_Leaves[filled++];
                entry.m_Weight = w;
                entry.m_ClipIndex = node.m_ClipID;
                // The inverse of the node's duration factor: 2 plays at half speed, and 0 counts
                // as 1 to avoid the division.
                entry.m_TimeScale = node.m_Duration == 0 ? 1 : 1 / node.m_Duration;
                entry.m_Mirror = node.m_Mirror;
                entry.m_CycleOffset = node.m_CycleOffset;
                entry.m_LeafIndex = leaf;
                // Adds the clip's weighted share. Clips of 1 and 2 seconds with factor 1 and
                // weights 0.25 and 0.75 give 0.25 + 1.5 = 1.75.
                output.m_Duration += std::fabs(length * node.m_Duration) * w;
                weightSum += w;
            }
            // Counted even for a clip without weight, so m_LeafIndex names the same clip node
            // whatever the parameters are.
            ++leaf;
            continue;
        }
        const uint32_t n = node.m_ChildCount;
        if (n == 0)
            continue;
        float* child = workspace.m_ChildWeights;
        // A missing parameter weighs the children 0: the row never carries
        // the weights of the node visited before.
        for (uint32_t k = 0; k < n && k < workspace.m_NodeCapacity; ++k)
            child[k] = 0;
        float x = 0, y = 0;
        if (node.m_BlendType == kBlendDirect)
            WeightsDirect(node, input, child, n);
        else if (node.m_BlendType == kBlend1d)
        {
            if (ReadParameter(input, node.m_BlendEventID, x))
                ComputeBlendChildWeights(node, workspace, child, x, 0);
        }
        else if (ReadParameter(input, node.m_BlendEventID, x) && ReadParameter(input, node.m_BlendEventYID, y))
            ComputeBlendChildWeights(node, workspace, child, x, y);
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t c = node.m_ChildIndices[k];
            // Assigned and not added, so a child named by two parents would keep the weight from
            // the later one.
            if (c < nodeCount)
                weights[c] = child[k] * w;
        }
    }
    // Without any weight the duration is 1 rather than 0. Weights summing to less than 1 are
    // averaged: clips of 1 and 2 seconds at 0.25 each give 0.75 / 0.5 = 1.5.
    if (weightSum == 0)
        output.m_Duration = 1;
    else if (weightSum < 1)
        output.m_Duration /= weightSum;
}

// Must succeed before a tree is evaluated, because EvaluateBlendTree follows the node, child and
// data pointers without testing them. An empty tree passes.
bool CheckConstant(const BlendTreeConstant& tree)
{
    if (tree.m_NodeCount && tree.m_NodeArray.IsNull())
        return false;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        if (tree.m_NodeArray[i].IsNull())
            return false;
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        if (node.m_ChildCount && node.m_ChildIndices.IsNull())
            return false;
        // Children after their parent keep the one-pass evaluation sound and
        // the tree free of cycles.
        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
            if (node.m_ChildIndices[k] <= i || node.m_ChildIndices[k] >= tree.m_NodeCount)
                return false;
        if (!NodeDataFits(node))
            return false;
        // Runs after NodeDataFits, which has made sure that m_Blend1dData is there to be read.
        // That function compares the child count, and the threshold row itself is tested here.
        if (node.m_ClipID == kNoClip && node.m_ChildCount && node.m_BlendType == kBlend1d)
        {
            const float* t = node.m_Blend1dData->m_ChildThresholdArray.Get();
            if (t == nullptr)
                return false;
        }
    }
    return true;
}

// A missing tree counts as 0 nodes, the same as an empty one.
uint32_t BlendTreeNodeCount(const BlendTreeConstant* tree)
{
    return tree ? tree->m_NodeCount : 0;
}
} // namespace kinetra
