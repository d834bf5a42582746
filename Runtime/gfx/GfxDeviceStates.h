/*
 * Holds plain render-state descriptions with their default values, and the device objects that
 * each carry the description they stand for. SameStateDesc decides whether two descriptions are
 * equal.
 */
#pragma once
// Render-state descriptions and the interned state objects the device makes
// from them (equal descriptions give the same object).
#include <cstdint>
#include <cstring>

struct GfxBlendState
{
    uint8_t renderTargetWriteMask = 0xF;
    uint8_t srcBlend = 1;
    uint8_t dstBlend = 0;
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
    uint8_t alphaToMask = 0;
};

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 4; // less or equal
};

struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t stencilFuncFront = 8;
    uint8_t stencilPassOpFront = 0;
    uint8_t stencilFailOpFront = 0;
    uint8_t stencilZFailOpFront = 0;
    uint8_t stencilFuncBack = 8;
    uint8_t stencilPassOpBack = 0;
    uint8_t stencilFailOpBack = 0;
    uint8_t stencilZFailOpBack = 0;
};

struct GfxRasterState
{
    int32_t cullMode = 2; // back
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

// Compares raw bytes, so Desc must have no padding: the blend, depth and stencil structs hold only
// uint8_t fields and the raster struct three 4-byte ones. A field of another size could add
// padding with unspecified contents and make equal states differ. Slopes of 0.0f and -0.0f count
// as different.
template <typename Desc> inline bool SameStateDesc(const Desc& a, const Desc& b)
{
    return std::memcmp(&a, &b, sizeof(Desc)) == 0;
}

struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};
