/*
 * Polls flags raised elsewhere and answers each with a static managed method or a pause message to
 * all active game objects. Flags hold no count, so an event raised several times between two polls
 * is delivered once. The keyboard request works the same way, with its own flag.
 */
#include "Runtime/ios/ApplicationEvents.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/ios/ShellFunctions.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/MessageHandler.h"

namespace
{
uint8_t g_KeyboardShowRequested = 0;

// The looked-up method; absent when its assembly is not loaded.
void InvokeStatic(ScriptingMethodPtr CommonScriptingClasses::*member)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    // Either the class table or the single method may be absent; the event is then dropped, as its
    // flag is already cleared.
    if (classes == nullptr || classes->*member == nullptr)
        return;
    ScriptingInvocation invocation(classes->*member);
    invocation.Invoke();
}

void SendApplicationPause(bool paused)
{
    MessageData data = MessageData::Bool(paused);
    SendMessageToAllActiveGameObjects(kOnApplicationPause, data);
}

// Clears before the caller acts, so a flag raised again during the callback is kept for the next
// poll.
bool TakeFlag(uint8_t& flag)
{
    const bool set = flag != 0;
    flag = 0;
    return set;
}
} // namespace

void ProcessApplicationEvents()
{
    ApplicationEventFlags& flags = GetApplicationEventFlags();
    if (TakeFlag(flags.displaysChanged))
        InvokeStatic(&CommonScriptingClasses::display_FireDisplaysUpdated);
    if (TakeFlag(flags.bannerActionFinished))
        InvokeStatic(&CommonScriptingClasses::adBannerView_FireBannerWasClicked);
    if (TakeFlag(flags.bannerLoaded))
        InvokeStatic(&CommonScriptingClasses::adBannerView_FireBannerWasLoaded);
    if (TakeFlag(flags.bannerFailed))
        InvokeStatic(&CommonScriptingClasses::adBannerView_FireBannerFailedToLoad);
    if (TakeFlag(flags.interstitialLoaded))
        InvokeStatic(&CommonScriptingClasses::adInterstitialAd_FireInterstitialWasLoaded);
    // Resign goes before return, so when both happened since the last poll the objects receive
    // true, then false, and end up unpaused.
    if (TakeFlag(flags.resignedActive))
        SendApplicationPause(true);
    if (TakeFlag(flags.becameActive))
        SendApplicationPause(false);
}

void RequestKeyboardShowNextFrame()
{
    g_KeyboardShowRequested = 1;
}

bool IsKeyboardShowRequested()
{
    return g_KeyboardShowRequested != 0;
}

void ShowKeyboardIfRequested()
{
    if (!TakeFlag(g_KeyboardShowRequested))
        return;
    ShellKeyboardShow();
}
