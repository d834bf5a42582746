#pragma once
// The managed analytics client (VeltoEngine.Analytics): a session that
// reports its start, play time and the game's custom events through the
// engine's cloud service (CloudServiceClient), keeps its state in a JSON
// value store in the service's folder and takes its limits from a
// configuration the project's endpoint may send. With no endpoint set the
// events are archived by the cloud service and nothing is sent.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/CloudService.h"

#include <cstdint>

namespace VeltoEngine::Analytics
{
using ambrel::Dictionary;
using ambrel::String;

// The fixed texts of the client: event names, member keys, state keys.
struct AnalyticsTexts
{
    static constexpr const char* kEventNameKey = "type";
    static constexpr const char* kTimeKey = "t";
    static constexpr const char* kAppRunningEvent = "appRunning";
    static constexpr const char* kSessionStartEvent = "appStart";
    static constexpr const char* kCustomEvent = "custom";
    static constexpr const char* kCustomNameKey = "name";
    static constexpr const char* kParametersKey = "custom_params";
    static constexpr const char* kFirstCounterKey = "activity1";
    static constexpr const char* kSecondCounterKey = "activity2";
    static constexpr const char* kTotalSecondsKey = "duration";
    static constexpr const char* kLevelLoadedEvent = "levelLoaded";
    static constexpr const char* kLevelIndexKey = "level_index";
    static constexpr const char* kLevelCountKey = "level_count";
    static constexpr const char* kLevelNameKey = "level_name";

    static constexpr const char* kProjectKey = "appid";
    static constexpr const char* kUserKey = "userid";
    static constexpr const char* kSessionKey = "sessionid";
    static constexpr const char* kPlatformKey = "platform";
    static constexpr const char* kClientVersionKey = "sdk_ver";
    static constexpr const char* kClientVersionPrefix = "velto:";

    static constexpr const char* kLastActivityKey = "last_activity";
    static constexpr const char* kWindowStartKey = "rate_window_start";
    static constexpr const char* kWindowCountKey = "rate_window_count";
    static constexpr const char* kConfigTagKey = "config_etag";
    static constexpr const char* kStateFile = "values.json";
    static constexpr const char* kConfigFile = "config.json";

    static constexpr const char* kHeaderKey = "common";
    static constexpr const char* kEventsKey = "events";
    static constexpr const char* kAnalyticsSection = "analytics";
    static constexpr const char* kEnabledKey = "enabled";
    static constexpr const char* kEventUrlKey = "events_url";
    static constexpr const char* kPlatformsKey = "platforms";
    static constexpr const char* kLimitsSection = "limits";
    static constexpr const char* kDispatchSection = "connect";
    static constexpr const char* kSessionTimeoutKey = "session_timeout";
    static constexpr const char* kRetryListKey = "network_timeouts";
    static constexpr const char* kHandlerSection = "event_handler";
    static constexpr const char* kCustomEventsSection = "custom_event";
    static constexpr const char* kTagRequestHeader = "If-None-Match";

    static constexpr const char* kDeviceInfoEvent = "deviceInfo";
    static constexpr const char* kDeviceIdKey = "deviceid";
    static constexpr const char* kMemoryKey = "system_memory_size";
    static constexpr const char* kEngineVersionKey = "engine_ver";
    static constexpr const char* kBundleKey = "app_name";
    static constexpr const char* kInstallModeKey = "app_install_mode";
    static constexpr const char* kSandboxKey = "sandbox";
    static constexpr const char* kDebugDeviceKey = "debug_device";
    static constexpr const char* kModelKey = "model";
    static constexpr const char* kProcessorKey = "cpu";
    static constexpr const char* kAdsIdKey = "adsid";
    static constexpr const char* kAdsTrackingKey = "ads_tracking";
    static constexpr const char* kOperatingSystemKey = "os_ver";
    static constexpr const char* kAppVersionKey = "app_ver";
    static constexpr const char* kChangedKey = "changed";
    static constexpr const char* kInstallModeTexts[5] = {"adhoc", "store", "developer", "enterprise", "other"};

