/*
 * Connects the managed advertisement class to the engine in both directions. Outgoing requests go
 * through internal calls looked up by their managed signature. Incoming events pass through six
 * static delegate slots: the add and remove accessors combine or reduce the handlers in a slot,
 * and the Call methods invoke whatever it holds at that moment. An event raised while its slot is
 * empty is dropped, so handlers have to be added beforehand. The class definition at the end
 * exposes the same slots and functions to the runtime by name.
 */
#include "managed/engine-api/Advertisements.h"

#include "Platform/ambrel/ClassBuilder.h"

namespace VeltoEngine
{
namespace
{
// The internal calls take and return managed booleans as 32-bit integers, so arguments are widened
// here and results are compared with 0.
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}

ambrel::Class* AdsCallbackClass()
{
    // The lookup runs once, on the first call, and its result is kept for good.
    static ambrel::Class* klass = ambrel::FindClassInAnyImage("VeltoEngine", "AdsCallback");
    return klass;
}

// AdsCallback<T1, bool> of a reference type T1.
bool IsTwoArgumentCallback(const ambrel::Class* klass)
{
    static ambrel::Class* definition = ambrel::FindClassInAnyImage("VeltoEngine", "AdsCallback`2");
    static ambrel::Class* boolean = ambrel::FindClass(ambrel::GetCorlib(), "System", "Boolean");
    // The argument count is tested before the arguments are indexed. A value type as T1 is refused
    // because CallVideoCompleted passes its first argument as an object pointer, not as the
    // address of a value.
    return klass->genericDefinition == definition && klass->genericArguments.size() == 2 &&
           klass->genericArguments[1] == boolean && !klass->genericArguments[0]->valueType;
}

// A handler, or the combined or reduced delegate, which must be of the
// event's type (a combine keeps the first delegate's type, so the handler is
// checked too).
ambrel::Delegate* Checked(ambrel::Delegate* d, bool twoArguments)
{
    // Null is legitimate: it is what remains once the last handler has been removed.
    if (d == nullptr)
        return nullptr;
    // Class pointers are compared for identity, which works because the runtime class is looked up
    // once and reused.
    const bool ok = twoArguments ? IsTwoArgumentCallback(d->klass) : d->klass == AdsCallbackClass();
    if (!ok)
        RaiseInvalidCast(d->klass, twoArguments ? d->klass : AdsCallbackClass());
    return d;
}

// Invokes a slot's delegate and passes on any managed exception. args holds one pointer per
// parameter and may be null for delegates without parameters.
void Raise(ambrel::Delegate* d, void** args)
{
    if (d == nullptr)
        return;
    // The invocation hands the exception back through this variable instead of throwing, so it has
    // to be raised again here or the caller would never learn of it.
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(d, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}
} // namespace

// Null means no handlers. The addresses of these six variables are given to the class definition
// below, so the managed static fields and this code share the same storage.
ambrel::Delegate* VeltoAdsInternal::onFetchCompleted = nullptr;
ambrel::Delegate* VeltoAdsInternal::onFetchFailed = nullptr;
ambrel::Delegate* VeltoAdsInternal::onShow = nullptr;
ambrel::Delegate* VeltoAdsInternal::onHide = nullptr;
ambrel::Delegate* VeltoAdsInternal::onVideoCompleted = nullptr;
ambrel::Delegate* VeltoAdsInternal::onVideoStarted = nullptr;

void VeltoAdsInternal::RegisterNative()
{
    // The text names the managed signature and the second argument gives the native function type;
    // the two must agree, with System.Boolean matched by int32_t. The last pair of parentheses
    // makes the call.
    AMBREL_ICALL("VeltoEngine.Advertisements.VeltoAdsInternal::RegisterNative()", void (*)())();
}

void VeltoAdsInternal::Init(String* gameId, bool testMode, bool debugMode, String* version)
{
    AMBREL_ICALL("VeltoEngine.Advertisements.VeltoAdsInternal::Init(System.String,System.Boolean,System.Boolean,"
                 "System.String)",
                 void (*)(String*, int32_t, int32_t, String*))
    (gameId, ToICallBool(testMode), ToICallBool(debugMode), version);
}

bool VeltoAdsInternal::Show(String* zoneId, String* rewardItemKey, String* options)
{
    return AMBREL_ICALL("VeltoEngine.Advertisements.VeltoAdsInternal::Show(System.String,System.String,System.String)",
                        int32_t (*)(String*, String*, String*))(zoneId, rewardItemKey, options) != 0;
}

bool VeltoAdsInternal::CanShowAds(String* zoneId)
{
    return AMBREL_ICALL("VeltoEngine.Advertisements.VeltoAdsInternal::CanShowAds(System.String)",
                        int32_t (*)(String*))(zoneId) != 0;
}

void VeltoAdsInternal::SetLogLevel(int32_t level)
{
    AMBREL_ICALL("VeltoEngine.Advertisements.VeltoAdsInternal::SetLogLevel(System.Int32)", void (*)(int32_t))(level);
}

void VeltoAdsInternal::SetCampaignDataURL(String* url)
{
    AMBREL_ICALL("VeltoEngine.Advertisements.VeltoAdsInternal::SetCampaignDataURL(System.String)", void (*)(String*))
    (url);
}

void VeltoAdsInternal::RemoveAllEventHandlers()
{
    // Empties every slot regardless of who added the handlers; later events are dropped until new
    // ones are added.
    onFetchCompleted = onFetchFailed = onShow = onHide = onVideoCompleted = onVideoStarted = nullptr;
}

// Generates the accessor pair for one slot. In add, the first Checked is called just for its
// raise: it runs before the assignment, so a rejected handler leaves the slot unchanged. With A in
// the slot, adding B gives A and B, removing A leaves B, and removing B leaves null.
#define VELTO_ADS_EVENT(Name, TwoArguments)                                                                            \
    void VeltoAdsInternal::add_##Name(ambrel::Delegate* handler)                                                       \
    {                                                                                                                  \
        Checked(handler, TwoArguments);                                                                                \
        Name = Checked(ambrel::CombineDelegates(Name, handler), TwoArguments);                                         \
    }                                                                                                                  \
    void VeltoAdsInternal::remove_##Name(ambrel::Delegate* handler)                                                    \
    {                                                                                                                  \
        Name = Checked(ambrel::RemoveDelegate(Name, handler), TwoArguments);                                           \
    }
// The flag must agree with what the matching Call method passes: true for the event with two
// arguments, false for those invoked with null args.
VELTO_ADS_EVENT(onFetchCompleted, false)
VELTO_ADS_EVENT(onFetchFailed, false)
VELTO_ADS_EVENT(onShow, false)
VELTO_ADS_EVENT(onHide, false)
VELTO_ADS_EVENT(onVideoCompleted, true)
VELTO_ADS_EVENT(onVideoStarted, false)
#undef VELTO_ADS_EVENT

void VeltoAdsInternal::CallFetchCompleted()
{
    Raise(onFetchCompleted, nullptr);
}
void VeltoAdsInternal::CallFetchFailed()
{
    Raise(onFetchFailed, nullptr);
}
void VeltoAdsInternal::CallShow()
{
    Raise(onShow, nullptr);
}
void VeltoAdsInternal::CallHide()
{
    Raise(onHide, nullptr);
}
void VeltoAdsInternal::CallVideoCompleted(ambrel::Object* item, bool skipped)
{
    // A reference argument is passed as the object pointer itself, a value argument by address.
    // The address of skipped is that of this function's parameter, valid only while the call below
    // runs.
    void* args[] = {item, &skipped};
    Raise(onVideoCompleted, args);
}
void VeltoAdsInternal::CallVideoStarted()
{
    Raise(onVideoStarted, nullptr);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineAdvertisements)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using Ads = VeltoAdsInternal;
    // Sealed together with abstract is how .NET metadata marks a static class.
    constexpr uint32_t kStatic = kTypePublic | kTypeSealed | kTypeAbstract;
    // The slots are private to managed code, which leaves the add and remove methods as the way
    // in, with their type checks.
    constexpr uint16_t kPrivateStatic = kFieldPrivate | kFieldStatic;
    // The namespace given here is the managed one used in the internal call signatures, not the
    // C++ namespace. There are no instance fields, so the size is that of a bare object. The names
    // are plain strings the compiler does not check against the members, so a renamed member needs
    // its string considered too.
    DefineClass(kEngineAssembly, "VeltoEngine.Advertisements", "VeltoAdsInternal", sizeof(ambrel::Object))
        .Flags(kStatic)
        .StaticField("onFetchCompleted", &Ads::onFetchCompleted, kPrivateStatic)
        .StaticField("onFetchFailed", &Ads::onFetchFailed, kPrivateStatic)
        .StaticField("onShow", &Ads::onShow, kPrivateStatic)
        .StaticField("onHide", &Ads::onHide, kPrivateStatic)
        .StaticField("onVideoCompleted", &Ads::onVideoCompleted, kPrivateStatic)
        .StaticField("onVideoStarted", &Ads::onVideoStarted, kPrivateStatic)
        .Method<&Ads::RegisterNative>("RegisterNative")
        .Method<&Ads::Init>("Init")
        .Method<&Ads::Show>("Show")
        .Method<&Ads::CanShowAds>("CanShowAds")
        .Method<&Ads::SetLogLevel>("SetLogLevel")
        .Method<&Ads::SetCampaignDataURL>("SetCampaignDataURL")
        .Method<&Ads::RemoveAllEventHandlers>("RemoveAllEventHandlers")
        .Method<&Ads::add_onFetchCompleted>("add_onFetchCompleted")
        .Method<&Ads::remove_onFetchCompleted>("remove_onFetchCompleted")
        .Method<&Ads::add_onFetchFailed>("add_onFetchFailed")
        .Method<&Ads::remove_onFetchFailed>("remove_onFetchFailed")
        .Method<&Ads::add_onShow>("add_onShow")
        .Method<&Ads::remove_onShow>("remove_onShow")
        .Method<&Ads::add_onHide>("add_onHide")
        .Method<&Ads::remove_onHide>("remove_onHide")
        .Method<&Ads::add_onVideoCompleted>("add_onVideoCompleted")
        .Method<&Ads::remove_onVideoCompleted>("remove_onVideoCompleted")
        .Method<&Ads::add_onVideoStarted>("add_onVideoStarted")
        .Method<&Ads::remove_onVideoStarted>("remove_onVideoStarted")
        .Method<&Ads::CallFetchCompleted>("CallFetchCompleted")
        .Method<&Ads::CallFetchFailed>("CallFetchFailed")
        .Method<&Ads::CallShow>("CallShow")
        .Method<&Ads::CallHide>("CallHide")
        .Method<&Ads::CallVideoCompleted>("CallVideoCompleted")
        .Method<&Ads::CallVideoStarted>("CallVideoStarted");
}
