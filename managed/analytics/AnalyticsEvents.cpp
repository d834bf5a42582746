// Event records, the session header and the cloud client of the analytics
// client.
#include "Platform/ambrel/New.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/analytics/AnalyticsJson.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"

#include <atomic>
#include <chrono>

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

void CloudServiceClient::Ctor()
{
    using VeltoEngine::Cloud::Service::CloudService;
    using VeltoEngine::Cloud::Service::CloudServiceType;
    m_Service = static_cast<CloudService*>(ambrel::NewObject(VeltoEngine::ManagedClassOf<CloudService>()));
    m_Service->Ctor(CloudServiceType::Analytics);
}
} // namespace VeltoEngine::Analytics
