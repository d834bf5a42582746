/*
 * Writes lighting vectors and matrices straight into the device's built-in parameter arrays,
 * indexed by slot. The Vector4f and ColorRGBA overloads of SetVector unpack their four members and
 * go through the four-float one; SetMatrix copies sixteen elements in storage order, without
 * transposing.
 */
#pragma once
// Built-in shader values the lighting code writes, looked up by name once.
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"

namespace lighting_detail
{
int VectorSlot(const char* name);
int MatrixSlot(const char* name);

// The slot indexes the array directly, so it must be a valid one.
inline void SetVector(GfxDevice& device, int slot, float x, float y, float z, float w)
{
    device.GetBuiltinParamValues().vectors[slot] = BuiltinVector{x, y, z, w};
}
inline void SetVector(GfxDevice& device, int slot, const Vector4f& v)
{
    SetVector(device, slot, v.x, v.y, v.z, v.w);
}
inline void SetVector(GfxDevice& device, int slot, const ColorRGBA& c)
{
    SetVector(device, slot, c.r, c.g, c.b, c.a);
}
inline void SetMatrix(GfxDevice& device, int slot, const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        device.GetBuiltinParamValues().matrices[slot].m[i] = m.m_Data[i];
}
} // namespace lighting_detail
