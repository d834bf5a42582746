#pragma once
// StencilMaterialCache: the stencil variants of materials that masks and
// masked graphics draw with. A variant is a copy of the base material with
// the stencil state and colour mask set as material properties; equal
// requests share one variant, counted, destroyed when the last holder gives
// it back.
#include "managed/engine-api/Materials.h"
#include "managed/ui/UIComponentBase.h"
#include "managed/ui/UITypes.h"

namespace VeltoEngine::UI
{
// Engine codes of the stencil operation and comparison.
enum class StencilOp : int32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};
enum class CompareFunction : int32_t
{
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};
// Bits of the colour channels written; 15 is all four.
enum class ColorWriteMask : int32_t
{
    Alpha = 1,
    Blue = 2,
    Green = 4,
    Red = 8,
    All = 15,
};

struct StencilMaterialEntry : ambrel::Object
{
    Ref<Material> baseMaterial;
    Ref<Material> customMaterial;
    int32_t count;
    int32_t stencilId;
    StencilOp operation;
    CompareFunction compareFunction;
    int32_t readMask;
    int32_t writeMask;
    bool useAlphaClip;
    ColorWriteMask colorMask;
};

struct StencilMaterialCache
{
    // The property names of the UI shaders (tools/databuild/shaders/UI-Default.shader).
    static constexpr const char* kStencilId = "_Stencil";
    static constexpr const char* kStencilOp = "_StencilOp";
    static constexpr const char* kStencilComp = "_StencilComp";
    static constexpr const char* kReadMask = "_StencilReadMask";
    static constexpr const char* kWriteMask = "_StencilWriteMask";
    static constexpr const char* kColorMask = "_ColorMask";
    static constexpr const char* kAlphaClip = "_UseAlphaClip";

    // Kept only for old scripts: null.
    static Material* Add(Material* baseMaterial, int32_t stencilId);
    static Material* Add(Material* baseMaterial, int32_t stencilId, StencilOp operation, CompareFunction compare,
                         ColorWriteMask colorMask);
    // The base itself when no variant is needed (no stencil, all colours),
    // for a missing or destroyed base, and (warned) for a base whose shader
    // lacks a stencil property; otherwise a counted variant to give back
    // through Remove.
    static Material* Add(Material* baseMaterial, int32_t stencilId, StencilOp operation, CompareFunction compare,
                         ColorWriteMask colorMask, int32_t readMask, int32_t writeMask);
    static void Remove(Material* customMaterial);
    static void ClearAll();

    // List`1 of StencilMaterialEntry, in creation order.
    static ambrel::List* Entries();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::StencilOp, "VeltoEngine.UI", "StencilOp")
AMBREL_MANAGED_NAME(VeltoEngine::UI::CompareFunction, "VeltoEngine.UI", "CompareFunction")
AMBREL_MANAGED_NAME(VeltoEngine::UI::ColorWriteMask, "VeltoEngine.UI", "ColorWriteMask")
AMBREL_MANAGED_NAME(VeltoEngine::UI::StencilMaterialEntry, "VeltoEngine.UI", "StencilMaterialEntry")
AMBREL_MANAGED_NAME(VeltoEngine::UI::StencilMaterialCache, "VeltoEngine.UI", "StencilMaterialCache")
