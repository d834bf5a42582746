#pragma once
// The engine's screen: its size, DPI, orientation and sleep behaviour, and
// the resolution and orientation requests of the game. A platform derives
// its own manager; one global instance exists while the engine runs.
#include <cstdint>

struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// Autorotation mask values: 1 << (orientation code - 1).
enum ScreenOrientationMask : int
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8,
};

class ScreenManager
{
public:
    // Requested values start at -1 (no change).
    ScreenManager();
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the request; ApplyPendingChanges applies it.
    virtual void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Fills the -1 parts of a pending request from the current state, applies
    // it with SetResolutionImmediate and clears it; false when none was
    // pending.
    virtual bool ApplyPendingChanges();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual Resolution GetCurrentResolution() const;
    virtual int GetSleepTimeout() const { return m_SleepTimeout; }
    virtual void SetSleepTimeout(int timeout) { m_SleepTimeout = timeout; }
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // Sets (on) or clears the mask bits, then asks the shell to re-check the
    // supported orientations.
    virtual void SetAllowOrientation(int maskBits, bool on);
    virtual void SetCursorInsideWindow(bool inside) { m_CursorInWindow = inside; }
    // False also releases the cursor (nothing to release on this platform).
    virtual void SetCursorState(bool locked) { m_CursorLocked = locked; }

    int GetAllowedAutorotateMask() const { return m_AllowedAutorotateMask; }
    bool IsOrientationAllowed(int maskBit) const { return (m_AllowedAutorotateMask & maskBit) != 0; }
    int GetRequestedOrientationField() const { return m_RequestedOrientation; }
    bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    bool GetCursorLocked() const { return m_CursorLocked; }

    struct ResolutionRequest
    {
        int width = -1;
        int height = -1;
        int fullScreen = -1;
        int refreshRate = -1;
    };
    const ResolutionRequest& GetResolutionRequest() const { return m_Request; }

protected:
    ResolutionRequest m_Request;
    int m_AllowedAutorotateMask = 0;
    int m_RequestedOrientation = -1;
    int m_ScreenOrientation = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_SleepTimeout = -1;
    bool m_FullScreen = true;
    bool m_CursorInWindow = false;
    bool m_CursorLocked = false;
};

// The global manager; null before InitializeScreenManager.
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
// Creates the platform's manager and installs it; release deletes it.
void InitializeScreenManager();
void ReleaseScreenManager();

// The shell re-asks its root view controller for the supported orientations.
void ShellAttemptRotationToDeviceOrientation();
