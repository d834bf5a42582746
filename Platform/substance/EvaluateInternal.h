#pragma once
// Evaluation of one linked graph at its output size: every node an RGBA
// float image, in order.
#include "Platform/substance/SubstancePackage.h"

#include <array>
#include <vector>

namespace substance
{
constexpr int kMaxSizeLog2 = 11;
constexpr int kDefaultSizeLog2 = 8;
// The most the images alive at once may take; a graph past it gives nothing.
constexpr size_t kMaxEvaluationBytes = size_t(512) << 20;

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<float> rgba;
    const float* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// The value of each input of the graph, by input index (constants already
// applied by the caller).
struct GraphValues
{
    std::vector<std::array<float, 4>> values;
};

// Output size: 2 to the power of "$outputsize" (clamped to 0 .. 11), or 256.
void GraphSize(const Graph& graph, const GraphValues& values, int& width, int& height);
// The images of every node (those no output shows are emptied after their
// last reader); empty when the graph needs more than the limit.
std::vector<Image> EvaluateGraph(const Graph& graph, const GraphValues& values);
} // namespace substance
