#pragma once
// Scale classification bits of a world matrix, shared by the transforms that
// compute them and the graphics device that takes them with a matrix.
#include <cstdint>

enum TransformScaleKind : uint8_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
};