    static constexpr const char* kUserInfoEvent = "userInfo";
    static constexpr const char* kUserIdKey = "custom_userid";
    static constexpr const char* kGenderKey = "sex";
    static constexpr const char* kBirthYearKey = "birth_year";
    static constexpr const char* kGenderTexts[3] = {"M", "F", "U"};
    static constexpr const char* kTransactionEvent = "transaction";
    static constexpr const char* kReceiptKey = "receipt";
    static constexpr const char* kReceiptDataKey = "data";
    static constexpr const char* kReceiptSignatureKey = "signature";
    static constexpr const char* kProductKey = "productid";
    static constexpr const char* kAmountKey = "amount";
    static constexpr const char* kCurrencyKey = "currency";
    static constexpr const char* kTransactionIdKey = "transactionid";
    static constexpr const char* kConfigCallback = "OnConfigDownloaded";
};

// One event: its type and time, its other members in insertion order and
// its cloud event flags.
struct AnalyticsEvent : ambrel::Object
{
    String* m_Type;
    int64_t m_Time;
    Dictionary* m_Values;
    int32_t m_Flags;

    void Ctor(String* eventName, int32_t flags);
    // The key is one of the client's fixed texts (AnalyticsTexts).
    void Add(const char* key, ambrel::Object* value);
    String* ToJson();
};

struct SessionInfo : ambrel::Object
{
    String* m_ProjectId;
    String* m_UserId;
    int64_t m_SessionId;
    String* m_ClientVersion;
    String* m_Platform;

    void Ctor(String* projectId, String* userId, String* platform);
    String* ToJson();
};

// The application and device facts the session reports and its session
// numbers; tests and platforms give the session facts of their own.
struct IPlatformFacts : ambrel::Object
{
    using GetAppVersion = ambrel::InterfaceMethod<IPlatformFacts, "GetAppVersion", String*()>;
    using GetBundleIdentifier = ambrel::InterfaceMethod<IPlatformFacts, "GetBundleIdentifier", String*()>;
    using GetInstallMode = ambrel::InterfaceMethod<IPlatformFacts, "GetInstallMode", String*()>;
    using IsSandboxed = ambrel::InterfaceMethod<IPlatformFacts, "IsSandboxed", bool()>;
    using IsWebPlayer = ambrel::InterfaceMethod<IPlatformFacts, "IsWebPlayer", bool()>;
    using IsEditor = ambrel::InterfaceMethod<IPlatformFacts, "IsEditor", bool()>;
    using GetLevelCount = ambrel::InterfaceMethod<IPlatformFacts, "GetLevelCount", int32_t()>;
    using GetLoadedLevel = ambrel::InterfaceMethod<IPlatformFacts, "GetLoadedLevel", int32_t()>;
    using GetLoadedLevelName = ambrel::InterfaceMethod<IPlatformFacts, "GetLoadedLevelName", String*()>;
    using GetPlatformName = ambrel::InterfaceMethod<IPlatformFacts, "GetPlatformName", String*()>;
    using GetEngineVersion = ambrel::InterfaceMethod<IPlatformFacts, "GetEngineVersion", String*()>;
    using GetDeviceModel = ambrel::InterfaceMethod<IPlatformFacts, "GetDeviceModel", String*()>;
    using GetDeviceUniqueIdentifier = ambrel::InterfaceMethod<IPlatformFacts, "GetDeviceUniqueIdentifier", String*()>;
    using GetOperatingSystem = ambrel::InterfaceMethod<IPlatformFacts, "GetOperatingSystem", String*()>;
    using GetProcessorType = ambrel::InterfaceMethod<IPlatformFacts, "GetProcessorType", String*()>;
    using GetSystemMemorySize = ambrel::InterfaceMethod<IPlatformFacts, "GetSystemMemorySize", int32_t()>;
    using NextSessionId = ambrel::InterfaceMethod<IPlatformFacts, "NextSessionId", int64_t()>;
};

// The facts of the engine API, each read when asked, and the generator of
// session numbers.
struct PlatformFacts : ambrel::Object
{
    ambrel::SystemRandom* m_Random;

