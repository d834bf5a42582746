#include "Runtime/ios/PlatformUtilities.h"

#include "Platform/uikit/UIKit.h"

#include <nettle/md5.h>

namespace
{
ApplicationEventFlags g_EventFlags = {};
}

void OpenURL(const char* url)
{
    // A text with no scheme is not a URL: the system gets nothing.
    std::string text = url ? url : "";
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.find_first_of(" \t\n") != std::string::npos)
        text.clear();
    uikit::UIApplication::SharedApplication().OpenURL(text);
}

bool ComputeMD5(const void* data, size_t length, uint8_t digest[16])
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, static_cast<uint32_t>(length), static_cast<const uint8_t*>(data));
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    return true;
}

ApplicationEventFlags& GetApplicationEventFlags()
{
    return g_EventFlags;
}

void SetDisplaysChangedFlag()
{
    g_EventFlags.displaysChanged = 1;
}
void SetBannerActionFinishedFlag()
{
    g_EventFlags.bannerActionFinished = 1;
}
void SetBannerLoadedFlag()
{
    g_EventFlags.bannerLoaded = 1;
}
void SetBannerFailedFlag()
{
    g_EventFlags.bannerFailed = 1;
}
void SetInterstitialLoadedFlag()
{
    g_EventFlags.interstitialLoaded = 1;
}
void SetResignedActiveFlag()
{
    g_EventFlags.resignedActive = 1;
}
void SetBecameActiveFlag()
{
    g_EventFlags.becameActive = 1;
}
