/*
 * Sets the scale factor and reference pixels per unit of the root canvas on its own game object,
 * from fixed settings or from the screen's size or density. OnEnable fetches the canvas, and from
 * then on each Update runs ApplyScaling, which picks one calculation by render mode and scale
 * mode. The results go through two setters that remember the last value, so the canvas is written
 * only on a change. OnDisable returns both values to 1 and 100 by the same setters.
 */
#include "managed/ui/CanvasScaler.h"

#include "managed/engine-api/Screen.h"

#include <algorithm>
#include <cmath>

namespace VeltoEngine::UI
{
namespace
{
// The argument must be above zero; the one caller tests its sizes with Positive before dividing
// them.
float Log2(float x)
{
    return float(std::log(double(x)) / std::log(2.0));
}

bool Positive(float x)
{
    return x > 0.0f; // false for NaN too
}
} // namespace

void CanvasScaler::Ctor()
{
    UIComponentBase::Ctor();
    m_ReferencePixelsPerUnit = 100.0f;
    m_ScaleFactor = 1.0f;
    m_DesignResolution = Vector2{800, 600};
    m_SizeUnit = PhysicalUnit::Points;
    m_AssumedScreenDpi = 96.0f;
    m_SpriteDpi = 96.0f;
    m_BitmapPixelsPerUnit = 1.0f;
    // The remembered values start at the same neutral 1 and 100 that OnDisable restores. A first
    // result equal to them causes no write.
    m_LastScaleFactor = 1.0f;
    m_LastReferencePixelsPerUnit = 100.0f;
}

void CanvasScaler::OnEnable()
{
    UIComponentBase::OnEnable();
    // This has to precede ApplyScaling, which does nothing without a canvas.
    m_Canvas = GetComponent<Canvas>();
    ApplyScaling();
}

// Screen size, density and the settings are polled, so a resized window or a changed property
// takes effect at the next update without any notification.
void CanvasScaler::Update()
{
    ApplyScaling();
}

// The reset also returns the remembered values to 1 and 100, so enabling again writes every result
// that differs from them.
void CanvasScaler::OnDisable()
{
    SetCanvasScaleFactor(1.0f);
    SetCanvasReferencePixelsPerUnit(100.0f);
    UIComponentBase::OnDisable();
}

float CanvasScaler::UnitsPerInch(PhysicalUnit unit)
{
    switch (unit)
    {
        case PhysicalUnit::Centimeters:
            return 2.54f;
        case PhysicalUnit::Millimeters:
            return 25.4f;
        case PhysicalUnit::Inches:
            return 1.0f;
        case PhysicalUnit::Points:
            return 72.0f;
        case PhysicalUnit::Picas:
            return 6.0f;
    }
    // Reached only by a value outside the cases above, which then counts as inches.
    return 1.0f;
}

void CanvasScaler::ApplyScaling()
{
    // A nested canvas is left alone; only the root one is scaled.
    if (!m_Canvas || !m_Canvas->get_isRootCanvas())
        return;
    // A canvas in world space is not sized by the screen, so m_ScaleMode has no say there.
    if (m_Canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        ApplyWorldSpaceScaling();
        return;
    }
    switch (m_ScaleMode)
    {
        case CanvasScaleMode::FixedPixelSize:
            ApplyFixedPixelScaling();
            break;
        case CanvasScaleMode::ScreenSizeRelative:
            ApplyScreenSizeScaling();
            break;
        case CanvasScaleMode::FixedPhysicalSize:
            ApplyPhysicalScaling();
            break;
    }
}

// Here the factor is the density for bitmaps made by the canvas, such as text, and does not depend
// on the screen.
void CanvasScaler::ApplyWorldSpaceScaling()
{
    SetCanvasScaleFactor(m_BitmapPixelsPerUnit);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyFixedPixelScaling()
{
    SetCanvasScaleFactor(m_ScaleFactor);
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyScreenSizeScaling()
{
    const float w = float(Screen::get_width());
    const float h = float(Screen::get_height());
    const float rw = m_DesignResolution.x;
    const float rh = m_DesignResolution.y;
    // Nothing to scale against: the canvas keeps its last factor.
    if (Positive(rw) && Positive(rh) && Positive(w) && Positive(h))
    {
        float factor = 0.0f;
        switch (m_AspectMatchMode)
        {
            case AspectMatchMode::BlendWidthHeight:
            {
                const float lw = Log2(w / rw);
                const float lh = Log2(h / rh);
                const float t = std::clamp(m_WidthHeightBlend, 0.0f, 1.0f);
                // Blending the logarithms makes doubling and halving cancel out. A 1600x300 screen
                // against an 800x600 design has ratios 2 and 0.5, logarithms 1 and -1; with t =
                // 0.5 the factor is 2^0 = 1, where a plain average would give 1.25. A t of 0
                // follows the width alone, 1 the height alone.
                factor = std::pow(2.0f, lw + (lh - lw) * t);
                break;
            }
            case AspectMatchMode::UseSmallerFactor:
                // The whole design fits: 1600x900 against 800x600 has ratios 2 and 1.5, and the
                // factor 1.5 makes the canvas about 1067x600 units.
                factor = std::min(w / rw, h / rh);
                break;
            case AspectMatchMode::UseLargerFactor:
                // The canvas never exceeds the design in either direction: the same screen takes
                // factor 2 and measures 800x450 units, so 150 units of the design's height fall
                // outside.
                factor = std::max(w / rw, h / rh);
                break;
        }
        SetCanvasScaleFactor(factor);
    }
    SetCanvasReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::ApplyPhysicalScaling()
{
    const float screenDpi = Screen::get_dpi();
    // A density of zero means that the platform does not know it, so the assumed one stands in.
    const float dpi = screenDpi == 0.0f ? m_AssumedScreenDpi : screenDpi;
    const float unitsPerInch = UnitsPerInch(m_SizeUnit);
    // Pixels per inch divided by units per inch gives pixels per unit: 144 dpi in points is 144 /
    // 72 = 2. A density that is not positive leaves the last factor in place.
    if (Positive(dpi))
        SetCanvasScaleFactor(dpi / unitsPerInch);
    // This turns the sprites' density into the chosen unit: points, 100 reference pixels and 96
    // sprite dpi give 72 * 100 / 96 = 75. The test keeps a zero out of the division.
    if (Positive(m_SpriteDpi))
        SetCanvasReferencePixelsPerUnit(unitsPerInch * m_ReferencePixelsPerUnit / m_SpriteDpi);
}

void CanvasScaler::SetCanvasScaleFactor(float value)
{
    // An exact comparison is enough, because unchanged inputs produce the same float in every
    // update.
    if (value == m_LastScaleFactor)
        return;
    if (m_Canvas)
        m_Canvas->set_scaleFactor(value);
    m_LastScaleFactor = value;
}

void CanvasScaler::SetCanvasReferencePixelsPerUnit(float value)
{
    if (value == m_LastReferencePixelsPerUnit)
        return;
    if (m_Canvas)
        m_Canvas->set_referencePixelsPerUnit(value);
    m_LastReferencePixelsPerUnit = value;
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUICanvasScaler)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The canvas and the remembered values are run-time state, so they stay private and out of the
    // serialized data.
    constexpr uint16_t kHidden = kFieldPrivate | kFieldNotSerialized;
    const char* ns = kUINamespace;
    DefineEnum<int32_t>(kUIAssembly, ns, "CanvasScaleMode");
    DefineEnum<int32_t>(kUIAssembly, ns, "AspectMatchMode");
    DefineEnum<int32_t>(kUIAssembly, ns, "PhysicalUnit");
    using S = CanvasScaler;
    DefineClass<S>(kUIAssembly, ns, "CanvasScaler")
        .Parent(ns, "UIComponentBase")
        .Field("m_ScaleMode", &S::m_ScaleMode)
        .Field("m_ReferencePixelsPerUnit", &S::m_ReferencePixelsPerUnit)
        .Field("m_ScaleFactor", &S::m_ScaleFactor)
        .Field("m_DesignResolution", &S::m_DesignResolution)
        .Field("m_AspectMatchMode", &S::m_AspectMatchMode)
        .Field("m_WidthHeightBlend", &S::m_WidthHeightBlend)
        .Field("m_SizeUnit", &S::m_SizeUnit)
        .Field("m_AssumedScreenDpi", &S::m_AssumedScreenDpi)
        .Field("m_SpriteDpi", &S::m_SpriteDpi)
        .Field("m_BitmapPixelsPerUnit", &S::m_BitmapPixelsPerUnit)
        .Field("m_Canvas", &S::m_Canvas, kHidden)
        .Field("m_LastScaleFactor", &S::m_LastScaleFactor, kHidden)
        .Field("m_LastReferencePixelsPerUnit", &S::m_LastReferencePixelsPerUnit, kHidden)
        .Method<&S::Ctor>(".ctor")
        .Method<&S::ApplyScaling>("ApplyScaling", kVirtual)
        .Method<&S::ApplyWorldSpaceScaling>("ApplyWorldSpaceScaling", kVirtual)
        .Method<&S::ApplyFixedPixelScaling>("ApplyFixedPixelScaling", kVirtual)
        .Method<&S::ApplyScreenSizeScaling>("ApplyScreenSizeScaling", kVirtual)
        .Method<&S::ApplyPhysicalScaling>("ApplyPhysicalScaling", kVirtual)
        .Method<&S::SetCanvasScaleFactor>("SetCanvasScaleFactor", kMethodFamily)
        .Method<&S::SetCanvasReferencePixelsPerUnit>("SetCanvasReferencePixelsPerUnit", kMethodFamily)
        .Method<&S::get_scaleMode>("get_scaleMode")
        .Method<&S::set_scaleMode>("set_scaleMode")
        .Method<&S::get_referencePixelsPerUnit>("get_referencePixelsPerUnit")
        .Method<&S::set_referencePixelsPerUnit>("set_referencePixelsPerUnit")
        .Method<&S::get_scaleFactor>("get_scaleFactor")
        .Method<&S::set_scaleFactor>("set_scaleFactor")
        .Method<&S::get_designResolution>("get_designResolution")
        .Method<&S::set_designResolution>("set_designResolution")
        .Method<&S::get_aspectMatchMode>("get_aspectMatchMode")
        .Method<&S::set_aspectMatchMode>("set_aspectMatchMode")
        .Method<&S::get_widthHeightBlend>("get_widthHeightBlend")
        .Method<&S::set_widthHeightBlend>("set_widthHeightBlend")
        .Method<&S::get_sizeUnit>("get_sizeUnit")
        .Method<&S::set_sizeUnit>("set_sizeUnit")
        .Method<&S::get_assumedScreenDpi>("get_assumedScreenDpi")
        .Method<&S::set_assumedScreenDpi>("set_assumedScreenDpi")
        .Method<&S::get_spriteDpi>("get_spriteDpi")
        .Method<&S::set_spriteDpi>("set_spriteDpi")
        .Method<&S::get_bitmapPixelsPerUnit>("get_bitmapPixelsPerUnit")
        .Method<&S::set_bitmapPixelsPerUnit>("set_bitmapPixelsPerUnit");
}
