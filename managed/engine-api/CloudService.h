#pragma once
// The analytics settings (VeltoEngine.Analytics.VeltoAnalyticsManager) and
// VeltoEngine.Cloud.Service.CloudService, a handle over the engine's
// cloud-service handler through which the analytics client sends events.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"

#include <cstdint>
#include <string_view>

namespace VeltoEngine::Cloud::Service
{
enum class CloudServiceType : int32_t
{
    UnknownType = 0,
    Analytics = 1,
    EditorAnalytics = 2,
};

enum class CloudEventFlags : int32_t
{
    None = 0,
    HighPriority = 1,
    CacheImmediately = 2,
};

// Read by the engine in this order: an int32, three strings, an int32 array.
struct CloudServiceConfig : ambrel::Object
{
    int32_t m_MaxNumberOfEventInGroup;
    ambrel::String* m_SessionHeaderName;
    ambrel::String* m_EventsHeaderName;
    ambrel::String* m_EventsEndPoint;
    ambrel::ArrayOf<int32_t>* m_NetworkFailureRetryTimeoutInSec;
};

struct CloudService : ambrel::Object
{
    void* m_Ptr;

    void Ctor(CloudServiceType serviceType);
    void Dispose();
    bool Initialize(ambrel::String* projectId);
    bool StartEventHandler(ambrel::String* sessionInfo, int32_t maxNumberOfEventInQueue, int32_t maxEventTimeoutInSec);
    bool PauseEventHandler(bool flushEvents);
    bool StopEventHandler();
    bool StartEventDispatcher(CloudServiceConfig* serviceConfig, ambrel::Dictionary* headers);
    bool PauseEventDispatcher();
    bool StopEventDispatcher();
    void ResetNetworkRetryIndex();
    bool QueueEvent(ambrel::String* eventData, CloudEventFlags flags);
    // The same queue taking the event's UTF-8 text (the analytics client
    // writes UTF-8), without a managed string to convert back.
    bool QueueEventText(std::string_view eventData, CloudEventFlags flags);
    bool SaveFileFromServer(ambrel::String* fileName, ambrel::String* url, ambrel::Dictionary* headers,
                            ambrel::Object* userData, ambrel::String* callbackMethod);
    bool SaveFile(ambrel::String* fileName, ambrel::String* data);
    ambrel::String* RestoreFile(ambrel::String* fileName);
    ambrel::String* get_serviceFolderName();

    // Null for null; else key, value, key, value... in enumeration order.
    static ambrel::ArrayOf<ambrel::String*>* FlattenedHeadersFrom(ambrel::Dictionary* headers);
};
} // namespace VeltoEngine::Cloud::Service

namespace VeltoEngine::Analytics
{
struct VeltoAnalyticsManager
{
    static bool get_enabled();
    static bool get_testMode();
    static ambrel::String* get_testEventUrl();
    static ambrel::String* get_testConfigUrl();
    static ambrel::String* get_veltoAdsId();
    static bool get_veltoAdsTrackingEnabled();
    static ambrel::String* get_deviceUniqueIdentifier();
};

// The result of every operation of the analytics client.
enum class AnalyticsResult : int32_t
{
    Ok = 0,
    NotStarted = 1,
    Disabled = 2,
    TooManyParameters = 3,
    LimitExceeded = 4,
    RateLimited = 5,
    InvalidArgument = 6,
    PlatformNotSupported = 7,
};

// The analytics client's sending step for one custom event (a name and a
// string-keyed payload, or null): (System.String, System.Object).
struct CustomEventSender : ambrel::Delegate
{
};

// The game's entry to the analytics client: one custom event per call.
struct Analytics
{
    // Sends through the client when it has an instance; NotStarted
    // without sending otherwise.
    static AnalyticsResult CustomEvent(ambrel::String* customEventName, ambrel::Dictionary* eventData);
    // The live client's sender; null while the client has no instance.
    static CustomEventSender* s_Sender;
};
} // namespace VeltoEngine::Analytics

AMBREL_MANAGED_NAME(VeltoEngine::Cloud::Service::CloudServiceType, "VeltoEngine.Cloud.Service", "CloudServiceType")
AMBREL_MANAGED_NAME(VeltoEngine::Cloud::Service::CloudEventFlags, "VeltoEngine.Cloud.Service", "CloudEventFlags")
AMBREL_MANAGED_NAME(VeltoEngine::Cloud::Service::CloudServiceConfig, "VeltoEngine.Cloud.Service", "CloudServiceConfig")
AMBREL_MANAGED_NAME(VeltoEngine::Cloud::Service::CloudService, "VeltoEngine.Cloud.Service", "CloudService")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::AnalyticsResult, "VeltoEngine.Analytics", "AnalyticsResult")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::CustomEventSender, "VeltoEngine.Analytics", "CustomEventSender")
AMBREL_MANAGED_NAME(ambrel::Dictionary, "System.Collections.Generic", "Dictionary`2")