    void Ctor(); // the generator seeded from the clock
    String* GetAppVersion();
    String* GetBundleIdentifier();
    // One of the five install mode texts, else null.
    String* GetInstallMode();
    bool IsSandboxed();
    bool IsWebPlayer();
    bool IsEditor();
    int32_t GetLevelCount();
    int32_t GetLoadedLevel();
    String* GetLoadedLevelName();
    // The enumeration text of the platform value.
    String* GetPlatformName();
    String* GetEngineVersion();
    String* GetDeviceModel();
    String* GetDeviceUniqueIdentifier();
    String* GetOperatingSystem();
    String* GetProcessorType();
    int32_t GetSystemMemorySize();
    // 8 bytes of the generator read little-endian, top bit cleared.
    int64_t NextSessionId();
};

// The session's way to the engine's cloud service; tests and platforms give
// clients of their own.
struct ICloudServiceClient : ambrel::Object
{
    using CloudServiceConfig = VeltoEngine::Cloud::Service::CloudServiceConfig;
    using CloudEventFlags = VeltoEngine::Cloud::Service::CloudEventFlags;
    using Initialize = ambrel::InterfaceMethod<ICloudServiceClient, "Initialize", bool(String*)>;
    using StartEventHandler =
        ambrel::InterfaceMethod<ICloudServiceClient, "StartEventHandler", bool(String*, int32_t, int32_t)>;
    using PauseEventHandler = ambrel::InterfaceMethod<ICloudServiceClient, "PauseEventHandler", bool(bool)>;
    using StopEventHandler = ambrel::InterfaceMethod<ICloudServiceClient, "StopEventHandler", bool()>;
    using StartEventDispatcher =
        ambrel::InterfaceMethod<ICloudServiceClient, "StartEventDispatcher", bool(CloudServiceConfig*, Dictionary*)>;
    using PauseEventDispatcher = ambrel::InterfaceMethod<ICloudServiceClient, "PauseEventDispatcher", bool()>;
    using StopEventDispatcher = ambrel::InterfaceMethod<ICloudServiceClient, "StopEventDispatcher", bool()>;
    using ResetNetworkRetryIndex = ambrel::InterfaceMethod<ICloudServiceClient, "ResetNetworkRetryIndex", void()>;
    using QueueEvent = ambrel::InterfaceMethod<ICloudServiceClient, "QueueEvent", bool(String*, CloudEventFlags)>;
    // The event's UTF-8 text (bytes and length) as the writer made it.
    using QueueEventText =
        ambrel::InterfaceMethod<ICloudServiceClient, "QueueEventText", bool(const char*, int32_t, CloudEventFlags)>;
    using SaveFileFromServer = ambrel::InterfaceMethod<ICloudServiceClient, "SaveFileFromServer",
                                                       bool(String*, String*, Dictionary*, ambrel::Object*)>;
    using SaveFile = ambrel::InterfaceMethod<ICloudServiceClient, "SaveFile", bool(String*, String*)>;
    using RestoreFile = ambrel::InterfaceMethod<ICloudServiceClient, "RestoreFile", String*(String*)>;
    using GetServiceFolderName = ambrel::InterfaceMethod<ICloudServiceClient, "GetServiceFolderName", String*()>;
};

// The engine's cloud service of type Analytics; each operation forwards to it.
struct CloudServiceClient : ambrel::Object
{
    using CloudServiceConfig = VeltoEngine::Cloud::Service::CloudServiceConfig;
    using CloudEventFlags = VeltoEngine::Cloud::Service::CloudEventFlags;
    VeltoEngine::Cloud::Service::CloudService* m_Service;

