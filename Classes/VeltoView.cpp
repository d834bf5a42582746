/*
 * Turns layout, rotation and settings changes into a correctly sized main display surface. Layout
 * records the size in points, derives the pixel size, and marks the surface stale when the size
 * changed. A finished rotation rebuilds only a stale surface, while the on-demand check also
 * compares the live surface with the current settings. Both paths end in one rebuild routine,
 * which clears the stale mark.
 */
#include "Classes/VeltoView.h"

#include "Classes/DisplayManager.h"
#include "Classes/OrientationSupport.h"
#include "Classes/VeltoAppController.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/ios/PlayerEntryPoints.h"

namespace
{
// The current quality level's anti-aliasing, clamped to 0..4 (none without
// quality settings).
int WantedSampleCount()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    if (quality == nullptr || quality->GetCurrentIndex() < 0 ||
        quality->GetCurrentIndex() >= static_cast<int>(quality->GetLevels().size()))
        return 0;
    return GetSampleCount(quality->GetCurrent().antiAliasing);
}

int WantedSRGB()
{
    return IsLinearColorSpace() ? 1 : 0;
}

int DepthAndStencilOff()
{
    return GetDisableDepthAndStencil() ? 1 : 0;
}
} // namespace

VeltoView::VeltoView() : VeltoView(uikit::UIScreen::MainScreen().GetBounds(), uikit::UIScreen::MainScreen().GetScale())
{
}

VeltoView::VeltoView(const uikit::CGRect& frame, double scale) : uikit::UIView(frame)
{
    // The scale has to be set first, because the size update below multiplies by it.
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(frame.size);
}

void VeltoView::OnUpdateSurfaceSize(const uikit::CGSize& size)
{
    m_SurfaceSize = size;
    // Points become whole pixels by dropping the fraction: 375 points at scale 2 give 750, 333 at
    // scale 2.5 give 832.
    const uint32_t w = static_cast<uint32_t>(size.width * GetContentScaleFactor());
    const uint32_t h = static_cast<uint32_t>(size.height * GetContentScaleFactor());
    m_CurOrientation = UpdateSurfaceSizeAndOrientation(w, h, m_CurOrientation);
}

void VeltoView::LayoutSubviews()
{
    const uikit::CGSize& bounds = GetBounds().size;
    // Compared before the update below overwrites m_SurfaceSize; afterwards the two would be
    // equal.
    if (m_SurfaceSize.width != bounds.width || m_SurfaceSize.height != bounds.height)
        m_RecreateView = true;
    OnUpdateSurfaceSize(bounds);
    uikit::UIView::LayoutSubviews();
}

void VeltoView::WillRotateToOrientation(int to, int from)
{
    to = ClampOrientation(to);
    from = ClampOrientation(from);
    // Without a previous orientation there is no turn to apply, so the target is taken directly.
    if (from == 0)
        m_CurOrientation = to;
    else
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, TransformBetweenOrientations(from, to));
}

void VeltoView::DidRotate()
{
    if (!m_RecreateView)
        return;
    RecreateGLESSurface();
}

void VeltoView::RecreateGLESSurfaceIfNeeded()
{
    int width = 0, height = 0;
    GetRenderingResolution(&width, &height);
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    VeltoDisplaySurfaceBase* s = main != nullptr ? main->GetSurface() : nullptr;
    // A missing surface counts as different, as does any single mismatch in size or settings.
    const bool same = s != nullptr && !m_RecreateView && s->targetWidth == static_cast<uint32_t>(width) &&
                      s->targetHeight == static_cast<uint32_t>(height) &&
                      s->disableDepthAndStencil == DepthAndStencilOff() && s->msaaSamples == WantedSampleCount() &&
                      s->srgb == WantedSRGB();
    if (!same)
        RecreateGLESSurface();
}

void VeltoView::RecreateGLESSurface()
{
    // Before graphics start there is no surface to rebuild, so the request is dropped.
    if (!GetShellFlags().gfxInited)
    {
        m_RecreateView = false;
        return;
    }
    int width = 0, height = 0;
    GetRenderingResolution(&width, &height);
    RenderingSurfaceParams params = {WantedSampleCount(), width, height, WantedSRGB(), DepthAndStencilOff(), 0};
    VeltoAppController* controller = GetAppController();
    RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr;
    // The delegate gets the parameters by pointer before they are used, so its changes reach the
    // new surface.
    if (delegate != nullptr)
        delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    main->RecreateSurface(params);
    VeltoDisplaySurfaceBase* s = main->GetSurface();
    // The size is read back from the surface, since the delegate may have altered the requested
    // one.
    SetRenderingSizeFromSurface(static_cast<int>(s->targetWidth), static_cast<int>(s->targetHeight));
    if (delegate != nullptr)
        delegate->OnAfterMainDisplaySurfaceRecreate();
    m_RecreateView = false;
}
