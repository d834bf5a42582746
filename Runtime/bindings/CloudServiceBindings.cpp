// VeltoEngine.Analytics.VeltoAnalyticsManager and
// VeltoEngine.Cloud.Service.CloudService: the analytics settings and device
// facts, and the managed handle over a cloud service handler (one reference
// held in the object's first field).
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/base/Service.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/online/cloud/CloudServiceHandler.h"
#include "Runtime/online/cloud/VeltoAnalyticsManager.h"

namespace
{
using VeltoEngine::CloudWebService::CloudDispatchConfig;
using VeltoEngine::CloudWebService::CloudEvent;
using VeltoEngine::CloudWebService::CloudManagedCallbacks;
using VeltoEngine::CloudWebService::CloudServiceHandler;
using VeltoEngine::CloudWebService::WWWRestHeaderMap;

constexpr const char* kDestroyed = "CloudServiceHandler has already been destroyed";

CloudServiceHandler*& HandlerSlot(ScriptingObjectPtr self)
{
    return *reinterpret_cast<CloudServiceHandler**>(reinterpret_cast<char*>(self) + 16);
}

// Null arguments are checked first, then the handler.
void RequireString(ICallString s, const char* message)
{
    if (s.IsNull())
        RaiseNullException("%s", message);
}

CloudServiceHandler& HandlerOf(ScriptingObjectPtr self)
{
    CloudServiceHandler* handler = self != nullptr ? HandlerSlot(self) : nullptr;
    if (handler == nullptr)
        RaiseNullException("%s", kDestroyed);
    return *handler;
}

EngineString ManagedText(ScriptingStringPtr s)
{
    return s != nullptr ? ScriptingStringToUTF8(s) : EngineString();
}

// Name, value, name, value...; an odd last element is ignored.
WWWRestHeaderMap HeaderPairs(ScriptingArrayPtr array)
{
    WWWRestHeaderMap headers;
    const int count = array != nullptr ? GetScriptingArrayLength(array) : 0;
    for (int i = 0; i + 1 < count; i += 2)
    {
        const EngineString name = ManagedText(static_cast<ScriptingStringPtr>(GetScriptingArrayElement(array, i)));
        const EngineString value = ManagedText(static_cast<ScriptingStringPtr>(GetScriptingArrayElement(array, i + 1)));
        headers[name.c_str()] = value.c_str();
    }
    return headers;
}

// The managed CloudServiceConfig: an int32, three strings, an int32 array.
struct ManagedServiceConfig
{
    uint8_t header[16];
    int32_t maxEventsPerRequest;
    ScriptingStringPtr headerKey;
    ScriptingStringPtr eventsKey;
    ScriptingStringPtr url;
    ScriptingArrayPtr retryTimeouts;
};

CloudDispatchConfig ConfigFrom(ScriptingObjectPtr managed)
{
    const ManagedServiceConfig& source = *reinterpret_cast<const ManagedServiceConfig*>(managed);
    CloudDispatchConfig config;
    config.maxEventsPerRequest = static_cast<uint32_t>(source.maxEventsPerRequest);
    config.headerKey = ManagedText(source.headerKey);
    config.eventsKey = ManagedText(source.eventsKey);
    config.url = ManagedText(source.url);
    const int count = source.retryTimeouts != nullptr ? GetScriptingArrayLength(source.retryTimeouts) : 0;
    for (int i = 0; i < count; ++i)
        config.retryTimeouts.push_back(
            *static_cast<int32_t*>(GetScriptingArrayElementAddress(source.retryTimeouts, i, sizeof(int32_t))));
    return config;
}

// ---- downloads' managed callbacks ----
uint64_t PinObject(void* object)
{
    return ScriptingGCHandleNew(static_cast<ScriptingObjectPtr>(object));
}

void UnpinObject(uint64_t handle)
{
    ScriptingGCHandleFree(static_cast<ScriptingGCHandle>(handle));
}

// The method of that name among the object's methods of any parameter count.
void CallDownloaded(void* object, const char* method, const EngineString& fileName, const EngineString& entityTag,
                    bool modified, int32_t responseCode)
{
    ScriptingInvocation invocation =
        ScriptingInvocation::ConstructForObject(static_cast<ScriptingObjectPtr>(object), method);
    if (invocation.method == nullptr)
        return;
    invocation.arguments.AddString(fileName);
    invocation.arguments.AddString(entityTag);
    invocation.arguments.AddBool(modified);
    invocation.arguments.AddInt(responseCode);
    invocation.AdjustArgumentCount();
    invocation.Invoke();
}

// ---- settings ----
ScriptingBool VeltoAnalyticsManager_Get_Custom_PropEnabled()
{
    const VeltoAnalyticsManager* settings = GetVeltoAnalyticsManagerPtr();
    return settings != nullptr && settings->m_Enabled;
}

ScriptingBool VeltoAnalyticsManager_Get_Custom_PropTestMode()
{
    const VeltoAnalyticsManager* settings = GetVeltoAnalyticsManagerPtr();
    return settings != nullptr && settings->m_TestMode;
}

ScriptingStringPtr VeltoAnalyticsManager_Get_Custom_PropTestEventUrl()
{
    const VeltoAnalyticsManager* settings = GetVeltoAnalyticsManagerPtr();
    return NewScriptingString(settings != nullptr ? settings->m_TestEventUrl.c_str() : "");
}

ScriptingStringPtr VeltoAnalyticsManager_Get_Custom_PropTestConfigUrl()
{
    const VeltoAnalyticsManager* settings = GetVeltoAnalyticsManagerPtr();
    return NewScriptingString(settings != nullptr ? settings->m_TestConfigUrl.c_str() : "");
}

// No ads settings manager exists on this player: an empty identifier and
// tracking off.
ScriptingStringPtr VeltoAnalyticsManager_Get_Custom_PropVeltoAdsId()
{
    return NewScriptingString("");
}

ScriptingBool VeltoAnalyticsManager_Get_Custom_PropVeltoAdsTrackingEnabled()
{
    return 0;
}

ScriptingStringPtr VeltoAnalyticsManager_Get_Custom_PropDeviceUniqueIdentifier()
{
    const char* identifier = ShellGetVendorIdentifier();
    return NewScriptingString(identifier != nullptr ? identifier : "");
}

// ---- the handle ----
void CloudService_CUSTOM_InternalCreate(ScriptingObjectPtr self, int32_t serviceType)
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    CloudServiceHandler* handler = manager != nullptr ? manager->GetOrCreateHandler(serviceType) : nullptr;
    VELTO_FAIL_IF_MODE(handler == nullptr, "Unable to initialize CloudServiceHandler", kLogModeErrorFlagged, 0);
    handler->AddRef();
    HandlerSlot(self) = handler;
}

