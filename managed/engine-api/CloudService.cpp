// Analytics settings and the cloud-service handle: internal calls, apart from
// the handle's lifetime and the flattening of header dictionaries.
#include "managed/engine-api/CloudService.h"

#include "managed/engine-api/Objects.h"

namespace VeltoEngine::Cloud::Service
{
namespace
{
using ambrel::String;

// Widens a flag for the internal calls, whose function types here carry System.Boolean as a 32-bit
// integer. The argument becomes exactly 1 or 0; in the other direction the methods below compare
// the returned int32 with zero, so any nonzero result reads as true.
int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}

// The one release path, used by both Dispose and the finalizer, so the same object can pass
// through it twice. m_Ptr is not cleared on this side.
void InternalDestroy(CloudService* self)
{
    AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::InternalDestroy()", void (*)(CloudService*))(self);
}

// Adapts the release to the finalizer's plain Object signature. The cast is unchecked and holds
// because this function is registered on CloudService alone.
void CloudServiceFinalize(ambrel::Object* self)
{
    InternalDestroy(static_cast<CloudService*>(self));
}
} // namespace

// The internal call receives the object itself and returns nothing, so no handle is stored here
// and there is no result to test for failure.
void CloudService::Ctor(CloudServiceType serviceType)
{
    AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::InternalCreate(VeltoEngine.Cloud.Service.CloudServiceType)",
                 void (*)(CloudService*, CloudServiceType))
    (this, serviceType);
}

void CloudService::Dispose()
{
    // The finalizer's second destroy finds no handler and does nothing.
    InternalDestroy(this);
}

// The literal names the managed signature while the cast beside it gives the native one; the two
// must be changed together, since the compiler cannot compare them.
bool CloudService::Initialize(String* projectId)
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::Initialize(System.String)",
                        int32_t(*)(CloudService*, String*))(this, projectId) != 0;
}

// Both limits go to the engine as given, with no range check here. They are two neighbouring int32
// arguments, so swapping them would still compile.
bool CloudService::StartEventHandler(String* sessionInfo, int32_t maxNumberOfEventInQueue, int32_t maxEventTimeoutInSec)
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::StartEventHandler(System.String,System.Int32,"
                        "System.Int32)",
                        int32_t(*)(CloudService*, String*, int32_t, int32_t))(
               this, sessionInfo, maxNumberOfEventInQueue, maxEventTimeoutInSec) != 0;
}

bool CloudService::PauseEventHandler(bool flushEvents)
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::PauseEventHandler(System.Boolean)",
                        int32_t(*)(CloudService*, int32_t))(this, ToICallBool(flushEvents)) != 0;
}

bool CloudService::StopEventHandler()
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::StopEventHandler()",
                        int32_t(*)(CloudService*))(this) != 0;
}

// The internal call takes a string array, not a dictionary, so the headers are flattened first.
// Null headers reach the engine as a null array, while an empty dictionary arrives as an array of
// length zero.
bool CloudService::StartEventDispatcher(CloudServiceConfig* serviceConfig, ambrel::Dictionary* headers)
{
    ambrel::ArrayOf<String*>* flattened = FlattenedHeadersFrom(headers);
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::InternalStartEventDispatcher(VeltoEngine.Cloud."
                        "Service.CloudServiceConfig,System.String[])",
                        int32_t(*)(CloudService*, CloudServiceConfig*, ambrel::ArrayOf<String*>*))(this, serviceConfig,
                                                                                                   flattened) != 0;
}

bool CloudService::PauseEventDispatcher()
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::PauseEventDispatcher()",
                        int32_t(*)(CloudService*))(this) != 0;
}

bool CloudService::StopEventDispatcher()
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::StopEventDispatcher()",
                        int32_t(*)(CloudService*))(this) != 0;
}

// Unlike the start, pause and stop calls, this one reports no success or failure.
void CloudService::ResetNetworkRetryIndex()
{
    AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::ResetNetworkRetryIndex()", void (*)(CloudService*))(this);
}

