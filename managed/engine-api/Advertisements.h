#pragma once
// The static ad-service class: its internal calls and its six events, kept
// as stored multicast delegates that the raise members invoke when set.
#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
struct VeltoAdsInternal
{
    // Events 1-4 and 6 are AdsCallback (no arguments); event 5 is
    // AdsCallback<T1, bool> with a reference type first.
    static ambrel::Delegate* onFetchCompleted;
    static ambrel::Delegate* onFetchFailed;
    static ambrel::Delegate* onShow;
    static ambrel::Delegate* onHide;
    static ambrel::Delegate* onVideoCompleted;
    static ambrel::Delegate* onVideoStarted;

    static void RegisterNative();
    static void Init(String* gameId, bool testMode, bool debugMode, String* version);
    static bool Show(String* zoneId, String* rewardItemKey, String* options);
    static bool CanShowAds(String* zoneId);
    static void SetLogLevel(int32_t level);
    static void SetCampaignDataURL(String* url);
    static void RemoveAllEventHandlers();

    static void add_onFetchCompleted(ambrel::Delegate* handler);
    static void remove_onFetchCompleted(ambrel::Delegate* handler);
    static void add_onFetchFailed(ambrel::Delegate* handler);
    static void remove_onFetchFailed(ambrel::Delegate* handler);
    static void add_onShow(ambrel::Delegate* handler);
    static void remove_onShow(ambrel::Delegate* handler);
    static void add_onHide(ambrel::Delegate* handler);
    static void remove_onHide(ambrel::Delegate* handler);
    static void add_onVideoCompleted(ambrel::Delegate* handler);
    static void remove_onVideoCompleted(ambrel::Delegate* handler);
    static void add_onVideoStarted(ambrel::Delegate* handler);
    static void remove_onVideoStarted(ambrel::Delegate* handler);

    static void CallFetchCompleted();
    static void CallFetchFailed();
    static void CallShow();
    static void CallHide();
    static void CallVideoCompleted(ambrel::Object* item, bool skipped);
    static void CallVideoStarted();
};
} // namespace VeltoEngine
