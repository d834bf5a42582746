#pragma once
// Small services between engine code and the shell: opening a URL, MD5, the
// deferred application-event flags the shell raises between frames, and the
// keyboard-show request carried to the next repaint.
#include <cstddef>
#include <cstdint>
#include <string>

// One presented frame: the player loop's phase timings (ticks), two values
// of the graphics device, the fixed-step count and the device's per-frame
// counters.
struct VeltoFrameStats
{
    uint64_t fixedBehaviourTicks;
    uint64_t physicsTicks;
    uint64_t behaviourTicks;
    uint64_t delayedCallTicks;
    uint64_t skinningTicks;
    uint64_t animationTicks;
    uint64_t renderTicks;
    uint64_t deviceValues[2];
    int32_t fixedStepCount;
    int32_t drawCalls;
    int32_t batches;
    int32_t triangles;
    int32_t vertices;
};
// Called by the device once per presented frame: hands the record to the
// shell.
void NotifyPresentStatistics();

// Hands the URL to the system; a text that is not a URL is ignored there.
void OpenURL(const char* url);

// Always true.
bool ComputeMD5(const void* data, size_t length, uint8_t digest[16]);

// The shell raises these on the main thread; ProcessApplicationEvents
// consumes them in the next frame. Several raises before a frame give one
// event.
void SetDisplaysChangedFlag();
void SetBannerActionFinishedFlag();
void SetBannerLoadedFlag();
void SetBannerFailedFlag();
void SetInterstitialLoadedFlag();
void SetResignedActiveFlag();
void SetBecameActiveFlag();

struct ApplicationEventFlags
{
    uint8_t displaysChanged;
    uint8_t bannerActionFinished;
    uint8_t bannerLoaded;
    uint8_t bannerFailed;
    uint8_t interstitialLoaded;
    uint8_t resignedActive;
    uint8_t becameActive;
};
ApplicationEventFlags& GetApplicationEventFlags();

// The engine's side of the managed on-screen keyboard. Construction opens
// the shell's keyboard and shows it at the start of the next repaint.
class KeyboardOnScreen
{
public:
    KeyboardOnScreen(const char* text, unsigned keyboardType, bool autocorrection, bool multiline, bool secure,
                     bool alert, const char* placeholder);
    // The shell's keyboard stays as it is.
    ~KeyboardOnScreen() = default;

    bool IsActive() const;
    bool IsDone() const;
    bool WasCanceled() const;
    void SetInputHidden(bool hidden);
    std::string GetText() const;
    void SetText(const char* text);
    // True shows the keyboard at once, false hides it.
    void SetActive(bool active);
    // Also when a single scene load is activated.
    static void Hide();

    unsigned GetKeyboardType() const { return m_KeyboardType; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }

private:
    unsigned m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};
