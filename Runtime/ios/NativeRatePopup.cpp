/*
 * Keeps one pop-up state for the process and answers each shown request from it, by queueing the
 * set answer as a string message to the receiver named in that request. The answer has to be set
 * before the pop-up is shown, because it is read during the call.
 */
#include "Runtime/ios/NativeRatePopup.h"

#include "Runtime/ios/NativeMessageQueue.h"

namespace
{
struct PopupState
{
    NativeRatePopupResult answer = kNativeRatePopupRemindLater;
    NativeRatePopupRequest last;
    int32_t shown = 0;
    std::string openedUrl;
};

PopupState& State()
{
    static PopupState state;
    return state;
}
} // namespace

void NativeShowRatePopup(const NativeRatePopupRequest& request)
{
    PopupState& state = State();
    state.last = request;
    ++state.shown;
    // The request is already recorded and counted here, so an unanswered pop-up still shows up in
    // the getters.
    if (state.answer == kNativeRatePopupNoAnswer)
        return;
    if (state.answer == kNativeRatePopupRated)
        state.openedUrl = !request.rateUrl.empty() ? request.rateUrl : request.legacyRateUrl;
    // The receiver gets the enum's number as text, so Rated arrives as "2".
    const std::string result = std::to_string(static_cast<int>(state.answer));
    SendMessageFromNative(request.receiverObject.c_str(), request.receiverMethod.c_str(), result.c_str());
}

void SetNativeRatePopupAnswer(NativeRatePopupResult answer)
{
    State().answer = answer;
}

NativeRatePopupResult GetNativeRatePopupAnswer()
{
    return State().answer;
}

const NativeRatePopupRequest& GetLastNativeRatePopup()
{
    return State().last;
}

int32_t GetNativeRatePopupShowCount()
{
    return State().shown;
}

const std::string& GetLastOpenedRateUrl()
{
    return State().openedUrl;
}

void ResetNativeRatePopup()
{
    // This also puts the answer back to remind later.
    State() = PopupState();
}