// Also run from the finalizer; a second destroy finds nothing.
void CloudService_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    CloudServiceHandler* handler = HandlerSlot(self);
    if (handler == nullptr)
        return;
    HandlerSlot(self) = nullptr;
    handler->Release();
}

ScriptingBool CloudService_CUSTOM_Initialize(ScriptingObjectPtr self, ICallString projectId)
{
    RequireString(projectId, "ProjectId is null");
    return HandlerOf(self).Initialize(projectId.ToUTF8());
}

ScriptingBool CloudService_CUSTOM_StartEventHandler(ScriptingObjectPtr self, ICallString sessionInfo, int32_t maxEvents,
                                                    int32_t maxSeconds)
{
    RequireString(sessionInfo, "sessionInfo is null");
    return HandlerOf(self).StartEventHandler(sessionInfo.ToUTF8(), maxEvents, maxSeconds);
}

ScriptingBool CloudService_CUSTOM_PauseEventHandler(ScriptingObjectPtr self, ScriptingBool flush)
{
    return HandlerOf(self).PauseEventHandler(flush != 0);
}

ScriptingBool CloudService_CUSTOM_StopEventHandler(ScriptingObjectPtr self)
{
    return HandlerOf(self).StopEventHandler();
}

ScriptingBool CloudService_CUSTOM_InternalStartEventDispatcher(ScriptingObjectPtr self, ScriptingObjectPtr config,
                                                               ScriptingArrayPtr headers)
{
    if (config == nullptr)
        RaiseNullException("%s", "serviceConfig is null");
    CloudServiceHandler& handler = HandlerOf(self);
    return handler.StartEventDispatcher(ConfigFrom(config), HeaderPairs(headers));
}