// The flags travel as their int32 value. HighPriority is 1 and CacheImmediately is 2, so a value
// of 3 carries both bits.
bool CloudService::QueueEvent(String* eventData, CloudEventFlags flags)
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::QueueEvent(System.String,VeltoEngine.Cloud.Service."
                        "CloudEventFlags)",
                        int32_t(*)(CloudService*, String*, CloudEventFlags))(this, eventData, flags) != 0;
}

// Passes a pointer and a byte count, so the text needs no terminating zero, but the viewed memory
// must stay valid during the call. The count is in bytes, not characters: a two-byte UTF-8 letter
// adds 2. It is narrowed to int32, so the text must stay below 2^31 bytes. This method is not
// registered with the class below, so it is reached from C++ rather than by managed name.
bool CloudService::QueueEventText(std::string_view eventData, CloudEventFlags flags)
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::InternalQueueEventText(System.Byte*,System.Int32,"
                        "VeltoEngine.Cloud.Service.CloudEventFlags)",
                        int32_t(*)(CloudService*, const char*, int32_t, CloudEventFlags))(
               this, eventData.data(), static_cast<int32_t>(eventData.size()), flags) != 0;
}

bool CloudService::SaveFileFromServer(String* fileName, String* url, ambrel::Dictionary* headers,
                                      ambrel::Object* userData, String* callbackMethod)
{
    // A missing callback name is replaced by a string object, so the internal call does not
    // receive null in that position. The user data gets no such treatment and is passed on even
    // when null.
    if (callbackMethod == nullptr)
        callbackMethod = ambrel::NewString("");
    ambrel::ArrayOf<String*>* flattened = FlattenedHeadersFrom(headers);
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::InternalSaveFileFromServer(System.String,System."
                        "String,System.String[],System.Object,System.String)",
                        int32_t(*)(CloudService*, String*, String*, ambrel::ArrayOf<String*>*, ambrel::Object*,
                                   String*))(this, fileName, url, flattened, userData, callbackMethod) != 0;
}

bool CloudService::SaveFile(String* fileName, String* data)
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::SaveFile(System.String,System.String)",
                        int32_t(*)(CloudService*, String*, String*))(this, fileName, data) != 0;
}

// The engine's string pointer is returned untouched, so a null result would reach the caller as
// null.
String* CloudService::RestoreFile(String* fileName)
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::RestoreFile(System.String)",
                        String * (*)(CloudService*, String*))(this, fileName);
}

String* CloudService::get_serviceFolderName()
{
    return AMBREL_ICALL("VeltoEngine.Cloud.Service.CloudService::get_serviceFolderName()",
                        String * (*)(CloudService*))(this);
}

// Turns the dictionary into the form that StartEventDispatcher and SaveFileFromServer hand to the
// engine. Two entries, A=1 and B=2 in that order, give the four elements A, 1, B, 2.
ambrel::ArrayOf<String*>* CloudService::FlattenedHeadersFrom(ambrel::Dictionary* headers)
{
    if (headers == nullptr)
        return nullptr;
    // The count is read once and fixes both the array length and the loop bound, so the dictionary
    // must not change until the copy ends.
    const int32_t count = ambrel::DictionaryCount(headers);
    // The length is in elements, two for each entry, and the element class is the core library's
    // String so that the engine receives a real System.String[].
    auto* flattened = static_cast<ambrel::ArrayOf<String*>*>(ambrel::NewArray(
        ambrel::FindClass(ambrel::GetCorlib(), "System", "String"), static_cast<uintptr_t>(count) * 2));
    // Entry i fills slots 2i and 2i+1; with three entries the last write goes to slot 5 of 6. Keys
    // and values are cast without a check, so both must be strings. With no entries the loop is
    // skipped and the empty array is returned.
    for (int32_t i = 0; i < count; ++i)
    {
        (*flattened)[static_cast<size_t>(2 * i)] = static_cast<String*>(ambrel::DictionaryKeyAt(headers, i));
        (*flattened)[static_cast<size_t>(2 * i + 1)] = static_cast<String*>(ambrel::DictionaryValueAt(headers, i));
    }
    return flattened;
}
} // namespace VeltoEngine::Cloud::Service

