#pragma once
// CanvasScaler: decides how large UI units are on the screen by writing the
// scale factor and reference pixels per unit of the root canvas on its
// object, when enabled and then every frame: a fixed factor, a factor from
// the screen size against a design resolution, or one from the screen's DPI.
// The canvas is written only when a value changes.
#include "managed/engine-api/Canvas.h"
#include "managed/ui/UIComponentBase.h"

namespace VeltoEngine::UI
{
enum class CanvasScaleMode : int32_t
{
    FixedPixelSize = 0,
    ScreenSizeRelative = 1,
    FixedPhysicalSize = 2,
};
enum class AspectMatchMode : int32_t
{
    BlendWidthHeight = 0,
    UseSmallerFactor = 1,
    UseLargerFactor = 2,
};
enum class PhysicalUnit : int32_t
{
    Centimeters = 0,
    Millimeters = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};

struct CanvasScaler : UIComponentBase
{
    CanvasScaleMode m_ScaleMode;
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    Vector2 m_DesignResolution;
    AspectMatchMode m_AspectMatchMode;
    float m_WidthHeightBlend;
    PhysicalUnit m_SizeUnit;
    float m_AssumedScreenDpi;
    float m_SpriteDpi;
    float m_BitmapPixelsPerUnit;
    // Not serialized.
    Ref<Canvas> m_Canvas;
    float m_LastScaleFactor;
    float m_LastReferencePixelsPerUnit;

    void Ctor();
    void OnEnable();
    void Update();
    void OnDisable();

    void ApplyScaling();
    void ApplyWorldSpaceScaling();
    void ApplyFixedPixelScaling();
    // A design resolution with a component of 0 or below, or no screen size,
    // keeps the last scale factor written.
    void ApplyScreenSizeScaling();
    // Screen DPI 0 uses the assumed DPI; a DPI or sprite DPI of 0 or below
    // keeps the last value written.
    void ApplyPhysicalScaling();
    void SetCanvasScaleFactor(float value);
    void SetCanvasReferencePixelsPerUnit(float value);

    static float UnitsPerInch(PhysicalUnit unit);

#define VELTO_UI_SCALER_PROPERTY(Type, Name, Field)                                                                    \
    Type get_##Name()                                                                                                  \
    {                                                                                                                  \
        return Field;                                                                                                  \
    }                                                                                                                  \
    void set_##Name(Type value)                                                                                        \
    {                                                                                                                  \
        Field = value;                                                                                                 \
    }
    VELTO_UI_SCALER_PROPERTY(CanvasScaleMode, scaleMode, m_ScaleMode)
    VELTO_UI_SCALER_PROPERTY(float, referencePixelsPerUnit, m_ReferencePixelsPerUnit)
    VELTO_UI_SCALER_PROPERTY(float, scaleFactor, m_ScaleFactor)
    VELTO_UI_SCALER_PROPERTY(Vector2, designResolution, m_DesignResolution)
    VELTO_UI_SCALER_PROPERTY(AspectMatchMode, aspectMatchMode, m_AspectMatchMode)
    VELTO_UI_SCALER_PROPERTY(float, widthHeightBlend, m_WidthHeightBlend)
    VELTO_UI_SCALER_PROPERTY(PhysicalUnit, sizeUnit, m_SizeUnit)
    VELTO_UI_SCALER_PROPERTY(float, assumedScreenDpi, m_AssumedScreenDpi)
    VELTO_UI_SCALER_PROPERTY(float, spriteDpi, m_SpriteDpi)
    VELTO_UI_SCALER_PROPERTY(float, bitmapPixelsPerUnit, m_BitmapPixelsPerUnit)
#undef VELTO_UI_SCALER_PROPERTY
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::CanvasScaleMode, "VeltoEngine.UI", "CanvasScaleMode")
AMBREL_MANAGED_NAME(VeltoEngine::UI::AspectMatchMode, "VeltoEngine.UI", "AspectMatchMode")
AMBREL_MANAGED_NAME(VeltoEngine::UI::PhysicalUnit, "VeltoEngine.UI", "PhysicalUnit")
AMBREL_MANAGED_NAME(VeltoEngine::UI::CanvasScaler, "VeltoEngine.UI", "CanvasScaler")
