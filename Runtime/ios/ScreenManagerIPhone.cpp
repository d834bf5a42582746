/*
 * Keeps one shared screen state consistent for the engine and the shell. Requests for a resolution
 * or an orientation are only recorded in it; the next UpdateSurfaceSizeAndOrientation call
 * combines them with the real surface size and sets the rendering size that the size queries
 * return. Whenever a request or the orientation changes, the requested sides are swapped if they
 * contradict the orientation. The manager class is a thin layer over this state, and
 * InstallScreenManagerIPhone registers the factory that makes it.
 */
#include "Runtime/ios/ScreenManagerIPhone.h"

#include "Platform/uikit/UIKit.h"
#include "Runtime/camera/CameraManager.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/base/Service.h"
#include "Runtime/ios/PlatformPaths.h"
#include "Runtime/ios/ShellFunctions.h"

#include <atomic>

namespace
{
// Not synchronized: only g_ContentOrientation below may be read from other threads.
ScreenState g_ScreenState;
// The content orientation for readers on other threads (the accelerometer).
std::atomic<int32_t> g_ContentOrientation{0};

// A request follows the shape of the orientation: portrait codes get width
// <= height, landscape codes width >= height.
void ApplyResolutionSwapRule(int orientation)
{
    ScreenState& s = g_ScreenState;
    // A side of 0 or less stands for the surface size, so there is no requested shape to turn.
    if (s.requestedWidth < 1 || s.requestedHeight < 1)
        return;
    const bool portrait = orientation == 1 || orientation == 2;
    const bool landscape = orientation == 3 || orientation == 4;
    // A 1920x1080 request under orientation 1 becomes 1080x1920. Square requests and codes outside
    // 1..4 change nothing.
    if ((portrait && s.requestedHeight < s.requestedWidth) || (landscape && s.requestedWidth < s.requestedHeight))
        std::swap(s.requestedWidth, s.requestedHeight);
}
} // namespace

ScreenState& GetScreenState()
{
    return g_ScreenState;
}

void ResetScreenState()
{
    g_ScreenState = ScreenState();
    // The atomic copy must be reset along with the state, or other threads would keep reading the
    // old orientation.
    g_ContentOrientation.store(0, std::memory_order_relaxed);
}

void ScreenManagerIPhone::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    // GetWidth and GetHeight keep the old size until the next surface update, while
    // GetRenderingResolution returns the new request at once.
    g_ScreenState.requestedWidth = width;
    g_ScreenState.requestedHeight = height;
    ApplyResolutionSwapRule(::GetRequestedOrientation());
}

bool ScreenManagerIPhone::ApplyResolutionNow(int, int, bool, int)
{
    return true;
}

Resolution ScreenManagerIPhone::QueryActiveResolution() const
{
    Resolution r;
    r.width = g_ScreenState.renderingWidth;
    r.height = g_ScreenState.renderingHeight;
    r.refreshRate = 60;
    return r;
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return ShellIsIdleTimerEnabled() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    // Only -1 is told apart from the rest: a timeout of 120 just turns the idle timer on, and the
    // number itself is not kept.
    ShellSetIdleTimerEnabled(timeout != -1);
}

