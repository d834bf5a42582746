/*
 * Joins engine code to the shell and the system: opening URLs, reporting frame statistics,
 * hashing, application event flags and the on-screen keyboard. The event setters raise flags in
 * one shared record, which GetApplicationEventFlags hands out by reference. The keyboard class
 * holds its creation options but forwards queries and changes to the shell's keyboard functions,
 * so its live state, such as the text, is the shell's.
 */
#include "Runtime/ios/PlatformUtilities.h"

#include "Platform/uikit/UIKit.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/ios/ApplicationEvents.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/player/PlayerLoop.h"

#include <nettle/md5.h>

namespace
{
// A setter only writes 1, so several events of one kind before the flag is cleared look like one.
ApplicationEventFlags g_EventFlags = {};
}

void OpenURL(const char* url)
{
    // A text with no scheme is not a URL: the system gets nothing.
    std::string text = url ? url : "";
    const size_t colon = text.find(':');
    // A leading colon means an empty scheme and is refused too, as is text holding a space, tab or
    // line feed. "page.html" has no colon and becomes empty; the application object is still
    // called, with the empty text.
    if (colon == std::string::npos || colon == 0 || text.find_first_of(" \t\n") != std::string::npos)
        text.clear();
    uikit::UIApplication::SharedApplication().OpenURL(text);
}

void NotifyPresentStatistics()
{
    const PlayerFrameTimings& t = GetPlayerFrameTimings();
    // Zeroed first, so the draw counters read 0 when there is no device to take them from.
    VeltoFrameStats stats = {};
    stats.fixedBehaviourTicks = t.fixedBehaviourTicks;
    stats.physicsTicks = t.physicsTicks;
    stats.behaviourTicks = t.behaviourTicks;
    stats.delayedCallTicks = t.delayedCallTicks;
    stats.skinningTicks = t.skinningTicks;
    stats.animationTicks = t.animationTicks;
    stats.renderTicks = t.renderTicks;
    stats.fixedStepCount = t.fixedStepCount;
    // The frame timings are reported with or without a graphics device; only the draw counters
    // depend on one.
    if (const GfxDevice* device = PeekRealGfxDevice())
    {
        const GfxDeviceStats& frame = device->GetFrameStats();
        stats.drawCalls = static_cast<int32_t>(frame.counters.drawCalls);
        stats.batches = static_cast<int32_t>(frame.counters.batches);
        stats.triangles = static_cast<int32_t>(frame.counters.triangles);
        stats.vertices = static_cast<int32_t>(frame.counters.vertices);
    }
    ShellNotifyPresent(&stats);
}

bool ComputeMD5(const void* data, size_t length, uint8_t digest[16])
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, static_cast<uint32_t>(length), static_cast<const uint8_t*>(data));
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    // There is no failing path, so the result is true for each call that returns. The digest
    // buffer must have room for 16 bytes.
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

KeyboardOnScreen::KeyboardOnScreen(const char* text, unsigned keyboardType, bool autocorrection, bool multiline,
                                   bool secure, bool alert, const char* placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder ? placeholder : ""), m_Autocorrection(autocorrection),
      m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    // Null text and a null placeholder reach the shell as empty strings. The placeholder is passed
    // from the member, whose storage lasts as long as this object if it isn't changed.
    ShellKeyboardCreate(keyboardType, autocorrection ? 1 : 0, multiline, secure, alert ? 1 : 0, text ? text : "",
                        m_Placeholder.c_str());
    // Creating the keyboard and showing it are separate steps: the constructor only asks for it to
    // be shown in the next frame.
    RequestKeyboardShowNextFrame();
}

bool KeyboardOnScreen::IsActive() const
{
    return ShellKeyboardIsActive();
}

bool KeyboardOnScreen::IsDone() const
{
    return ShellKeyboardIsDone();
}

bool KeyboardOnScreen::WasCanceled() const
{
    return ShellKeyboardWasCanceled();
}

void KeyboardOnScreen::SetInputHidden(bool hidden)
{
    ShellKeyboardSetInputHidden(hidden);
}

std::string KeyboardOnScreen::GetText() const
{
    return ShellKeyboardGetText();
}

void KeyboardOnScreen::SetText(const char* text)
{
    ShellKeyboardSetText(text ? text : "");
}

void KeyboardOnScreen::SetActive(bool active)
{
    // Unlike the constructor, this calls the shell's show function directly instead of requesting
    // it for the next frame.
    if (active)
        ShellKeyboardShow();
    else
        ShellKeyboardHide();
}

void KeyboardOnScreen::Hide()
{
    ShellKeyboardHide();
}