ScriptingBool CloudService_CUSTOM_PauseEventDispatcher(ScriptingObjectPtr self)
{
    return HandlerOf(self).PauseEventDispatcher();
}

ScriptingBool CloudService_CUSTOM_StopEventDispatcher(ScriptingObjectPtr self)
{
    return HandlerOf(self).StopEventDispatcher();
}

void CloudService_CUSTOM_ResetNetworkRetryIndex(ScriptingObjectPtr self)
{
    HandlerOf(self).ResetNetworkRetryIndex();
}

ScriptingBool CloudService_CUSTOM_QueueEvent(ScriptingObjectPtr self, ICallString eventData, int32_t flags)
{
    RequireString(eventData, "eventData is null");
    CloudServiceHandler& handler = HandlerOf(self);
    const EngineString text = eventData.ToUTF8();
    CloudEvent* event = new CloudEvent(text.data(), text.size(), static_cast<uint32_t>(flags));
    const bool queued = handler.QueueEvent(event);
    event->Release();
    return queued;
}

ScriptingBool CloudService_CUSTOM_InternalQueueEventText(ScriptingObjectPtr self, const char* eventData,
                                                         int32_t length, int32_t flags)
{
    if (eventData == nullptr || length < 0)
        RaiseNullException("%s", "eventData is null");
    CloudServiceHandler& handler = HandlerOf(self);
    CloudEvent* event = new CloudEvent(eventData, static_cast<size_t>(length), static_cast<uint32_t>(flags));
    const bool queued = handler.QueueEvent(event);
    event->Release();
    return queued;
}

ScriptingBool CloudService_CUSTOM_InternalSaveFileFromServer(ScriptingObjectPtr self, ICallString fileName,
                                                             ICallString url, ScriptingArrayPtr headers,
                                                             ScriptingObjectPtr callbackObject,
                                                             ICallString callbackMethod)
{
    RequireString(fileName, "fileName is null");
    RequireString(url, "url is null");
    CloudServiceHandler& handler = HandlerOf(self);
    return handler.SaveFileFromServer(fileName.ToUTF8(), url.ToUTF8(), HeaderPairs(headers), callbackObject,
                                      callbackMethod.IsNull() ? EngineString() : callbackMethod.ToUTF8());
}

ScriptingBool CloudService_CUSTOM_SaveFile(ScriptingObjectPtr self, ICallString fileName, ICallString data)
{
    RequireString(fileName, "fileName is null");
    RequireString(data, "data is null");
    return HandlerOf(self).SaveFile(fileName.ToUTF8(), data.ToUTF8());
}

ScriptingStringPtr CloudService_CUSTOM_RestoreFile(ScriptingObjectPtr self, ICallString fileName)
{
    RequireString(fileName, "fileName is null");
    EngineString text;
    if (!HandlerOf(self).RestoreFile(fileName.ToUTF8(), text))
        return nullptr;
    return NewScriptingString(text.c_str());
}

ScriptingStringPtr CloudService_Get_Custom_PropServiceFolderName(ScriptingObjectPtr self)
{
    return NewScriptingString(HandlerOf(self).GetServiceFolder().c_str());
}
} // namespace