namespace VeltoEngine::Analytics
{
// The members of this class are static, so their internal calls take neither an object nor any
// other argument.
bool VeltoAnalyticsManager::get_enabled()
{
    return AMBREL_ICALL("VeltoEngine.Analytics.VeltoAnalyticsManager::get_enabled()", int32_t(*)())() != 0;
}

bool VeltoAnalyticsManager::get_testMode()
{
    return AMBREL_ICALL("VeltoEngine.Analytics.VeltoAnalyticsManager::get_testMode()", int32_t(*)())() != 0;
}

ambrel::String* VeltoAnalyticsManager::get_testEventUrl()
{
    return AMBREL_ICALL("VeltoEngine.Analytics.VeltoAnalyticsManager::get_testEventUrl()", ambrel::String * (*)())();
}

ambrel::String* VeltoAnalyticsManager::get_testConfigUrl()
{
    return AMBREL_ICALL("VeltoEngine.Analytics.VeltoAnalyticsManager::get_testConfigUrl()", ambrel::String * (*)())();
}

ambrel::String* VeltoAnalyticsManager::get_veltoAdsId()
{
    return AMBREL_ICALL("VeltoEngine.Analytics.VeltoAnalyticsManager::get_veltoAdsId()", ambrel::String * (*)())();
}

bool VeltoAnalyticsManager::get_veltoAdsTrackingEnabled()
{
    return AMBREL_ICALL("VeltoEngine.Analytics.VeltoAnalyticsManager::get_veltoAdsTrackingEnabled()", int32_t(*)())() !=
           0;
}

ambrel::String* VeltoAnalyticsManager::get_deviceUniqueIdentifier()
{
    return AMBREL_ICALL("VeltoEngine.Analytics.VeltoAnalyticsManager::get_deviceUniqueIdentifier()",
                        ambrel::String * (*)())();
}

// Starts null, which makes CustomEvent answer NotStarted until a sender is stored. The class
// registration below exposes this same variable as the managed static field.
CustomEventSender* Analytics::s_Sender = nullptr;

// Returns only NotStarted or Ok. The delegate is declared to return void, so Ok means that the
// sender finished without an exception, not that the event was accepted or delivered.
AnalyticsResult Analytics::CustomEvent(ambrel::String* customEventName, ambrel::Dictionary* eventData)
{
    if (s_Sender == nullptr)
        return AnalyticsResult::NotStarted;
    // The order must follow the sender's Invoke signature, String and then Object. Both arguments
    // are references and go in directly, with no boxing; a null payload stays a null entry.
    void* args[] = {customEventName, eventData};
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(s_Sender, args, &exception);
    // An exception from the sender comes back through the out parameter. Raising it again here
    // passes it to the caller; without this step the failure would be reported as Ok.
    if (exception != nullptr)
        ambrel::Raise(exception);
    return AnalyticsResult::Ok;
}
} // namespace VeltoEngine::Analytics

