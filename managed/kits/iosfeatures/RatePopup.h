#pragma once
// IOSFeatures: the managed side of the native features plug-in, as far as the
// game uses it: the rate-us pop-up and the receiver of its answer.
//
// A RatePopup is built with its five texts and given the store addresses;
// Show hands it to the native side, which answers later through the native
// message queue: the receiver (a component on a game object named
// kReceiverObjectName, made on first use and kept across scenes) gets the
// result number as text in kRatePopupResultMethod and raises the pop-up's
// OnComplete with it: 2 rated, 3 remind later, 4 declined. Only the pop-up
// shown last is answered; an answer that is not a number is logged and
// dropped.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Behaviours.h"

#include <cstdint>

namespace IOSFeatures
{
using ambrel::Object;
using ambrel::String;

constexpr const char* kIOSFeaturesAssembly = "Assembly - IOSFeatures.dll";
constexpr const char* kIOSFeaturesNamespace = "IOSFeatures";
constexpr const char* kReceiverObjectName = "IOSFeaturesReceiver";
constexpr const char* kRatePopupResultMethod = "OnRatePopupResult";

enum class RatePopupResult : int32_t
{
    Rated = 2,
    RemindLater = 3,
    Declined = 4,
};

// void (int result): the listeners of a pop-up's completion.
struct RatePopupCompleted : ambrel::Delegate
{
};

struct RatePopup : Object
{
    String* title;
    String* message;
    String* rateButton;
    String* remindButton;
    String* declineButton;
    String* rateUrl;
    String* legacyRateUrl;
    RatePopupCompleted* onComplete;

    void Ctor(String* popupTitle, String* popupMessage, String* rate, String* remind, String* decline);
    // The store address for current systems, and the one for old systems.
    void SetRateUrl(String* url) { rateUrl = url; }
    void SetLegacyRateUrl(String* url) { legacyRateUrl = url; }
    void add_OnComplete(RatePopupCompleted* value);
    void remove_OnComplete(RatePopupCompleted* value);
    void Show();
    // Raises OnComplete with the result; a listener's exception is logged.
    void Complete(int32_t result);

    static void _ShowRatePopup(String* title, String* message, String* rate, String* remind, String* decline,
                               String* url, String* legacyUrl, String* receiverObject, String* receiverMethod);
};

struct NativeReceiver : VeltoEngine::MonoBehaviour
{
    static ambrel::Ref<NativeReceiver> s_Instance;
    // The pop-up waiting for its answer.
    static RatePopup* s_PendingRatePopup;

    void OnDestroy();
    void OnRatePopupResult(String* result);
    // The live receiver, made when missing.
    static NativeReceiver* Ensure();
};

// A completion listener bound to target's method of that name taking an int
// (looked up along the class's parents); null when there is none.
RatePopupCompleted* NewRatePopupCompleted(Object* target, const char* methodName);
} // namespace IOSFeatures

AMBREL_MANAGED_NAME(IOSFeatures::RatePopupResult, "IOSFeatures", "RatePopupResult")
AMBREL_MANAGED_NAME(IOSFeatures::RatePopupCompleted, "IOSFeatures", "RatePopupCompleted")
AMBREL_MANAGED_NAME(IOSFeatures::RatePopup, "IOSFeatures", "RatePopup")
AMBREL_MANAGED_NAME(IOSFeatures::NativeReceiver, "IOSFeatures", "NativeReceiver")
