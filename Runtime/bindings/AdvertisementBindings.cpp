// The ads service: the calls go to the platform's ad hooks, which are inert on
// this platform (the queries answer false). Strings the hooks do not take are
// still converted, as on a platform with ads.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/ios/DeviceInfo.h"

namespace
{
// The platform's registration hook: nothing to register here.
void VeltoAdsInternal_CUSTOM_RegisterNative() {}

void VeltoAdsInternal_CUSTOM_Init(ICallString gameId, ScriptingBool testMode, ScriptingBool debugMode,
                                  ICallString version)
{
    (void)version.ToUTF8();
    ShellAdsInit(gameId.ToUTF8().c_str(), testMode != 0, debugMode != 0, nullptr);
}

ScriptingBool VeltoAdsInternal_CUSTOM_Show(ICallString zoneId, ICallString rewardItemKey, ICallString options)
{
    (void)options.ToUTF8();
    return ShellAdsShow(zoneId.ToUTF8().c_str(), rewardItemKey.ToUTF8().c_str(), nullptr) ? 1 : 0;
}

ScriptingBool VeltoAdsInternal_CUSTOM_CanShowAds(ICallString zoneId)
{
    (void)zoneId.ToUTF8();
    return ShellAdsCanShowAds(nullptr) ? 1 : 0;
}

void VeltoAdsInternal_CUSTOM_SetLogLevel(int32_t level)
{
    ShellAdsSetLogLevel(level);
}

void VeltoAdsInternal_CUSTOM_SetCampaignDataURL(ICallString url)
{
    ShellAdsSetCampaignDataURL(url.ToUTF8().c_str());
}
} // namespace

void RegisterAdvertisementBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Advertisements.VeltoAdsInternal::RegisterNative", &VeltoAdsInternal_CUSTOM_RegisterNative},
        {"VeltoEngine.Advertisements.VeltoAdsInternal::Init", &VeltoAdsInternal_CUSTOM_Init},
        {"VeltoEngine.Advertisements.VeltoAdsInternal::Show", &VeltoAdsInternal_CUSTOM_Show},
        {"VeltoEngine.Advertisements.VeltoAdsInternal::CanShowAds", &VeltoAdsInternal_CUSTOM_CanShowAds},
        {"VeltoEngine.Advertisements.VeltoAdsInternal::SetLogLevel", &VeltoAdsInternal_CUSTOM_SetLogLevel},
        {"VeltoEngine.Advertisements.VeltoAdsInternal::SetCampaignDataURL",
         &VeltoAdsInternal_CUSTOM_SetCampaignDataURL},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