// Publishes the types under their managed names. Lookups by name depend on these strings, so
// renaming a C++ member does not require changing them, but changing a string breaks whoever looks
// it up.
AMBREL_CLASSES(VeltoEngineCloudService)
{
    using namespace ambrel;
    using namespace VeltoEngine::Cloud::Service;
    using VeltoEngine::Analytics::VeltoAnalyticsManager;
    const char* ns = "VeltoEngine.Cloud.Service";
    const char* dll = VeltoEngine::kEngineAssembly;
    DefineEnum<int32_t>(dll, ns, "CloudServiceType");
    DefineEnum<int32_t>(dll, ns, "CloudEventFlags");
    DefineClass<CloudServiceConfig>(dll, ns, "CloudServiceConfig")
        .Field("m_MaxNumberOfEventInGroup", &CloudServiceConfig::m_MaxNumberOfEventInGroup)
        .Field("m_SessionHeaderName", &CloudServiceConfig::m_SessionHeaderName)
        .Field("m_EventsHeaderName", &CloudServiceConfig::m_EventsHeaderName)
        .Field("m_EventsEndPoint", &CloudServiceConfig::m_EventsEndPoint)
        .Field("m_NetworkFailureRetryTimeoutInSec", &CloudServiceConfig::m_NetworkFailureRetryTimeoutInSec);
    // Dispose is virtual because it implements IDisposable. The finalizer covers handles whose
    // owner never called Dispose, and the flattening helper stays private to the managed class.
    DefineClass<CloudService>(dll, ns, "CloudService")
        .Implements("System", "IDisposable")
        .Field("m_Ptr", &CloudService::m_Ptr, kFieldPrivate)
        .Method<&CloudService::Ctor>(".ctor")
        .Method<&CloudService::Dispose>("Dispose", kMethodPublic | kMethodVirtual)
        .Method<&CloudService::Initialize>("Initialize")
        .Method<&CloudService::StartEventHandler>("StartEventHandler")
        .Method<&CloudService::PauseEventHandler>("PauseEventHandler")
        .Method<&CloudService::StopEventHandler>("StopEventHandler")
        .Method<&CloudService::StartEventDispatcher>("StartEventDispatcher")
        .Method<&CloudService::PauseEventDispatcher>("PauseEventDispatcher")
        .Method<&CloudService::StopEventDispatcher>("StopEventDispatcher")
        .Method<&CloudService::ResetNetworkRetryIndex>("ResetNetworkRetryIndex")
        .Method<&CloudService::QueueEvent>("QueueEvent")
        .Method<&CloudService::SaveFileFromServer>("SaveFileFromServer")
        .Method<&CloudService::SaveFile>("SaveFile")
        .Method<&CloudService::RestoreFile>("RestoreFile")
        .Method<&CloudService::get_serviceFolderName>("get_serviceFolderName")
        .Method<&CloudService::FlattenedHeadersFrom>("FlattenedHeadersFrom", kMethodPrivate | kMethodStatic)
        .Finalizer(&CloudServiceFinalize);
    // Sealed together with abstract is how CLI metadata expresses a static class. It has no
    // instance fields, so the bare Object size is enough.
    DefineClass(dll, "VeltoEngine.Analytics", "VeltoAnalyticsManager", sizeof(Object))
        .Flags(kTypeSealed | kTypeAbstract)
        .Method<&VeltoAnalyticsManager::get_enabled>("get_enabled")
        .Method<&VeltoAnalyticsManager::get_testMode>("get_testMode")
        .Method<&VeltoAnalyticsManager::get_testEventUrl>("get_testEventUrl")
        .Method<&VeltoAnalyticsManager::get_testConfigUrl>("get_testConfigUrl")
        .Method<&VeltoAnalyticsManager::get_veltoAdsId>("get_veltoAdsId")
        .Method<&VeltoAnalyticsManager::get_veltoAdsTrackingEnabled>("get_veltoAdsTrackingEnabled")
        .Method<&VeltoAnalyticsManager::get_deviceUniqueIdentifier>("get_deviceUniqueIdentifier");
    const char* analytics = "VeltoEngine.Analytics";
    DefineEnum<int32_t>(dll, analytics, "AnalyticsResult");
    // Invoke is registered raw because the runtime's delegate invoker carries it out, not a C++
    // method whose signature could be deduced. The parameter types listed here must match the
    // argument array built in CustomEvent.
    DefineClass<ambrel::Delegate>(dll, analytics, "CustomEventSender")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRef{"System", "Void"}, {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                   &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);
    using VeltoEngine::Analytics::Analytics;
    DefineClass(dll, analytics, "Analytics", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("s_Sender", &Analytics::s_Sender, kFieldPrivate | kFieldStatic)
        .Method<&Analytics::CustomEvent>("CustomEvent");
}
