// The registration block of the analytics client's classes.
#include "managed/analytics/AnalyticsClient.h"

namespace VeltoEngine::Analytics
{
namespace
{
constexpr const char* kAssembly = "VeltoEngine.Analytics.dll";

// The engine API's custom-event entry forwards here once a session exists.
void SendCustomEvent(String* name, ambrel::Object* parameters)
{
    AnalyticsClient::CustomEvent(name, static_cast<Dictionary*>(parameters));
}
} // namespace
} // namespace VeltoEngine::Analytics

AMBREL_CLASSES(VeltoEngineAnalyticsClient)
{
    using namespace ambrel;
    using namespace VeltoEngine::Analytics;
    const char* ns = "VeltoEngine.Analytics";
    DefineClass<AnalyticsEvent>(kAssembly, ns, "AnalyticsEvent")
        .Field("m_Type", &AnalyticsEvent::m_Type, kFieldPrivate)
        .Field("m_Time", &AnalyticsEvent::m_Time, kFieldPrivate)
        .Field("m_Values", &AnalyticsEvent::m_Values, kFieldPrivate)
        .Field("m_Flags", &AnalyticsEvent::m_Flags, kFieldPrivate)
        .Method<&AnalyticsEvent::ToJson>("ToJson");
    DefineClass<SessionInfo>(kAssembly, ns, "SessionInfo")
        .Field("m_ProjectId", &SessionInfo::m_ProjectId, kFieldPrivate)
        .Field("m_UserId", &SessionInfo::m_UserId, kFieldPrivate)
        .Field("m_SessionId", &SessionInfo::m_SessionId, kFieldPrivate)
        .Field("m_ClientVersion", &SessionInfo::m_ClientVersion, kFieldPrivate)
        .Field("m_Platform", &SessionInfo::m_Platform, kFieldPrivate)
        .Method<&SessionInfo::ToJson>("ToJson");
    DefineClass<PlatformFacts>(kAssembly, ns, "PlatformFacts")
        .Field("m_Random", &PlatformFacts::m_Random, kFieldPrivate)
        .Method<&PlatformFacts::Ctor>(".ctor")
        .Method<&PlatformFacts::NextSessionId>("NextSessionId");
    DefineClass<CloudServiceClient>(kAssembly, ns, "CloudServiceClient")
        .Field("m_Service", &CloudServiceClient::m_Service, kFieldPrivate)
        .Method<&CloudServiceClient::Ctor>(".ctor");
    DefineClass<JsonValueStore>(kAssembly, ns, "JsonValueStore")
        .Field("m_Client", &JsonValueStore::m_Client, kFieldPrivate)
        .Field("m_FileName", &JsonValueStore::m_FileName, kFieldPrivate)
        .Field("m_Values", &JsonValueStore::m_Values, kFieldPrivate)
        .Method<&JsonValueStore::Save>("Save")
        .Method<&JsonValueStore::GetLong>("GetLong")
        .Method<&JsonValueStore::GetString>("GetString");
    DefineClass<AnalyticsConfig>(kAssembly, ns, "AnalyticsConfig")
        .Field("m_Enabled", &AnalyticsConfig::m_Enabled, kFieldPrivate)
        .Field("m_EventUrl", &AnalyticsConfig::m_EventUrl, kFieldPrivate)
        .Field("m_ConfigUrl", &AnalyticsConfig::m_ConfigUrl, kFieldPrivate)
        .Field("m_RetryTimeouts", &AnalyticsConfig::m_RetryTimeouts, kFieldPrivate)
        .Field("m_PlatformWhitelist", &AnalyticsConfig::m_PlatformWhitelist, kFieldPrivate)
        .Field("m_PlatformName", &AnalyticsConfig::m_PlatformName, kFieldPrivate)
        .Method<&AnalyticsConfig::Parse>("Parse");
    DefineClass<AnalyticsSession>(kAssembly, ns, "AnalyticsSession")
        .Field("m_Config", &AnalyticsSession::m_Config, kFieldPrivate)
        .Field("m_Values", &AnalyticsSession::m_Values, kFieldPrivate)
        .Field("m_Facts", &AnalyticsSession::m_Facts, kFieldPrivate)
        .Field("m_Client", &AnalyticsSession::m_Client, kFieldPrivate)
        .Field("m_DispatcherConfig", &AnalyticsSession::m_DispatcherConfig, kFieldPrivate)
        .Field("m_SessionInfo", &AnalyticsSession::m_SessionInfo, kFieldPrivate)
        .Field("m_UserId", &AnalyticsSession::m_UserId, kFieldPrivate)
        .Field("m_ProjectId", &AnalyticsSession::m_ProjectId, kFieldPrivate)
        .Field("m_State", &AnalyticsSession::m_State, kFieldPrivate)
        .Method<&AnalyticsSession::CustomEvent>("CustomEvent")
        .Method<&AnalyticsSession::OnAdvertisingIdentifier>("OnAdvertisingIdentifier")
        .Method<&AnalyticsSession::OnConfigDownloaded>("OnConfigDownloaded");
    DefineClass<ambrel::Delegate>(kAssembly, ns, "AdvertisingIdentifierHandler")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRef{"System", "Void"}, {TypeRef{"System", "String"}, TypeRef{"System", "Boolean"}},
                   &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);
    DefineClass<UnsupportedAnalyticsSession>(kAssembly, ns, "UnsupportedAnalyticsSession")
        .Method<&UnsupportedAnalyticsSession::GetServiceFolderName>("GetServiceFolderName")
        .Method<&UnsupportedAnalyticsSession::CustomEvent>("CustomEvent");
    DefineClass<AnalyticsActivityComponent>(kAssembly, ns, "AnalyticsActivityComponent")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_GameObject", &AnalyticsActivityComponent::m_GameObject, kFieldPrivate | kFieldNotSerialized)
        .Field("m_Session", &AnalyticsActivityComponent::m_Session, kFieldPrivate | kFieldNotSerialized)
        .Field("m_UseMouse", &AnalyticsActivityComponent::m_UseMouse, kFieldPrivate | kFieldNotSerialized);
    DefineClass(kAssembly, ns, "AnalyticsClient", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("s_Session", &AnalyticsClient::s_Session, kFieldPrivate | kFieldStatic)
        .StaticField("s_Unsupported", &AnalyticsClient::s_Unsupported, kFieldPrivate | kFieldStatic)
        .Method<&AnalyticsClient::StartOnLoad>("StartOnLoad")
        .Method<&AnalyticsClient::StartWithProjectId>("StartWithProjectId")
        .Method<&AnalyticsClient::CustomEvent>("CustomEvent")
        .Method<&AnalyticsClient::SetUserId>("SetUserId")
        .Method<&AnalyticsClient::SetUserGender>("SetUserGender")
        .Method<&AnalyticsClient::SetUserBirthYear>("SetUserBirthYear")
        .Method<&AnalyticsClient::Transaction>("Transaction")
        .Method<&SendCustomEvent>("SendCustomEvent", kMethodPrivate | kMethodStatic);
}
