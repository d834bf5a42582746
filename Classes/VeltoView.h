#pragma once
// The one full-screen view the engine renders into: measures its drawable
// in pixels, keeps the content orientation the engine sees, and has the main
// display's surface rebuilt when size, anti-aliasing, colour space or depth
// settings change. Main thread only.
#include "Platform/uikit/UIKit.h"

class VeltoView : public uikit::UIView
{
public:
    // The main screen's bounds and scale.
    VeltoView();
    VeltoView(const uikit::CGRect& frame, double scale);

    void OnUpdateSurfaceSize(const uikit::CGSize& size);
    void LayoutSubviews() override;
    void WillRotateToOrientation(int to, int from);
    void DidRotate();
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();
    int GetContentOrientation() const { return m_CurOrientation; }
    bool NeedsRecreate() const { return m_RecreateView; }

private:
    uikit::CGSize m_SurfaceSize = {0, 0};
    int m_CurOrientation = 1;
    bool m_RecreateView = false;
};
