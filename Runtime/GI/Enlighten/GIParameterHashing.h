#pragma once
// Change-detection hashes of the GI runtime: matrices and directions hashed
// from values rounded to thousandths (so float noise does not resend a light),
// and a material's saved properties hashed independently of their order.
#include "core/utility/Hash128.h"

#include <cstdint>

class Material;

// trunc(v x 1000 + 0.5), toward zero.
int32_t RoundForGIHash(float value);
// The 16 floats in memory order.
Hash128 HashMatrixRounded(const float* matrix16);
Hash128 HashVector3Rounded(const float* vector3);
// (0, 0) for null. Texture entries hash their scale and offset, never the
// texture they name.
Hash128 HashMaterialProperties(const Material* material);
