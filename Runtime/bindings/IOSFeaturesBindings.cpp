// The features plug-in's rate pop-up: the managed wrapper's texts, store
// addresses and receiver go to the platform layer's pop-up.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/ios/NativeRatePopup.h"

namespace
{
// Copies the nine managed strings of a rate prompt into one request struct and hands that to the
// platform layer in a single call. Text makes each copy, so a null string arrives there as an
// empty one. The registration function ties the handler to its managed name.
std::string Text(ICallString s)
{
    // The converted temporary lives until the end of this statement, long enough for the copy,
    // which stops at the first zero byte.
    return s.IsNull() ? std::string() : std::string(s.ToUTF8().c_str());
}

void RatePopup_CUSTOM_ShowRatePopup(ICallString title, ICallString message, ICallString rateButton,
                                    ICallString remindButton, ICallString declineButton, ICallString rateUrl,
                                    ICallString legacyRateUrl, ICallString receiverObject,
                                    ICallString receiverMethod)
{
    NativeRatePopupRequest request;
    request.title = Text(title);
    request.message = Text(message);
    request.rateButton = Text(rateButton);
    request.remindButton = Text(remindButton);
    request.declineButton = Text(declineButton);
    request.rateUrl = Text(rateUrl);
    request.legacyRateUrl = Text(legacyRateUrl);
    request.receiverObject = Text(receiverObject);
    request.receiverMethod = Text(receiverMethod);
    NativeShowRatePopup(request);
}
} // namespace

void RegisterIOSFeaturesBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"IOSFeatures.RatePopup::_ShowRatePopup", &RatePopup_CUSTOM_ShowRatePopup},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
