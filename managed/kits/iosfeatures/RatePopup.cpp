/*
 * Passes a rating prompt to the native side and brings its textual answer back to the prompt's
 * listeners. Show makes sure a receiver exists, notes the pop-up as pending and calls out; the
 * receiver later parses the answer, empties the pending slot and calls Complete. Receiver and slot
 * are static, so a later Show takes over the answer of an earlier one. The definitions at the end
 * register the types and their methods under their managed names.
 */
#include "managed/kits/iosfeatures/RatePopup.h"

#include <string>

#include "managed/engine-api/Application.h"

namespace IOSFeatures
{
using VeltoEngine::Debug;
using VeltoEngine::EngineObject;
using VeltoEngine::GameObject;

ambrel::Ref<NativeReceiver> NativeReceiver::s_Instance = nullptr;
RatePopup* NativeReceiver::s_PendingRatePopup = nullptr;

void RatePopup::Ctor(String* popupTitle, String* popupMessage, String* rate, String* remind, String* decline)
{
    title = popupTitle;
    message = popupMessage;
    rateButton = rate;
    remindButton = remind;
    declineButton = decline;
}

void RatePopup::add_OnComplete(RatePopupCompleted* value)
{
    onComplete = static_cast<RatePopupCompleted*>(ambrel::CombineDelegates(onComplete, value));
}

void RatePopup::remove_OnComplete(RatePopupCompleted* value)
{
    onComplete = static_cast<RatePopupCompleted*>(ambrel::RemoveDelegate(onComplete, value));
}

void RatePopup::Show()
{
    // The receiver must exist before the native call, which is given its object name as the place
    // to send the answer.
    NativeReceiver::Ensure();
    // Set before calling out, so an answer finds its pop-up however early it comes.
    NativeReceiver::s_PendingRatePopup = this;
    _ShowRatePopup(title, message, rateButton, remindButton, declineButton, rateUrl, legacyRateUrl,
                   ambrel::NewString(kReceiverObjectName), ambrel::NewString(kRatePopupResultMethod));
}

void RatePopup::Complete(int32_t result)
{
    if (onComplete == nullptr)
        return;
    // The int travels by address; the parameter outlives the call, so pointing at it is enough.
    void* args[] = {&result};
    Object* exception = nullptr;
    ambrel::InvokeDelegate(onComplete, args, &exception);
    if (exception != nullptr)
        Debug::LogException(static_cast<ambrel::Exception*>(exception));
}

void RatePopup::_ShowRatePopup(String* popupTitle, String* popupMessage, String* rate, String* remind,
                               String* decline, String* url, String* legacyUrl, String* receiverObject,
                               String* receiverMethod)
{
    // The signature text, the function pointer type and the argument list all spell out the same
    // nine strings and have to change together.
    AMBREL_ICALL("IOSFeatures.RatePopup::_ShowRatePopup(System.String,System.String,System.String,System.String,"
                 "System.String,System.String,System.String,System.String,System.String)",
                 void (*)(String*, String*, String*, String*, String*, String*, String*, String*, String*))
    (popupTitle, popupMessage, rate, remind, decline, url, legacyUrl, receiverObject, receiverMethod);
}

NativeReceiver* NativeReceiver::Ensure()
{
    if (s_Instance)
        return s_Instance;
    auto* go = VeltoEngine::New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kReceiverObjectName));
    s_Instance = go->AddComponent<NativeReceiver>();
    // The answer may come after the scene that asked for it has been unloaded.
    EngineObject::DontDestroyOnLoad(go);
    return s_Instance;
}

void NativeReceiver::OnDestroy()
{
    // A receiver that is no longer the current one must not clear its successor's slot. Once
    // cleared, the next Ensure builds a new receiver.
    if (s_Instance.Get() == this)
        s_Instance = nullptr;
}

void NativeReceiver::OnRatePopupResult(String* result)
{
    const std::string text = result != nullptr ? ambrel::StringToUTF8(result) : std::string();
    size_t used = 0;
    int32_t value = 0;
    // stoi throws on text without a leading number and on values too large for an int; used
    // otherwise tells how many characters it read.
    try
    {
        value = std::stoi(text, &used);
    }
    catch (const std::exception&)
    {
        used = 0;
    }
    // The whole text has to be the number: "3" reads 1 of 1 characters and passes, "3x" reads 1 of
    // 2 and is refused. Returning here leaves the pop-up pending, so a later valid answer can
    // still reach it.
    if (used == 0 || used != text.size())
    {
        Debug::LogWarning(ambrel::Concat("IOSFeatures: rate pop-up answer \"", text, "\" is no result"));
        return;
    }
    RatePopup* popup = s_PendingRatePopup;
    // Cleared first: a listener may show the pop-up again.
    s_PendingRatePopup = nullptr;
    // With nothing pending, as after a repeated answer, the result is dropped silently.
    if (popup != nullptr)
        popup->Complete(value);
}

RatePopupCompleted* NewRatePopupCompleted(Object* target, const char* methodName)
{
    if (target == nullptr || methodName == nullptr)
        return nullptr;
    // Starts at the target's own class, so a derived method is found before an inherited one. Name
    // and parameter count decide the match, so the caller must name a method whose one parameter
    // is an int.
    for (const ambrel::Class* klass = target->klass; klass != nullptr; klass = klass->parent)
        for (const ambrel::Method* method : klass->methods)
            if (method->name == methodName && method->params.size() == 1)
                return static_cast<RatePopupCompleted*>(
                    ambrel::NewDelegate(VeltoEngine::ManagedClassOf<RatePopupCompleted>(), target, method));
    return nullptr;
}
} // namespace IOSFeatures

AMBREL_CLASSES(IOSFeaturesKit)
{
    using namespace ambrel;
    using namespace IOSFeatures;
    const char* ns = kIOSFeaturesNamespace;
    DefineEnum<int32_t>(kIOSFeaturesAssembly, ns, "RatePopupResult");
    DefineClass<RatePopupCompleted>(kIOSFeaturesAssembly, ns, "RatePopupCompleted")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRefOf<int32_t>()}, &InvokeDelegateInvoker,
                   kMethodPublic | kMethodVirtual);
    DefineClass<RatePopup>(kIOSFeaturesAssembly, ns, "RatePopup")
        .Field("title", &RatePopup::title)
        .Field("message", &RatePopup::message)
        .Field("rateButton", &RatePopup::rateButton)
        .Field("remindButton", &RatePopup::remindButton)
        .Field("declineButton", &RatePopup::declineButton)
        .Field("rateUrl", &RatePopup::rateUrl)
        .Field("legacyRateUrl", &RatePopup::legacyRateUrl)
        .Method<&RatePopup::Ctor>(".ctor")
        .Method<&RatePopup::SetRateUrl>("SetRateUrl")
        .Method<&RatePopup::SetLegacyRateUrl>("SetLegacyRateUrl")
        .Method<&RatePopup::add_OnComplete>("add_OnComplete")
        .Method<&RatePopup::remove_OnComplete>("remove_OnComplete")
        .Method<&RatePopup::Show>("Show")
        .Method<&RatePopup::_ShowRatePopup>("_ShowRatePopup", kMethodPrivate);
    // The handler is registered through the same constant that Show sends to the native side,
    // which keeps the two names equal.
    DefineClass<NativeReceiver>(kIOSFeaturesAssembly, ns, "NativeReceiver")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&NativeReceiver::OnRatePopupResult>(kRatePopupResultMethod);
}