int ScreenManagerIPhone::GetWidth() const
{
    return g_ScreenState.renderingWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return g_ScreenState.renderingHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    if (const DeviceDPISource* source = Service<const DeviceDPISource>::Get())
        return source->dpi();
    return static_cast<float>(uikit::UIScreen::MainScreen().GetDPI());
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    m_RequestedOrientation = orientation;
    g_ScreenState.requestedOrientation = orientation;
    // Code 5 has no shape of its own, so the current content orientation decides the swap.
    ApplyResolutionSwapRule(orientation == 5 ? g_ScreenState.orientation : orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    return g_ScreenState.orientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    ConsoleProblemPrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::AskShellForOrientations()
{
    ShellAttemptRotationToDeviceOrientation();
}

int GetContentOrientationAnyThread()
{
    // Relaxed order is enough because no other data is published together with this value.
    return g_ContentOrientation.load(std::memory_order_relaxed);
}

int UpdateSurfaceSizeAndOrientation(uint32_t width, uint32_t height, int orientation)
{
    ScreenState& s = g_ScreenState;
    s.surfaceWidth = static_cast<int32_t>(width);
    s.surfaceHeight = static_cast<int32_t>(height);
    s.orientation = orientation;
    // Code 0 records the surface size but leaves the requests and the rendering size as they were.
    if (orientation == 0)
    {
        g_ContentOrientation.store(0, std::memory_order_relaxed);
        return 0;
    }
    // A content orientation that contradicts the surface's shape turns by a
    // quarter, always the same way (1 -> 3 -> 2 -> 4 -> 1).
    if (height < width && (orientation == 1 || orientation == 2))
        s.orientation = orientation == 1 ? 3 : 4;
    // Tests the argument, not the corrected value, so at most one turn is made. Code 3 on a
    // 1080x1920 surface becomes 2; a square surface keeps its code.
    if (width < height && (orientation == 3 || orientation == 4))
        s.orientation = orientation == 3 ? 2 : 1;
    g_ContentOrientation.store(s.orientation, std::memory_order_relaxed);
    // Has to run before the rendering size is taken from the request below.
    ApplyResolutionSwapRule(s.orientation);
    // A fixed request follows the corrected orientation; 5 has to stay, or the first update would
    // end automatic rotation.
    if (s.requestedOrientation != 5)
        s.requestedOrientation = s.orientation;
    // With orientation 1 on a 1170x2532 surface, a 1280x720 request has become 720x1280 by now and
    // is used; without a request the result is 1170x2532. Each side falls back on its own.
    s.renderingWidth = s.requestedWidth > 0 ? s.requestedWidth : static_cast<int32_t>(width);
    s.renderingHeight = s.requestedHeight > 0 ? s.requestedHeight : static_cast<int32_t>(height);
    return s.orientation;
}

void SetRenderingSizeFromSurface(int width, int height)
{
    // Leaves the request alone, so the next surface update with a nonzero orientation computes
    // these two again.
    g_ScreenState.renderingWidth = width;
    g_ScreenState.renderingHeight = height;
    // Cameras whose aspect follows the screen take the new shape.
    GetCameraManager().UpdateCameraAspects();
}

void GetRenderingResolution(int* width, int* height)
{
    if (width != nullptr)
        *width = g_ScreenState.requestedWidth > 0 ? g_ScreenState.requestedWidth : g_ScreenState.renderingWidth;
    if (height != nullptr)
        *height = g_ScreenState.requestedHeight > 0 ? g_ScreenState.requestedHeight : g_ScreenState.renderingHeight;
}

int GetRequestedOrientation()
{
    return g_ScreenState.requestedOrientation == 5 ? g_ScreenState.orientation : g_ScreenState.requestedOrientation;
}

bool IsAutorotationRequested()
{
    return g_ScreenState.requestedOrientation == 5;
}

bool IsAutorotationAllowed(int orientation)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || orientation < 1 || orientation > 4)
        return false;
    // Codes 1, 2, 3 and 4 map to the bits 1, 2, 4 and 8; the range check above keeps the shift
    // valid.
    return screen->IsOrientationAllowed(1 << (orientation - 1));
}

// ---- the global manager ------------------------------------------------------------
namespace
{
ScreenManager* CreateScreenManagerIPhone()
{
    return velto::NewWithLabel<ScreenManagerIPhone>(kMemDefault);
}

void DestroyScreenManagerIPhone(ScreenManager* manager)
{
    // The label must match the one used in CreateScreenManagerIPhone.
    velto::DeleteWithLabel(manager, kMemDefault);
}
} // namespace

void InstallScreenManagerIPhone()
{
    // Static, so the pointer given to the service stays valid after this function returns.
    static const ScreenManagerFactory kFactory{&CreateScreenManagerIPhone, &DestroyScreenManagerIPhone};
    Service<const ScreenManagerFactory>::Set(&kFactory);
}
