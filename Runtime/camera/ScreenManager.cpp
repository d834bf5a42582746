#include "Runtime/camera/ScreenManager.h"

ScreenManager::ScreenManager() = default;

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_Request.width = width;
    m_Request.height = height;
    m_Request.fullScreen = fullScreen ? 1 : 0;
    m_Request.refreshRate = refreshRate;
}

bool ScreenManager::ApplyPendingChanges()
{
    ResolutionRequest r = m_Request;
    if (r.width == -1 && r.height == -1 && r.fullScreen == -1 && r.refreshRate == -1)
        return false;
    if (r.width == -1)
        r.width = GetWidth();
    if (r.height == -1)
        r.height = GetHeight();
    if (r.fullScreen == -1)
        r.fullScreen = IsFullScreen() ? 1 : 0;
    if (r.refreshRate == -1)
        r.refreshRate = GetCurrentResolution().refreshRate;
    SetResolutionImmediate(r.width, r.height, r.fullScreen != 0, r.refreshRate);
    m_Request = ResolutionRequest();
    return true;
}

bool ScreenManager::SetResolutionImmediate(int width, int height, bool fullScreen, int)
{
    m_Width = width;
    m_Height = height;
    m_FullScreen = fullScreen;
    return true;
}

Resolution ScreenManager::GetCurrentResolution() const
{
    Resolution r;
    r.width = GetWidth();
    r.height = GetHeight();
    r.refreshRate = 60;
    return r;
}

void ScreenManager::SetAllowOrientation(int maskBits, bool on)
{
    if (on)
        m_AllowedAutorotateMask |= maskBits;
    else
        m_AllowedAutorotateMask &= ~maskBits;
    ShellAttemptRotationToDeviceOrientation();
}