    void Ctor();
    bool Initialize(String* projectId);
    bool StartEventHandler(String* sessionInfo, int32_t maxEvents, int32_t maxSeconds);
    bool PauseEventHandler(bool flush);
    bool StopEventHandler();
    bool StartEventDispatcher(CloudServiceConfig* config, Dictionary* headers);
    bool PauseEventDispatcher();
    bool StopEventDispatcher();
    void ResetNetworkRetryIndex();
    bool QueueEvent(String* eventData, CloudEventFlags flags);
    bool QueueEventText(const char* eventData, int32_t length, CloudEventFlags flags);
    // Calls back the object's OnConfigDownloaded.
    bool SaveFileFromServer(String* fileName, String* url, Dictionary* headers, ambrel::Object* callbackObject);
    bool SaveFile(String* fileName, String* data);
    String* RestoreFile(String* fileName);
    String* GetServiceFolderName();
};

// A dictionary of JSON values, persisted through the cloud client when it
// has a file name.
struct JsonValueStore : ambrel::Object
{
    ICloudServiceClient* m_Client;
    String* m_FileName;
    Dictionary* m_Values;

    void CtorFromFile(ICloudServiceClient* client, String* fileName);
    void CtorFromText(String* text);
    void CtorFromDictionary(Dictionary* values);
    bool Restore();
    bool Parse(String* text);
    void Save();
    void Set(String* key, ambrel::Object* value, bool save);
    void SetAll(Dictionary* entries, bool save);
    // Writes a 64-bit integer into the box already stored under the key when
    // there is one, else stores a new box; not saved. For values only the
    // store's owner writes (its getters hand out copies).
    void SetLongInPlace(String* key, int64_t value);
    bool GetBool(String* key, bool fallback);
    int32_t GetInt(String* key, int32_t fallback);
    int64_t GetLong(String* key, int64_t fallback);
    // A 32- or 64-bit integer as 64 bits.
    int64_t GetWhole(String* key, int64_t fallback);
    String* GetString(String* key, String* fallback);
    ambrel::List* GetStringList(String* key, ambrel::List* fallback);
    ambrel::ArrayOf<int32_t>* GetIntArray(String* key, ambrel::ArrayOf<int32_t>* fallback);
    JsonValueStore* GetSection(String* key);
};

struct AnalyticsConfig : ambrel::Object
{
    bool m_Enabled;
    ambrel::List* m_PlatformWhitelist;
    String* m_EventUrl;
    String* m_ConfigUrl;
    int32_t m_SpareSetting;
    int32_t m_MaxEventsPerRequest;
    int32_t m_MaxSecondsPerGroup;
    int32_t m_MaxEventsPerGroup;
    int32_t m_SessionTimeoutMs;
    ambrel::ArrayOf<int32_t>* m_RetryTimeouts;
    int32_t m_MaxProjectIdLength;
    int32_t m_MaxUserIdLength;
    int32_t m_MaxCurrencyLength;
    int32_t m_MaxProductIdLength;
    int32_t m_MaxEventNameLength;
    int32_t m_MaxCustomEventsPerHour;
    int32_t m_MaxParameterCount;
    int32_t m_MaxParameterSize;
    String* m_PlatformName;

