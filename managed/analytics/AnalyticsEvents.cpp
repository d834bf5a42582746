// Event records, the session header and the cloud client of the analytics
// client.
#include "Platform/ambrel/New.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/analytics/AnalyticsJson.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"

#include <atomic>
#include <chrono>
#include <string>

namespace VeltoEngine::Analytics
{
namespace
{
using Texts = AnalyticsTexts;

int64_t SystemNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
std::atomic<int64_t (*)()> gNow{&SystemNow};
} // namespace

int64_t NowMilliseconds()
{
    return gNow.load()();
}

void SetAnalyticsClockForTests(int64_t (*now)())
{
    gNow.store(now != nullptr ? now : &SystemNow);
}

void AnalyticsEvent::Ctor(String* eventName, int32_t flags)
{
    m_Type = eventName;
    m_Time = NowMilliseconds();
    m_Values = NewValueDictionary();
    m_Flags = flags;
}

void AnalyticsEvent::Add(const char* key, ambrel::Object* value)
{
    ambrel::DictionarySet(m_Values, FixedText(key), value);
}

String* AnalyticsEvent::ToJson()
{
    return WriteRecordJson(Texts::kEventNameKey, m_Type, Texts::kTimeKey, m_Time, m_Values);
}

void SessionInfo::Ctor(String* projectId, String* userId, String* platform)
{
    m_ProjectId = projectId;
    m_UserId = userId;
    m_Platform = platform;
    const std::string version =
        std::string(Texts::kClientVersionPrefix) + ambrel::StringToUTF8(VeltoEngine::Application::get_veltoVersion());
    m_ClientVersion = ambrel::NewString(version.c_str());
}

String* SessionInfo::ToJson()
{
    Dictionary* values = NewValueDictionary();
    ambrel::DictionarySet(values, ambrel::NewString(Texts::kProjectKey), m_ProjectId);
    ambrel::DictionarySet(values, ambrel::NewString(Texts::kUserKey), m_UserId);
    ambrel::DictionarySet(values, ambrel::NewString(Texts::kSessionKey), BoxInt64(m_SessionId));
    ambrel::DictionarySet(values, ambrel::NewString(Texts::kPlatformKey), m_Platform);
    ambrel::DictionarySet(values, ambrel::NewString(Texts::kClientVersionKey), m_ClientVersion);
    return WriteJson(values);
}

void PlatformFacts::Ctor()
{
    m_Random = ambrel::NewRandom();
}

String* PlatformFacts::GetAppVersion()
{
    return VeltoEngine::Application::get_version();
}

String* PlatformFacts::GetBundleIdentifier()
{
    return VeltoEngine::Application::get_bundleIdentifier();
}

String* PlatformFacts::GetInstallMode()
{
    const int32_t mode = VeltoEngine::Application::get_installMode();
    return mode >= 1 && mode <= 5 ? FixedText(Texts::kInstallModeTexts[mode - 1]) : nullptr;
}

bool PlatformFacts::IsSandboxed()
{
    return VeltoEngine::Application::get_sandboxType() == 3;
}

bool PlatformFacts::IsWebPlayer()
{
    return VeltoEngine::Application::get_isWebPlayer();
}

bool PlatformFacts::IsEditor()
{
    return VeltoEngine::Application::get_isEditor();
}

int32_t PlatformFacts::GetLevelCount()
{
    return VeltoEngine::Application::get_levelCount();
}

int32_t PlatformFacts::GetLoadedLevel()
{
    return VeltoEngine::Application::get_loadedLevel();
}

String* PlatformFacts::GetLoadedLevelName()
{
    return VeltoEngine::Application::get_loadedLevelName();
}

String* PlatformFacts::GetPlatformName()
{
    const int32_t platform = static_cast<int32_t>(VeltoEngine::Application::get_platform());
    return ambrel::NewString(platform == 8 ? "IPhonePlayer" : std::to_string(platform).c_str());
}

String* PlatformFacts::GetEngineVersion()
{
    return VeltoEngine::Application::get_veltoVersion();
}

String* PlatformFacts::GetDeviceModel()
{
    return VeltoEngine::SystemInfo::get_deviceModel();
}

String* PlatformFacts::GetDeviceUniqueIdentifier()
{
    return VeltoEngine::Analytics::VeltoAnalyticsManager::get_deviceUniqueIdentifier();
}

String* PlatformFacts::GetOperatingSystem()
{
    return VeltoEngine::SystemInfo::get_operatingSystem();
}

String* PlatformFacts::GetProcessorType()
{
    return VeltoEngine::SystemInfo::get_processorType();
}

int32_t PlatformFacts::GetSystemMemorySize()
{
    return VeltoEngine::SystemInfo::get_systemMemorySize();
}

int64_t PlatformFacts::NextSessionId()
{
    auto* bytes = static_cast<ambrel::ArrayOf<uint8_t>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Byte"), 8));
    m_Random->NextBytes(bytes);
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes->As<uint8_t>()[i];
    return static_cast<int64_t>(value & 0x7FFFFFFFFFFFFFFFull);
}

void CloudServiceClient::Ctor()
{
    using VeltoEngine::Cloud::Service::CloudService;
    using VeltoEngine::Cloud::Service::CloudServiceType;
    m_Service = static_cast<CloudService*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<CloudService>()));
    m_Service->Ctor(CloudServiceType::Analytics);
}

bool CloudServiceClient::Initialize(String* projectId)
{
    return m_Service->Initialize(projectId);
}

bool CloudServiceClient::StartEventHandler(String* sessionInfo, int32_t maxEvents, int32_t maxSeconds)
{
    return m_Service->StartEventHandler(sessionInfo, maxEvents, maxSeconds);
}

bool CloudServiceClient::PauseEventHandler(bool flush)
{
    return m_Service->PauseEventHandler(flush);
}

bool CloudServiceClient::StopEventHandler()
{
    return m_Service->StopEventHandler();
}

bool CloudServiceClient::StartEventDispatcher(CloudServiceConfig* config, Dictionary* headers)
{
    return m_Service->StartEventDispatcher(config, headers);
}

bool CloudServiceClient::PauseEventDispatcher()
{
    return m_Service->PauseEventDispatcher();
}

bool CloudServiceClient::StopEventDispatcher()
{
    return m_Service->StopEventDispatcher();
}

void CloudServiceClient::ResetNetworkRetryIndex()
{
    m_Service->ResetNetworkRetryIndex();
}

bool CloudServiceClient::QueueEvent(String* eventData, CloudEventFlags flags)
{
    return m_Service->QueueEvent(eventData, flags);
}

bool CloudServiceClient::QueueEventText(const char* eventData, int32_t length, CloudEventFlags flags)
{
    return m_Service->QueueEventText(std::string_view(eventData, size_t(length)), flags);
}

bool CloudServiceClient::SaveFileFromServer(String* fileName, String* url, Dictionary* headers,
                                            ambrel::Object* callbackObject)
{
    return m_Service->SaveFileFromServer(fileName, url, headers, callbackObject,
                                         FixedText(AnalyticsTexts::kConfigCallback));
}

bool CloudServiceClient::SaveFile(String* fileName, String* data)
{
    return m_Service->SaveFile(fileName, data);
}

String* CloudServiceClient::RestoreFile(String* fileName)
{
    return m_Service->RestoreFile(fileName);
}

String* CloudServiceClient::GetServiceFolderName()
{
    return m_Service->get_serviceFolderName();
}
} // namespace VeltoEngine::Analytics
