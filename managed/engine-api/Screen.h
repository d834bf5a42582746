/*
 * Lets scripts reach engine state through static calls, so no object of these structs is needed
 * except LayerMask, which is a plain 32-bit value. The inline calls of Screen and Gizmos only
 * adapt their arguments: a default refresh rate for the screen, or by-value vectors and colours
 * handed on as references to the INTERNAL_ functions. The managed names at the end cover the two
 * enums and LayerMask.
 */
#pragma once
// Small static classes over engine settings: Screen, RenderSettings' fog,
// QualitySettings' colour space, LayerMask and Gizmos (inert in the player).
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace VeltoEngine
{
using ambrel::String;

enum class FogMode : int32_t
{
    Linear = 1,
    Exponential = 2,
    ExponentialSquared = 3,
};

enum class ColorSpace : int32_t
{
    Uninitialized = -1,
    Gamma = 0,
    Linear = 1,
};

struct Screen
{
    static void SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate);
    // Passes 0 as the preferred refresh rate, so SetResolution(1280, 720, true) is the same call
    // as SetResolution(1280, 720, true, 0).
    static void SetResolution(int32_t width, int32_t height, bool fullscreen)
    {
        SetResolution(width, height, fullscreen, 0);
    }
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static void set_sleepTimeout(int32_t value);
};

struct RenderSettings
{
    static FogMode get_fogMode();
    static float get_fogDensity();
    static float get_fogStartDistance();
    static float get_fogEndDistance();
};

struct QualitySettings
{
    static ColorSpace get_activeColorSpace();
};

struct LayerMask
{
    int32_t m_Mask;

    int32_t get_value() const { return m_Mask; }
    void set_value(int32_t value) { m_Mask = value; }
    static String* LayerToName(int32_t layer);
    static int32_t NameToLayer(String* layerName);
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    // Stores the number unchanged: 5 becomes a mask of 5, and a layer index passed in is not
    // shifted into a bit.
    static LayerMask op_Implicit(int32_t intVal) { return LayerMask{intVal}; }
};
// A second field or a virtual function in LayerMask would change its size and stop the build here.
static_assert(sizeof(LayerMask) == 4, "VeltoEngine.LayerMask layout");

struct Gizmos
{
    static void INTERNAL_CALL_DrawLine(Vector3& from, Vector3& to);
    // The by-value parameters are local copies, so they can bind to the non-const references
    // INTERNAL_CALL_DrawLine takes, and a write through those references does not reach the
    // caller's vectors. The other Draw calls work the same way.
    static void DrawLine(Vector3 from, Vector3 to) { INTERNAL_CALL_DrawLine(from, to); }
    static void INTERNAL_CALL_DrawWireSphere(Vector3& center, float radius);
    static void DrawWireSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawWireSphere(center, radius); }
    static void INTERNAL_CALL_DrawSphere(Vector3& center, float radius);
    static void DrawSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawSphere(center, radius); }
    static void INTERNAL_CALL_DrawWireCube(Vector3& center, Vector3& size);
    static void DrawWireCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawWireCube(center, size); }
    static void INTERNAL_CALL_DrawCube(Vector3& center, Vector3& size);
    static void DrawCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawCube(center, size); }
    static void INTERNAL_get_color(Color& value);
    static void INTERNAL_set_color(Color& value);
    static Color get_color();
    static void set_color(Color value) { INTERNAL_set_color(value); }
    static void INTERNAL_get_matrix(Matrix4x4& value);
    static Matrix4x4 get_matrix();
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::FogMode, "VeltoEngine", "FogMode")
AMBREL_MANAGED_NAME(VeltoEngine::ColorSpace, "VeltoEngine", "ColorSpace")
AMBREL_MANAGED_NAME(VeltoEngine::LayerMask, "VeltoEngine", "LayerMask")