    void Ctor(String* platformName, String* configUrl, String* eventUrl);
    bool Parse(String* text);
    // Applies a configuration already read (Parse without the text).
    bool Apply(JsonValueStore* store);
};

// The public operations of a session, as the static entry forwards them.
struct IAnalyticsSession : ambrel::Object
{
    using GetServiceFolderName = ambrel::InterfaceMethod<IAnalyticsSession, "GetServiceFolderName", String*()>;
    using Start = ambrel::InterfaceMethod<IAnalyticsSession, "Start",
                                          AnalyticsResult(String*, ICloudServiceClient*, String*, String*)>;
    using SetUserId = ambrel::InterfaceMethod<IAnalyticsSession, "SetUserId", AnalyticsResult(String*)>;
    using SetUserGender = ambrel::InterfaceMethod<IAnalyticsSession, "SetUserGender", AnalyticsResult(int32_t)>;
    using SetUserBirthYear = ambrel::InterfaceMethod<IAnalyticsSession, "SetUserBirthYear", AnalyticsResult(int32_t)>;
    using Transaction = ambrel::InterfaceMethod<IAnalyticsSession, "Transaction",
                                                AnalyticsResult(String*, double, String*, String*, String*)>;
    using CustomEvent =
        ambrel::InterfaceMethod<IAnalyticsSession, "CustomEvent", AnalyticsResult(String*, Dictionary*)>;
};

// The session's lifecycle, as the engine's application messages reach it.
struct IAnalyticsLifecycle : ambrel::Object
{
    using Pause = ambrel::InterfaceMethod<IAnalyticsLifecycle, "Pause", void()>;
    using Resume = ambrel::InterfaceMethod<IAnalyticsLifecycle, "Resume", void()>;
    using Stop = ambrel::InterfaceMethod<IAnalyticsLifecycle, "Stop", void()>;
    using CountActivity = ambrel::InterfaceMethod<IAnalyticsLifecycle, "CountActivity", void()>;
    using CountSecondActivity = ambrel::InterfaceMethod<IAnalyticsLifecycle, "CountSecondActivity", void()>;
    using LevelLoaded = ambrel::InterfaceMethod<IAnalyticsLifecycle, "LevelLoaded", void(int32_t)>;
};

struct AnalyticsSession : ambrel::Object
{
    AnalyticsConfig* m_Config;
    JsonValueStore* m_Values;
    IPlatformFacts* m_Facts;
    ICloudServiceClient* m_Client;
    VeltoEngine::Cloud::Service::CloudServiceConfig* m_DispatcherConfig;
    SessionInfo* m_SessionInfo;
    String* m_UserId;
    String* m_ProjectId;
    int64_t m_LastActivityTime;
    int64_t m_LastAppRunningTime;
    int64_t m_TotalPlaySeconds;
    int64_t m_SecondActivityCounter;
    int64_t m_FirstActivityCounter;
    int32_t m_State;

    AnalyticsResult Start(String* projectId, ICloudServiceClient* client, String* configUrl, String* eventUrl);
    AnalyticsResult CustomEvent(String* name, Dictionary* parameters);
    AnalyticsResult SetUserId(String* userId);
    AnalyticsResult SetUserGender(int32_t gender);
    AnalyticsResult SetUserBirthYear(int32_t year);
    AnalyticsResult Transaction(String* productId, double amount, String* currency, String* receipt, String* signature);
    void Pause();
    void Resume();
    void Stop();
    void CountActivity() { ++m_FirstActivityCounter; }
    void CountSecondActivity() { ++m_SecondActivityCounter; }
    void LevelLoaded(int32_t levelIndex);
    // The engine's application callback: the advertising identifier and
    // whether tracking is allowed.
    AnalyticsResult OnAdvertisingIdentifier(String* identifier, bool trackingEnabled);
    String* GetServiceFolderName();
    void OnConfigDownloaded(String* fileName, String* entityTag, bool modified, int32_t responseCode);

    bool IsEnabled() const { return m_Config != nullptr && m_Config->m_Enabled; }
    bool IsSessionExpired();
    void StartOrResumeSession(bool newSession);
    void StartEventHandler();
    void UpdatePlayTime();
    void SendAppRunning(int64_t seconds);
    void StoreCounters();
    void LoadCounters();
    void SendEvent(AnalyticsEvent* event);
    bool CheckRateLimit(int32_t maximumPerHour);
    void LoadCachedConfig();
    void RequestConfig();
    void StartDispatcher();
    void SendDeviceInfoIfChanged();
};

// The session of a platform the client leaves out: a fixed service folder
// name, every other operation refused; nothing is stored or sent.
struct UnsupportedAnalyticsSession : ambrel::Object
{
    static constexpr const char* kServiceFolderName = "Unavailable";

