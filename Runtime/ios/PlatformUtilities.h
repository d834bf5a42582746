#pragma once
// Small services between engine code and the shell: opening a URL, MD5, the
// deferred application-event flags the shell raises between frames, and the
// keyboard-show request carried to the next repaint.
#include <cstddef>
#include <cstdint>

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
