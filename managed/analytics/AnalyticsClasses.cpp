// The registration block of the analytics client's classes.
#include "managed/analytics/AnalyticsClient.h"

namespace VeltoEngine::Analytics
{
namespace
{
// Describes the analytics client's C++ structs to the managed runtime, so that classes, fields and
// methods can be found by name and interface calls can reach their implementations. Interfaces
// list abstract methods, and classes claim an interface by name and supply methods of the same
// names. The static client class comes last and holds the session that its operations forward to.
// This constant and the namespace string are shared by all the definitions, which keeps them in
// one assembly.
constexpr const char* kAssembly = "VeltoEngine.Analytics.dll";

// The engine API's custom-event entry forwards here once a session exists.
void SendCustomEvent(String* name, ambrel::Object* parameters)
{
    // The cast is not checked at run time, so callers must pass a Dictionary or null. The result
    // code is dropped: whoever calls this entry does not learn that an event was refused.
    AnalyticsClient::CustomEvent(name, static_cast<Dictionary*>(parameters));
}
} // namespace
} // namespace VeltoEngine::Analytics

// The names are plain strings next to member pointers. Renaming a C++ member compiles once the
// pointer is updated, but the registered name stays as it was until the string is changed too.
AMBREL_CLASSES(VeltoEngineAnalyticsClient)
{
    using namespace ambrel;
    using namespace VeltoEngine::Analytics;
    // The header's AMBREL_MANAGED_NAME lines spell this namespace and the class names a second
    // time; change both places together.
    const char* ns = "VeltoEngine.Analytics";
    // All four fields are registered, but Ctor and Add are not: C++ code calls those directly.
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
    // Marks methods that fill an interface slot. Methods registered without it, such as ToJson,
    // take the default flags of Method.
    constexpr uint16_t kImplements = kMethodPublic | kMethodVirtual;
    // An abstract entry needs no string, because its alias in the header already carries the name
    // and signature: IsEditor brings "IsEditor" and bool().
    DefineInterface(kAssembly, ns, "IPlatformFacts")
        .Abstract<IPlatformFacts::GetAppVersion>()
        .Abstract<IPlatformFacts::GetBundleIdentifier>()
        .Abstract<IPlatformFacts::GetInstallMode>()
        .Abstract<IPlatformFacts::IsSandboxed>()
        .Abstract<IPlatformFacts::IsWebPlayer>()
        .Abstract<IPlatformFacts::IsEditor>()
        .Abstract<IPlatformFacts::GetLevelCount>()
        .Abstract<IPlatformFacts::GetLoadedLevel>()
        .Abstract<IPlatformFacts::GetLoadedLevelName>()
        .Abstract<IPlatformFacts::GetPlatformName>()
        .Abstract<IPlatformFacts::GetEngineVersion>()
        .Abstract<IPlatformFacts::GetDeviceModel>()
        .Abstract<IPlatformFacts::GetDeviceUniqueIdentifier>()
        .Abstract<IPlatformFacts::GetOperatingSystem>()
        .Abstract<IPlatformFacts::GetProcessorType>()
        .Abstract<IPlatformFacts::GetSystemMemorySize>()
        .Abstract<IPlatformFacts::NextSessionId>();
    // In C++ this struct has no tie to IPlatformFacts; the Implements line and the matching method
    // names make it. A new fact therefore needs an alias in the header, an Abstract line above and
    // a Method line here. Both lists now hold 17 facts, and the constructor comes on top.
    DefineClass<PlatformFacts>(kAssembly, ns, "PlatformFacts")
        .Implements(ns, "IPlatformFacts")
        .Field("m_Random", &PlatformFacts::m_Random, kFieldPrivate)
        .Method<&PlatformFacts::Ctor>(".ctor")
        .Method<&PlatformFacts::GetAppVersion>("GetAppVersion", kImplements)
        .Method<&PlatformFacts::GetBundleIdentifier>("GetBundleIdentifier", kImplements)
        .Method<&PlatformFacts::GetInstallMode>("GetInstallMode", kImplements)
        .Method<&PlatformFacts::IsSandboxed>("IsSandboxed", kImplements)
        .Method<&PlatformFacts::IsWebPlayer>("IsWebPlayer", kImplements)
        .Method<&PlatformFacts::IsEditor>("IsEditor", kImplements)
        .Method<&PlatformFacts::GetLevelCount>("GetLevelCount", kImplements)
        .Method<&PlatformFacts::GetLoadedLevel>("GetLoadedLevel", kImplements)
        .Method<&PlatformFacts::GetLoadedLevelName>("GetLoadedLevelName", kImplements)
        .Method<&PlatformFacts::GetPlatformName>("GetPlatformName", kImplements)
        .Method<&PlatformFacts::GetEngineVersion>("GetEngineVersion", kImplements)
        .Method<&PlatformFacts::GetDeviceModel>("GetDeviceModel", kImplements)
        .Method<&PlatformFacts::GetDeviceUniqueIdentifier>("GetDeviceUniqueIdentifier", kImplements)
        .Method<&PlatformFacts::GetOperatingSystem>("GetOperatingSystem", kImplements)
        .Method<&PlatformFacts::GetProcessorType>("GetProcessorType", kImplements)
        .Method<&PlatformFacts::GetSystemMemorySize>("GetSystemMemorySize", kImplements)
        .Method<&PlatformFacts::NextSessionId>("NextSessionId", kImplements);
    // The name .ctor is the one .NET gives instance constructors. It is used here and for
    // PlatformFacts, whose constructors take no arguments; the Ctor methods with parameters are
    // not registered in this block.
    DefineClass<CloudServiceClient>(kAssembly, ns, "CloudServiceClient")
        .Field("m_Service", &CloudServiceClient::m_Service, kFieldPrivate)
        .Method<&CloudServiceClient::Ctor>(".ctor");
    // Save and two getters are registered; the setters and the other getters are plain C++ calls.
    DefineClass<JsonValueStore>(kAssembly, ns, "JsonValueStore")
        .Field("m_Client", &JsonValueStore::m_Client, kFieldPrivate)
        .Field("m_FileName", &JsonValueStore::m_FileName, kFieldPrivate)
        .Field("m_Values", &JsonValueStore::m_Values, kFieldPrivate)
        .Method<&JsonValueStore::Save>("Save")
        .Method<&JsonValueStore::GetLong>("GetLong")
        .Method<&JsonValueStore::GetString>("GetString");
    // The enabled flag and every reference field are registered. The integer limits, such as
    // m_MaxEventsPerRequest, are not, so a lookup by field name will not find them.
    DefineClass<AnalyticsConfig>(kAssembly, ns, "AnalyticsConfig")
        .Field("m_Enabled", &AnalyticsConfig::m_Enabled, kFieldPrivate)
        .Field("m_EventUrl", &AnalyticsConfig::m_EventUrl, kFieldPrivate)
        .Field("m_ConfigUrl", &AnalyticsConfig::m_ConfigUrl, kFieldPrivate)
        .Field("m_RetryTimeouts", &AnalyticsConfig::m_RetryTimeouts, kFieldPrivate)
        .Field("m_PlatformWhitelist", &AnalyticsConfig::m_PlatformWhitelist, kFieldPrivate)
        .Field("m_PlatformName", &AnalyticsConfig::m_PlatformName, kFieldPrivate)
        .Method<&AnalyticsConfig::Parse>("Parse");
    // Both session classes implement this interface, so the static client can hold either one and
    // call it without asking which it has.
    DefineInterface(kAssembly, ns, "IAnalyticsSession")
        .Abstract<IAnalyticsSession::GetServiceFolderName>()
        .Abstract<IAnalyticsSession::Start>()
        .Abstract<IAnalyticsSession::SetUserId>()
        .Abstract<IAnalyticsSession::SetUserGender>()
        .Abstract<IAnalyticsSession::SetUserBirthYear>()
        .Abstract<IAnalyticsSession::Transaction>()
        .Abstract<IAnalyticsSession::CustomEvent>();
    // Kept apart from the public operations because only AnalyticsSession implements it. A session
    // of an unsupported platform has no lifecycle methods, so it must not be given to the activity
    // component.
    DefineInterface(kAssembly, ns, "IAnalyticsLifecycle")
        .Abstract<IAnalyticsLifecycle::Pause>()
        .Abstract<IAnalyticsLifecycle::Resume>()
        .Abstract<IAnalyticsLifecycle::Stop>()
        .Abstract<IAnalyticsLifecycle::CountActivity>()
        .Abstract<IAnalyticsLifecycle::CountSecondActivity>()
        .Abstract<IAnalyticsLifecycle::LevelLoaded>();
    // The two interfaces ask for 7 and 6 methods, and the 13 entries with kImplements answer them.
    // The last two entries are callbacks outside both interfaces. OnConfigDownloaded must keep its
    // name, which AnalyticsTexts::kConfigCallback also spells out. The play time and activity
    // counters are not registered as fields.
    DefineClass<AnalyticsSession>(kAssembly, ns, "AnalyticsSession")
        .Implements(ns, "IAnalyticsSession")
        .Implements(ns, "IAnalyticsLifecycle")
        .Field("m_Config", &AnalyticsSession::m_Config, kFieldPrivate)
        .Field("m_Values", &AnalyticsSession::m_Values, kFieldPrivate)
        .Field("m_Facts", &AnalyticsSession::m_Facts, kFieldPrivate)
        .Field("m_Client", &AnalyticsSession::m_Client, kFieldPrivate)
        .Field("m_DispatcherConfig", &AnalyticsSession::m_DispatcherConfig, kFieldPrivate)
        .Field("m_SessionInfo", &AnalyticsSession::m_SessionInfo, kFieldPrivate)
        .Field("m_UserId", &AnalyticsSession::m_UserId, kFieldPrivate)
        .Field("m_ProjectId", &AnalyticsSession::m_ProjectId, kFieldPrivate)
        .Field("m_State", &AnalyticsSession::m_State, kFieldPrivate)
        .Method<&AnalyticsSession::GetServiceFolderName>("GetServiceFolderName", kImplements)
        .Method<&AnalyticsSession::Start>("Start", kImplements)
        .Method<&AnalyticsSession::SetUserId>("SetUserId", kImplements)
        .Method<&AnalyticsSession::SetUserGender>("SetUserGender", kImplements)
        .Method<&AnalyticsSession::SetUserBirthYear>("SetUserBirthYear", kImplements)
        .Method<&AnalyticsSession::Transaction>("Transaction", kImplements)
        .Method<&AnalyticsSession::CustomEvent>("CustomEvent", kImplements)
        .Method<&AnalyticsSession::Pause>("Pause", kImplements)
        .Method<&AnalyticsSession::Resume>("Resume", kImplements)
        .Method<&AnalyticsSession::Stop>("Stop", kImplements)
        .Method<&AnalyticsSession::CountActivity>("CountActivity", kImplements)
        .Method<&AnalyticsSession::CountSecondActivity>("CountSecondActivity", kImplements)
        .Method<&AnalyticsSession::LevelLoaded>("LevelLoaded", kImplements)
        .Method<&AnalyticsSession::OnAdvertisingIdentifier>("OnAdvertisingIdentifier")
        .Method<&AnalyticsSession::OnConfigDownloaded>("OnConfigDownloaded");
    // Has no struct of its own: the general Delegate type is registered under a new name. Invoke
    // is therefore given raw, with its types written out and a shared invoker. Its string and
    // boolean match the parameters of OnAdvertisingIdentifier.
    DefineClass<ambrel::Delegate>(kAssembly, ns, "AdvertisingIdentifierHandler")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRef{"System", "Void"}, {TypeRef{"System", "String"}, TypeRef{"System", "Boolean"}},
                   &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);
    // Supplies the same seven operations as the real session, with no fields because it keeps no
    // state.
    DefineClass<UnsupportedAnalyticsSession>(kAssembly, ns, "UnsupportedAnalyticsSession")
        .Implements(ns, "IAnalyticsSession")
        .Method<&UnsupportedAnalyticsSession::GetServiceFolderName>("GetServiceFolderName", kImplements)
        .Method<&UnsupportedAnalyticsSession::Start>("Start", kImplements)
        .Method<&UnsupportedAnalyticsSession::SetUserId>("SetUserId", kImplements)
        .Method<&UnsupportedAnalyticsSession::SetUserGender>("SetUserGender", kImplements)
        .Method<&UnsupportedAnalyticsSession::SetUserBirthYear>("SetUserBirthYear", kImplements)
        .Method<&UnsupportedAnalyticsSession::Transaction>("Transaction", kImplements)
        .Method<&UnsupportedAnalyticsSession::CustomEvent>("CustomEvent", kImplements);
    // The fields are marked as not serialized: they hold run-time references and a choice that
    // Create fills in, which stored data could not supply.
    DefineClass<AnalyticsActivityComponent>(kAssembly, ns, "AnalyticsActivityComponent")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_GameObject", &AnalyticsActivityComponent::m_GameObject, kFieldPrivate | kFieldNotSerialized)
        .Field("m_Session", &AnalyticsActivityComponent::m_Session, kFieldPrivate | kFieldNotSerialized)
        .Field("m_UseMouse", &AnalyticsActivityComponent::m_UseMouse, kFieldPrivate | kFieldNotSerialized);
    // Sealed and abstract together are how .NET marks a static class, so no instance is ever made.
    // The C++ struct has only static members and is no ambrel::Object, which is why the size of
    // Object is given by hand. The static field is bound to the address of the C++ variable, so
    // both sides see the same session. SendCustomEvent is the free function above, registered as
    // private and static.
    DefineClass(kAssembly, ns, "AnalyticsClient", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("s_Session", &AnalyticsClient::s_Session, kFieldPrivate | kFieldStatic)
        .Method<&AnalyticsClient::StartOnLoad>("StartOnLoad")
        .Method<&AnalyticsClient::StartWithProjectId>("StartWithProjectId")
        .Method<&AnalyticsClient::CustomEvent>("CustomEvent")
        .Method<&AnalyticsClient::SetUserId>("SetUserId")
        .Method<&AnalyticsClient::SetUserGender>("SetUserGender")
        .Method<&AnalyticsClient::SetUserBirthYear>("SetUserBirthYear")
        .Method<&AnalyticsClient::Transaction>("Transaction")
        .Method<&SendCustomEvent>("SendCustomEvent", kMethodPrivate | kMethodStatic);
}