    String* GetServiceFolderName() { return ambrel::NewString(kServiceFolderName); }
    AnalyticsResult Start(String*, ICloudServiceClient*, String*, String*)
    {
        return AnalyticsResult::PlatformNotSupported;
    }
    AnalyticsResult SetUserId(String*) { return AnalyticsResult::PlatformNotSupported; }
    AnalyticsResult SetUserGender(int32_t) { return AnalyticsResult::PlatformNotSupported; }
    AnalyticsResult SetUserBirthYear(int32_t) { return AnalyticsResult::PlatformNotSupported; }
    AnalyticsResult Transaction(String*, double, String*, String*, String*)
    {
        return AnalyticsResult::PlatformNotSupported;
    }
    AnalyticsResult CustomEvent(String*, Dictionary*) { return AnalyticsResult::PlatformNotSupported; }
};

// The hidden component that hands the engine's application messages to the
// session and counts taps (or clicks) as activity.
struct AnalyticsActivityComponent : VeltoEngine::MonoBehaviour
{
    VeltoEngine::GameObject* m_GameObject;
    IAnalyticsLifecycle* m_Session;
    bool m_UseMouse;

    void Update();
    void OnLevelWasLoaded(int32_t level);
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    static constexpr const char* kObjectName = "VeltoAnalyticsActivity";
    // The hidden object with the component, kept across scene loads.
    static AnalyticsActivityComponent* Create(AnalyticsSession* session);
};

struct AnalyticsClient
{
    // The one session: an AnalyticsSession, or on a platform the client
    // leaves out an UnsupportedAnalyticsSession.
    static IAnalyticsSession* s_Session;

    // False for the Application platform values 3, 5, 9, 10 and 24 to 27.
    static bool IsPlatformSupported(int32_t platform);

    static void StartOnLoad();
    static AnalyticsResult StartWithProjectId(String* projectId);
    static String* GetServiceFolderName();
    static AnalyticsResult CustomEvent(String* customEventName, Dictionary* eventData);
    static AnalyticsResult SetUserId(String* userId);
    static AnalyticsResult SetUserGender(int32_t gender);
    static AnalyticsResult SetUserBirthYear(int32_t year);
    static AnalyticsResult Transaction(String* productId, double amount, String* currency, String* receipt,
                                       String* signature);
    // The session's lifecycle, as the engine's application messages call it.
    static void OnApplicationPause(bool paused);
    static void OnApplicationQuit();
    static void OnLevelWasLoaded(int32_t level);
    // The session, made on first use (tests replace it).
    static IAnalyticsSession* GetSession();
    // The session when it is the supported one, else null; makes none.
    static AnalyticsSession* SupportedSession();
};

// Now in whole milliseconds since 1970 (UTC).
int64_t NowMilliseconds();
// Tests fix the clock; null restores the system's.
void SetAnalyticsClockForTests(int64_t (*now)());
} // namespace VeltoEngine::Analytics

AMBREL_MANAGED_NAME(VeltoEngine::Analytics::AnalyticsEvent, "VeltoEngine.Analytics", "AnalyticsEvent")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::SessionInfo, "VeltoEngine.Analytics", "SessionInfo")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::IPlatformFacts, "VeltoEngine.Analytics", "IPlatformFacts")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::PlatformFacts, "VeltoEngine.Analytics", "PlatformFacts")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::ICloudServiceClient, "VeltoEngine.Analytics", "ICloudServiceClient")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::CloudServiceClient, "VeltoEngine.Analytics", "CloudServiceClient")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::JsonValueStore, "VeltoEngine.Analytics", "JsonValueStore")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::AnalyticsConfig, "VeltoEngine.Analytics", "AnalyticsConfig")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::IAnalyticsSession, "VeltoEngine.Analytics", "IAnalyticsSession")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::IAnalyticsLifecycle, "VeltoEngine.Analytics", "IAnalyticsLifecycle")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::AnalyticsSession, "VeltoEngine.Analytics", "AnalyticsSession")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::UnsupportedAnalyticsSession, "VeltoEngine.Analytics",
                    "UnsupportedAnalyticsSession")
AMBREL_MANAGED_NAME(VeltoEngine::Analytics::AnalyticsActivityComponent, "VeltoEngine.Analytics",
                    "AnalyticsActivityComponent")
