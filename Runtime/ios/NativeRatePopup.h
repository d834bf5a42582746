#pragma once
// The native side of the features plug-in's rate pop-up. On a device the
// plug-in shows a system alert and, when the player picks a button, sends the
// outcome to the managed receiver through the native message queue. This
// platform has no alert: the pop-up answers at once with the answer set here
// (remind later unless set), queued like the plug-in's reply, so scripts get
// it with the next delivery of the queue (the next frame's). Main thread.
#include <cstdint>
#include <string>

enum NativeRatePopupResult : int32_t
{
    kNativeRatePopupNoAnswer = 0, // the pop-up stays open: nothing is sent
    kNativeRatePopupRated = 2,
    kNativeRatePopupRemindLater = 3,
    kNativeRatePopupDeclined = 4,
};

struct NativeRatePopupRequest
{
    std::string title;
    std::string message;
    std::string rateButton;
    std::string remindButton;
    std::string declineButton;
    // The store addresses: the first for current systems, the second for old ones.
    std::string rateUrl;
    std::string legacyRateUrl;
    // Where the answer goes: a game object's name and a method of its scripts,
    // which receives the result number as text.
    std::string receiverObject;
    std::string receiverMethod;
};

// Shows the pop-up; with the answer Rated the store address counts as opened.
void NativeShowRatePopup(const NativeRatePopupRequest& request);

// The answer the next pop-ups give (tests, tools).
void SetNativeRatePopupAnswer(NativeRatePopupResult answer);
NativeRatePopupResult GetNativeRatePopupAnswer();

// What was shown last and how often; the address opened last ("" when none).
const NativeRatePopupRequest& GetLastNativeRatePopup();
int32_t GetNativeRatePopupShowCount();
const std::string& GetLastOpenedRateUrl();
void ResetNativeRatePopup();