void RegisterCloudServiceBindings()
{
    static const CloudManagedCallbacks kManagedCallbacks{&PinObject, &UnpinObject, &CallDownloaded};
    Service<const CloudManagedCallbacks>::Set(&kManagedCallbacks);
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Analytics.VeltoAnalyticsManager::get_enabled", &VeltoAnalyticsManager_Get_Custom_PropEnabled},
        {"VeltoEngine.Analytics.VeltoAnalyticsManager::get_testMode", &VeltoAnalyticsManager_Get_Custom_PropTestMode},
        {"VeltoEngine.Analytics.VeltoAnalyticsManager::get_testEventUrl",
         &VeltoAnalyticsManager_Get_Custom_PropTestEventUrl},
        {"VeltoEngine.Analytics.VeltoAnalyticsManager::get_testConfigUrl",
         &VeltoAnalyticsManager_Get_Custom_PropTestConfigUrl},
        {"VeltoEngine.Analytics.VeltoAnalyticsManager::get_veltoAdsId",
         &VeltoAnalyticsManager_Get_Custom_PropVeltoAdsId},
        {"VeltoEngine.Analytics.VeltoAnalyticsManager::get_veltoAdsTrackingEnabled",
         &VeltoAnalyticsManager_Get_Custom_PropVeltoAdsTrackingEnabled},
        {"VeltoEngine.Analytics.VeltoAnalyticsManager::get_deviceUniqueIdentifier",
         &VeltoAnalyticsManager_Get_Custom_PropDeviceUniqueIdentifier},
        {"VeltoEngine.Cloud.Service.CloudService::InternalCreate", &CloudService_CUSTOM_InternalCreate},
        {"VeltoEngine.Cloud.Service.CloudService::InternalDestroy", &CloudService_CUSTOM_InternalDestroy},
        {"VeltoEngine.Cloud.Service.CloudService::Initialize", &CloudService_CUSTOM_Initialize},
        {"VeltoEngine.Cloud.Service.CloudService::StartEventHandler", &CloudService_CUSTOM_StartEventHandler},
        {"VeltoEngine.Cloud.Service.CloudService::PauseEventHandler", &CloudService_CUSTOM_PauseEventHandler},
        {"VeltoEngine.Cloud.Service.CloudService::StopEventHandler", &CloudService_CUSTOM_StopEventHandler},
        {"VeltoEngine.Cloud.Service.CloudService::InternalStartEventDispatcher",
         &CloudService_CUSTOM_InternalStartEventDispatcher},
        {"VeltoEngine.Cloud.Service.CloudService::PauseEventDispatcher", &CloudService_CUSTOM_PauseEventDispatcher},
        {"VeltoEngine.Cloud.Service.CloudService::StopEventDispatcher", &CloudService_CUSTOM_StopEventDispatcher},
        {"VeltoEngine.Cloud.Service.CloudService::ResetNetworkRetryIndex", &CloudService_CUSTOM_ResetNetworkRetryIndex},
        {"VeltoEngine.Cloud.Service.CloudService::QueueEvent", &CloudService_CUSTOM_QueueEvent},
        {"VeltoEngine.Cloud.Service.CloudService::InternalQueueEventText", &CloudService_CUSTOM_InternalQueueEventText},
        {"VeltoEngine.Cloud.Service.CloudService::InternalSaveFileFromServer",
         &CloudService_CUSTOM_InternalSaveFileFromServer},
        {"VeltoEngine.Cloud.Service.CloudService::SaveFile", &CloudService_CUSTOM_SaveFile},
        {"VeltoEngine.Cloud.Service.CloudService::RestoreFile", &CloudService_CUSTOM_RestoreFile},
        {"VeltoEngine.Cloud.Service.CloudService::get_serviceFolderName",
         &CloudService_Get_Custom_PropServiceFolderName},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
