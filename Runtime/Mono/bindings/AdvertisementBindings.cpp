// The ads service: this platform shows no ads, so the hooks are inert and the
// queries answer false. The strings are still read, as callers expect them to
// be valid.
#include "Runtime/Mono/ScriptingBinding.h"

namespace
{
void VeltoAdsInternal_CUSTOM_RegisterNative()
{
}
VELTO_INTERNAL_CALL("VeltoEngine.Advertisements.VeltoAdsInternal::RegisterNative", VeltoAdsInternal_CUSTOM_RegisterNative)

void VeltoAdsInternal_CUSTOM_Init(ICallString gameId, ScriptingBool, ScriptingBool, ICallString version)
{
    (void)gameId.ToUTF8();
    (void)version.ToUTF8();
}
VELTO_INTERNAL_CALL("VeltoEngine.Advertisements.VeltoAdsInternal::Init", VeltoAdsInternal_CUSTOM_Init)

ScriptingBool VeltoAdsInternal_CUSTOM_Show(ICallString zoneId, ICallString rewardItemKey, ICallString options)
{
    (void)zoneId.ToUTF8();
    (void)rewardItemKey.ToUTF8();
    (void)options.ToUTF8();
    return 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.Advertisements.VeltoAdsInternal::Show", VeltoAdsInternal_CUSTOM_Show)

ScriptingBool VeltoAdsInternal_CUSTOM_CanShowAds(ICallString zoneId)
{
    (void)zoneId.ToUTF8();
    return 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.Advertisements.VeltoAdsInternal::CanShowAds", VeltoAdsInternal_CUSTOM_CanShowAds)

void VeltoAdsInternal_CUSTOM_SetLogLevel(int32_t)
{
}
VELTO_INTERNAL_CALL("VeltoEngine.Advertisements.VeltoAdsInternal::SetLogLevel", VeltoAdsInternal_CUSTOM_SetLogLevel)

void VeltoAdsInternal_CUSTOM_SetCampaignDataURL(ICallString url)
{
    (void)url.ToUTF8();
}
VELTO_INTERNAL_CALL("VeltoEngine.Advertisements.VeltoAdsInternal::SetCampaignDataURL",
                    VeltoAdsInternal_CUSTOM_SetCampaignDataURL)
}
