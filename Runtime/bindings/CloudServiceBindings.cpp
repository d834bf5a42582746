// VeltoEngine.Analytics.VeltoAnalyticsManager and
// VeltoEngine.Cloud.Service.CloudService. The player has no cloud-service
// connection yet: the handler keeps what it is given (events queued, files
// saved) in memory, so a later online subsystem can take over its state.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/core/log/Assert.h"
#include "Runtime/core/log/LogAssert.h"

#include <map>
#include <string>
#include <vector>

namespace
{
struct CloudServiceHandler
{
    int32_t serviceType = 0;
    std::string projectId;
    bool handlerStarted = false;
    bool dispatcherStarted = false;
    std::vector<std::string> headers;
    std::vector<std::string> queuedEvents;
    std::map<std::string, std::string> files;
};

constexpr const char* kDestroyed = "CloudServiceHandler has already been destroyed";

CloudServiceHandler* HandlerOf(ScriptingObjectPtr self)
{
    CloudServiceHandler* handler =
        self ? *reinterpret_cast<CloudServiceHandler**>(reinterpret_cast<char*>(self) + 16) : nullptr;
    if (handler == nullptr)
        ErrorString(kDestroyed);
    return handler;
}

std::string Text(ICallString s)
{
    const EngineString text = s.ToUTF8();
    return std::string(text.c_str(), text.size());
}

// ---- settings ----
ScriptingBool VeltoAnalyticsManager_Get_Custom_PropEnabled()
{
    return 0;
}

ScriptingBool VeltoAnalyticsManager_Get_Custom_PropTestMode()
{
    return 0;
}

ScriptingStringPtr VeltoAnalyticsManager_Get_Custom_PropTestEventUrl()
{
    return NewScriptingString("");
}

ScriptingStringPtr VeltoAnalyticsManager_Get_Custom_PropTestConfigUrl()
{
    return NewScriptingString("");
}

// No ad service on this player: an empty identifier, tracking off.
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
    return NewScriptingString("");
}

// ---- the handle ----
void CloudService_CUSTOM_InternalCreate(ScriptingObjectPtr self, int32_t serviceType)
{
    auto* handler = new CloudServiceHandler();
    handler->serviceType = serviceType;
    SetNativePtrOfScriptingObject(self, handler);
}

// Also run from the finalizer thread; a second destroy finds nothing.
void CloudService_CUSTOM_InternalDestroy(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    auto* handler = *reinterpret_cast<CloudServiceHandler**>(reinterpret_cast<char*>(self) + 16);
    SetNativePtrOfScriptingObject(self, nullptr);
    delete handler;
}

ScriptingBool CloudService_CUSTOM_Initialize(ScriptingObjectPtr self, ICallString projectId)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return 0;
    handler->projectId = Text(projectId);
    return 1;
}

ScriptingBool CloudService_CUSTOM_StartEventHandler(ScriptingObjectPtr self, ICallString, int32_t, int32_t)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return 0;
    handler->handlerStarted = true;
    return 1;
}

ScriptingBool CloudService_CUSTOM_PauseEventHandler(ScriptingObjectPtr self, ScriptingBool)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return 0;
    handler->handlerStarted = false;
    return 1;
}

ScriptingBool CloudService_CUSTOM_StopEventHandler(ScriptingObjectPtr self)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return 0;
    handler->handlerStarted = false;
    handler->queuedEvents.clear();
    return 1;
}

ScriptingBool CloudService_CUSTOM_InternalStartEventDispatcher(ScriptingObjectPtr self, ScriptingObjectPtr config,
                                                               ScriptingArrayPtr headers)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return 0;
    VELTO_FAIL_IF_V(config == nullptr, "serviceConfig is null", 0);
    handler->headers.clear();
    const int count = headers ? GetScriptingArrayLength(headers) : 0;
    for (int i = 0; i < count; ++i)
        handler->headers.push_back(
            ScriptingStringToUTF8(*static_cast<ScriptingStringPtr*>(
                                      GetScriptingArrayElementAddress(headers, i, sizeof(ScriptingStringPtr))))
                .c_str());
    handler->dispatcherStarted = true;
    return 1;
}

ScriptingBool CloudService_CUSTOM_PauseEventDispatcher(ScriptingObjectPtr self)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return 0;
    handler->dispatcherStarted = false;
    return 1;
}

ScriptingBool CloudService_CUSTOM_StopEventDispatcher(ScriptingObjectPtr self)
{
    return CloudService_CUSTOM_PauseEventDispatcher(self);
}

void CloudService_CUSTOM_ResetNetworkRetryIndex(ScriptingObjectPtr self)
{
    HandlerOf(self);
}

ScriptingBool CloudService_CUSTOM_QueueEvent(ScriptingObjectPtr self, ICallString eventData, int32_t)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return 0;
    handler->queuedEvents.push_back(Text(eventData));
    return 1;
}

ScriptingBool CloudService_CUSTOM_InternalSaveFileFromServer(ScriptingObjectPtr self, ICallString, ICallString,
                                                             ScriptingArrayPtr, ScriptingObjectPtr, ICallString)
{
    // No network here: nothing is fetched.
    HandlerOf(self);
    return 0;
}

ScriptingBool CloudService_CUSTOM_SaveFile(ScriptingObjectPtr self, ICallString fileName, ICallString data)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return 0;
    handler->files[Text(fileName)] = Text(data);
    return 1;
}

ScriptingStringPtr CloudService_CUSTOM_RestoreFile(ScriptingObjectPtr self, ICallString fileName)
{
    CloudServiceHandler* handler = HandlerOf(self);
    if (handler == nullptr)
        return nullptr;
    auto it = handler->files.find(Text(fileName));
    return it == handler->files.end() ? nullptr : NewScriptingString(it->second.c_str());
}

ScriptingStringPtr CloudService_Get_Custom_PropServiceFolderName(ScriptingObjectPtr self)
{
    return HandlerOf(self) != nullptr ? NewScriptingString("Analytics") : NewScriptingString("");
}
} // namespace

void RegisterCloudServiceBindings()
{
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
        {"VeltoEngine.Cloud.Service.CloudService::InternalSaveFileFromServer",
         &CloudService_CUSTOM_InternalSaveFileFromServer},
        {"VeltoEngine.Cloud.Service.CloudService::SaveFile", &CloudService_CUSTOM_SaveFile},
        {"VeltoEngine.Cloud.Service.CloudService::RestoreFile", &CloudService_CUSTOM_RestoreFile},
        {"VeltoEngine.Cloud.Service.CloudService::get_serviceFolderName",
         &CloudService_Get_Custom_PropServiceFolderName},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
