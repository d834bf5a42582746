/*
 * Keeps the screen requests and state shared by all platforms, and owns the global manager. A
 * resolution change takes two steps: RequestResolution stores it, and a later
 * ApplyRequestedResolution fills the gaps and passes it to the virtual ApplyResolutionNow, where a
 * platform does the work. Orientation and focus changes are stored first and then forwarded to
 * virtual hooks that do nothing in the base.
 */
#include "Runtime/camera/ScreenManager.h"

#include "core/base/Service.h"
#include "Runtime/textures/RenderTexture.h"

namespace
{
// Main thread, like the manager itself.
ScreenManager* gScreenManager = nullptr;
} // namespace

// Replaces the whole pending request; two requests before an apply are not merged.
void ScreenManager::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    m_Request.width = width;
    m_Request.height = height;
    m_Request.fullScreen = fullScreen;
    m_Request.refreshRate = refreshRate;
}

// For example, a request of (1280, -1, -1, -1) on a 1920x1080 window is applied as 1280x1080,
// still windowed. True means that a request was pending, whatever ApplyResolutionNow answered.
bool ScreenManager::ApplyRequestedResolution()
{
    const ResolutionRequest r = m_Request;
    if (r.width == -1 && r.height == -1 && r.fullScreen == -1 && r.refreshRate == -1)
        return false;
    const int width = r.width != -1 ? r.width : GetWidth();
    const int height = r.height != -1 ? r.height : GetHeight();
    const bool fullScreen = r.fullScreen != -1 ? r.fullScreen == 1 : IsFullScreen();
    const int refreshRate = r.refreshRate != -1 ? r.refreshRate : QueryActiveResolution().refreshRate;
    ApplyResolutionNow(width, height, fullScreen, refreshRate);
    m_Request = ResolutionRequest();
    return true;
}

bool ScreenManager::ApplyResolutionNow(int, int, bool, int)
{
    return false;
}

Resolution ScreenManager::QueryActiveResolution() const
{
    Resolution r;
    r.width = GetWidth();
    r.height = GetHeight();
    r.refreshRate = 0;
    return r;
}

void ScreenManager::SetThirdFlag(bool on)
{
    m_ThirdFlag = on;
    SetPlatformFlag1(QueryPlatformFlag1());
}

void ScreenManager::SetOrientationAllowed(int maskBit, bool allowed)
{
    if (allowed)
        m_AllowedOrientations |= maskBit;
    else
        m_AllowedOrientations &= ~maskBit;
    // The shell is asked on every call, even when the mask did not change, so
    // InitOrientationsFromSettings asks four times.
    AskShellForOrientations();
}

void ScreenManager::SetFocusState(bool focused)
{
    m_Focused = focused;
    if (!focused)
        SetPlatformFlag2(false);
}

void ScreenManager::InitOrientationsFromSettings(const bool allowed[4])
{
    // Index 2 is orientation 4 (landscape right), index 3 orientation 3.
    static const int kBits[4] = {kAutorotateToPortrait, kAutorotateToPortraitUpsideDown, kAutorotateToLandscapeRight,
                                 kAutorotateToLandscapeLeft};
    for (int i = 0; i < 4; ++i)
        SetOrientationAllowed(kBits[i], allowed[i]);
}

void ScreenManager::SetDefaultOrientationFromSettings(int setting)
{
    static const int kOrientations[4] = {1, 2, 4, 3};
    if (setting >= 0 && setting < 4)
        RequestOrientation(kOrientations[setting]);
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    // Only the instance ID is kept, so a texture that no longer exists is noticed here and fetched
    // anew.
    if (Object* existing = Object::IDToPointer(m_LowerResBlitTexture))
        return static_cast<LowerResBlitTexture*>(existing);
    LowerResBlitTexture* texture = ::GetLowerResBlitTexture();
    m_LowerResBlitTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    return texture;
}

// ---- the global manager ------------------------------------------------------------
ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}

// Dereferences the global unchecked: call it only while a manager is installed, otherwise use
// GetScreenManagerPtr.
ScreenManager& GetScreenManager()
{
    return *gScreenManager;
}

void InitializeScreenManager()
{
    const ScreenManagerFactory* factory = Service<const ScreenManagerFactory>::Get();
    // A second call keeps the existing manager.
    if (gScreenManager == nullptr && factory != nullptr && factory->create != nullptr)
        gScreenManager = factory->create();
}

void DestroyScreenManager()
{
    const ScreenManagerFactory* factory = Service<const ScreenManagerFactory>::Get();
    if (gScreenManager != nullptr && factory != nullptr && factory->destroy != nullptr)
        factory->destroy(gScreenManager);
    // Cleared even if no factory was there to destroy the manager.
    gScreenManager = nullptr;
}
