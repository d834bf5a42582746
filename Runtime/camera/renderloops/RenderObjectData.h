#pragma once
// The records through which the render loops see a camera's visible
// renderers: the cull's VisibleNode, and one RenderObjectData per (visible
// renderer, material slot) that the frame gathers and every loop sorts and
// draws. Plain values, built and read on the main thread.
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"

#include <cstdint>

class BaseRenderer;
class Material;
class Shader;

enum : int
{
    kRenderQueueOpaqueLast = 2500,
    kRenderQueueTransparentEnd = 5000,
    // Bits 0-14 of the subshader word; this value means "the loop chooses".
    kSubShaderUnchosen = 0x7FFF,
    kSubShaderOddNegativeScaleBit = 0x8000,
    // Transform-type bit of an odd number of negative scale axes.
    kTransformOddNegativeScale = 4,
};

struct VisibleNode
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    int32_t transformType = 0;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
};

struct RenderObjectData
{
    Material* material;
    int16_t queue;
    int16_t subsetIndex;
    uint16_t subShaderIndex; // bit 15: odd-negative scale
    int16_t materialIndex;
    uint32_t lightmapIndices; // static (low 16 bits), dynamic (high 16 bits)
    int32_t staticBatchID;
    float distance;
    float distanceAlongView;
    const VisibleNode* node;
    Shader* shader;
    uint16_t drawItemTag;
    uint32_t sortingKey;
    // Copied from the node and its renderer by the gather, so the sorted
    // draw reads one record per object: node->renderer, the version of the
    // renderer's property block as gathered (0 without one), node->lodFade.
    BaseRenderer* renderer;
    uint32_t propertyVersion;
    float lodFade;

    int SubShader() const { return subShaderIndex & 0x7FFF; }
    bool OddNegativeScale() const { return (subShaderIndex & kSubShaderOddNegativeScaleBit) != 0; }
    uint16_t StaticLightmapIndex() const { return uint16_t(lightmapIndices & 0xFFFF); }
};

enum : uint8_t
{
    // A renderer's cast-shadows mode that draws nothing but shadows.
    kRendererShadowsOnly = 3,
};
