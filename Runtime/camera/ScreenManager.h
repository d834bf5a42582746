#pragma once
// The engine's screen: its size, DPI, full-screen state and orientation, and
// the game's requests to change them. The base keeps the pending requests and
// what every platform shares and answers the rest with neutral defaults; a
// platform derives its own manager, and one global instance exists while the
// engine runs. Main thread.
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <vector>

class LowerResBlitTexture;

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
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the request; ApplyRequestedResolution applies it. -1 in any
    // value keeps the current one; full screen 1 is full screen, others windowed.
    virtual void RequestResolution(int width, int height, int fullScreen, int refreshRate);
    // Fills the -1 parts of a pending request from the current state, applies
    // it with ApplyResolutionNow and clears it; false when none was pending.
    virtual bool ApplyRequestedResolution();
    virtual bool ApplyResolutionNow(int width, int height, bool fullScreen, int refreshRate);
    virtual std::vector<Resolution> ListResolutions() const { return {}; }
    virtual Resolution GetActiveResolution() const { return QueryActiveResolution(); }
    virtual Resolution QueryActiveResolution() const;
    // The platform flag pairs: meaning is the platform's; these are the
    // answers of a platform that has none.
    virtual bool QueryPlatformFlag1() const { return true; }
    virtual void SetPlatformFlag1(bool) {}
    virtual bool QueryPlatformFlag2() const { return false; }
    virtual void SetPlatformFlag2(bool) {}
    virtual bool QueryPlatformFlag3() const { return true; }
    virtual void SetPlatformFlag3(bool) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    virtual bool QueryPlatformFlag4() const { return true; }
    virtual void SetPlatformFlag4(bool) {}
    virtual bool GetThirdFlag() const { return m_ThirdFlag; }
    // Stores the flag, then hands platform flag 1 its own answer again.
    virtual void SetThirdFlag(bool on);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // 0: unknown; users substitute their own fallback.
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual int QueryDisplayValue1() const { return 0; }
    virtual int QueryDisplayValue2() const { return 0; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // Sets (allowed) or clears the mask bit, then asks the shell to re-check
    // the supported orientations (AskShellForOrientations).
    virtual void SetOrientationAllowed(int maskBit, bool allowed);
    // The platform's manager asks its shell; the base has none to ask.
    virtual void AskShellForOrientations() {}

    // Focus lost (false) also clears platform flag 2; the player calls it when
    // the application loses focus or quits.
    void SetFocusState(bool focused);
    bool GetFocusState() const { return m_Focused; }
    // The four auto-rotation switches of the player settings: portrait,
    // upside down, landscape right, landscape left.
    void InitOrientationsFromSettings(const bool allowed[4]);
    // Settings 0..3 request orientations 1, 2, 4, 3; other values (automatic
    // rotation) are left to the platform.
    void SetDefaultOrientationFromSettings(int setting);

    int GetAllowedAutorotateMask() const { return m_AllowedOrientations; }
    bool IsOrientationAllowed(int maskBit) const { return (m_AllowedOrientations & maskBit) != 0; }
    int GetRequestedOrientationField() const { return m_RequestedOrientation; }

    // The texture of the final blit when the rendering resolution differs
    // from the display's; made on first call (hidden, created by code).
    LowerResBlitTexture* GetLowerResBlitTexture();

    struct ResolutionRequest
    {
        int width = -1;
        int height = -1;
        int fullScreen = -1; // 1 full screen, other values windowed
        int refreshRate = -1;
    };
    const ResolutionRequest& GetResolutionRequest() const { return m_Request; }

protected:
    ResolutionRequest m_Request;
    bool m_FirstFlag = true;
    bool m_Focused = true;
    bool m_ThirdFlag = false;
    bool m_FullScreen = false;
    int m_AllowedOrientations = 0;
    int m_ScreenOrientation = 1;
    int m_RequestedOrientation = 0;
    InstanceID m_LowerResBlitTexture = 0;
};

// The global manager; null before InitializeScreenManager.
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
// Creates the platform's manager and installs it; DestroyScreenManager
// deletes it and clears the global. The platform layer provides
// Service<const ScreenManagerFactory> when it registers; without one no
// manager is made.
void InitializeScreenManager();
void DestroyScreenManager();
struct ScreenManagerFactory
{
    ScreenManager* (*create)() = nullptr;
    void (*destroy)(ScreenManager* manager) = nullptr;
};
