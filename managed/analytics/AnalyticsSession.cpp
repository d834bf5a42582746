// The analytics session: start and resumption, play time, the game's custom
// events with their limits, the remote configuration and the dispatcher.
#include "Platform/ambrel/New.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/analytics/AnalyticsJson.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Objects.h"

#include <charconv>
#include <cstring>
#include <string>

namespace VeltoEngine::Analytics
{
namespace
{
using Texts = AnalyticsTexts;
using VeltoEngine::Cloud::Service::CloudEventFlags;
using VeltoEngine::Cloud::Service::CloudServiceConfig;

// Makes a new managed string on every call, unlike FixedText, which makes one per literal. The
// custom event path uses FixedText for its keys to avoid these allocations.
String* Key(const char* text)
{
    return ambrel::NewString(text);
}

bool IsEmpty(String* text)
{
    return text == nullptr || text->length == 0;
}

// A string_view promises no terminator, so the length goes with the pointer, as a 32-bit count.
// SendEvent and CustomEvent both queue their records through here.
void QueueText(ICloudServiceClient* client, std::string_view text, CloudEventFlags flags)
{
    ICloudServiceClient::QueueEventText::Call(client, text.data(), static_cast<int32_t>(text.size()), flags);
}

// The name must be a literal, since FixedText looks the managed string up by its address.
// SendEvent later casts the flags to CloudEventFlags.
AnalyticsEvent* NewEvent(const char* name, int32_t flags)
{
    return ambrel::New<AnalyticsEvent>(FixedText(name), flags);
}

// Counts the characters of the number without making a managed string. T must be the boxed type
// exactly, because its bytes are copied straight out of the box. A sign or decimal point counts
// too: -120 gives 4 and 0.5 gives 3. An int8_t is written as a number, not as a character.
template <typename T> int32_t DigitsOf(ambrel::Object* value)
{
    T number;
    std::memcpy(&number, ambrel::Unbox(value), sizeof(T));
    // 64 characters are ample: a 64-bit integer takes at most 20, and the shortest form of a
    // double stays well below the limit. The error code therefore needs no check.
    char text[64];
    return static_cast<int32_t>(std::to_chars(text, text + sizeof(text), number).ptr - text);
}

// The length of an allowed value's text form (its ToString): integers in
// decimal, floating point in its shortest form, "True" or "False"; -1 for a
// value of another type.
int32_t TextFormLength(ambrel::Object* value)
{
    // ParameterSize skips null before calling, so Other here means a class outside the text and
    // scalar kinds, such as a nested dictionary or list.
    switch (KindOf(value))
    {
        case ValueKind::String:
            return static_cast<String*>(value)->length;
        case ValueKind::Boolean:
            return *static_cast<const bool*>(ambrel::Unbox(value)) ? 4 : 5;
        case ValueKind::Char:
            return 1;
        case ValueKind::SByte:
            return DigitsOf<int8_t>(value);
        case ValueKind::Byte:
            return DigitsOf<uint8_t>(value);
        case ValueKind::Int16:
            return DigitsOf<int16_t>(value);
        case ValueKind::UInt16:
            return DigitsOf<uint16_t>(value);
        case ValueKind::Int32:
            return DigitsOf<int32_t>(value);
        case ValueKind::UInt32:
            return DigitsOf<uint32_t>(value);
        case ValueKind::Int64:
            return DigitsOf<int64_t>(value);
        case ValueKind::UInt64:
            return DigitsOf<uint64_t>(value);
        case ValueKind::Single:
            return DigitsOf<float>(value);
        case ValueKind::Double:
            return DigitsOf<double>(value);
        case ValueKind::Other:
            break;
    }
    return -1;
}

// The parameters' keys and value texts together; -1 for a value of another type.
int32_t ParameterSize(Dictionary* parameters)
{
    int32_t size = 0;
    for (int32_t i = 0; i < ambrel::DictionaryCount(parameters); ++i)
    {
        auto* key = static_cast<String*>(ambrel::DictionaryKeyAt(parameters, i));
        ambrel::Object* value = ambrel::DictionaryValueAt(parameters, i);
        size += key != nullptr ? key->length : 0;
        // A null value is allowed: its key counts and its value adds nothing.
        if (value == nullptr)
            continue;
        const int32_t length = TextFormLength(value);
        if (length < 0)
            return -1;
        size += length;
    }
    return size;
}
} // namespace

// Brings the session up in a fixed order: client, stored values, user id, configuration, then the
// session itself. In m_State 0 is not started or stopped, 1 running and 2 paused. The caller
// learns whether the client was kept by comparing m_Client with the one it passed in.
AnalyticsResult AnalyticsSession::Start(String* projectId, ICloudServiceClient* client, String* configUrl,
                                        String* eventUrl)
{
    if (IsEmpty(projectId))
        return AnalyticsResult::InvalidArgument;
    // A second start while running succeeds without touching m_Client, so StartWithProjectId sees
    // that its new client was not kept and disposes of that client's service.
    if (m_State == 1)
        return AnalyticsResult::Ok;
    m_Client = client;
    m_ProjectId = projectId;
    // Comes before the value store is made, because the store is built from a file through this
    // same client.
    ICloudServiceClient::Initialize::Call(m_Client, projectId);
    m_Values = ambrel::New<JsonValueStore, &JsonValueStore::CtorFromFile>(client, Key(Texts::kStateFile));
    m_UserId = m_Values->GetString(Key(Texts::kUserKey), nullptr);
    // Without a stored id a new GUID is made and stored, so later starts find the same user. This
    // must happen before SessionInfo is built, which takes the id.
    if (IsEmpty(m_UserId))
    {
        m_UserId = ambrel::NewString(ambrel::GuidToString(ambrel::NewGuid()).c_str());
        m_Values->Set(Key(Texts::kUserKey), m_UserId, true);
    }
    String* platform = IPlatformFacts::GetPlatformName::Call(m_Facts);
    m_Config = ambrel::New<AnalyticsConfig>(platform, configUrl, eventUrl);
    m_SessionInfo = ambrel::New<SessionInfo>(projectId, m_UserId, platform);
    // The cached configuration is applied first, so that its values stand while the request is
    // under way. RequestConfig needs both m_Config and m_SessionInfo, for the address and the
    // headers.
    LoadCachedConfig();
    RequestConfig();
    // The limit belongs to m_Config, so the length can be checked only once that exists. On
    // failure m_State is not set to 1, and the setters and custom events go on answering
    // NotStarted.
    if (projectId->length > m_Config->m_MaxProjectIdLength)
        return AnalyticsResult::LimitExceeded;
    // Set even when analytics is disabled: the event calls then get past their state check and
    // answer Disabled, not NotStarted. It must also precede LevelLoaded, which does nothing in
    // state 0.
    m_State = 1;
    if (!IsEnabled())
        return AnalyticsResult::Ok;
    // Must be loaded before IsSessionExpired, which measures from it. The default 0 means no
    // earlier activity is known, and that starts a new session.
    m_LastActivityTime = m_Values->GetLong(Key(Texts::kLastActivityKey), 0);
    StartOrResumeSession(m_LastActivityTime == 0 || IsSessionExpired());
    LevelLoaded(IPlatformFacts::GetLoadedLevel::Call(m_Facts));
    return AnalyticsResult::Ok;
}

// The comparison is strict: with a timeout of 1800000 ms, a gap of exactly 1800000 still resumes
// the session and 1800001 starts a new one. Callers must ask before StartOrResumeSession moves
// m_LastActivityTime to the present.
bool AnalyticsSession::IsSessionExpired()
{
    return m_Config->m_SessionTimeoutMs < NowMilliseconds() - m_LastActivityTime;
}

// A new session zeroes the counters, takes the next session id and sends a start event; a resumed
// one reads both back from the stored values. Either way the id must be set before
// StartEventHandler, which hands the session info over as JSON, and events are sent only after
// that.
void AnalyticsSession::StartOrResumeSession(bool newSession)
{
    ICloudServiceClient::ResetNetworkRetryIndex::Call(m_Client);
    if (newSession)
    {
        // Zeroed and stored together, so a later resumption cannot load the play time of the
        // session before.
        m_TotalPlaySeconds = m_FirstActivityCounter = m_SecondActivityCounter = 0;
        StoreCounters();
        m_SessionInfo->m_SessionId = IPlatformFacts::NextSessionId::Call(m_Facts);
        m_Values->Set(Key(Texts::kSessionKey), BoxInt64(m_SessionInfo->m_SessionId), true);
        StartEventHandler();
        SendEvent(NewEvent(Texts::kSessionStartEvent, 1));
    }
    else
    {
        LoadCounters();
        m_SessionInfo->m_SessionId = m_Values->GetLong(Key(Texts::kSessionKey), 0);
        // 0 stands for no stored id. The resumed session then gets a fresh one and keeps its
        // counters, without a start event.
        if (m_SessionInfo->m_SessionId == 0)
        {
            m_SessionInfo->m_SessionId = IPlatformFacts::NextSessionId::Call(m_Facts);
            m_Values->Set(Key(Texts::kSessionKey), BoxInt64(m_SessionInfo->m_SessionId), true);
        }
        StartEventHandler();
    }
    SendDeviceInfoIfChanged();
    // Activity counts from now on: the next expiry check and, while m_LastAppRunningTime is 0, the
    // next play time are measured from this moment.
    m_LastActivityTime = NowMilliseconds();
    Dictionary* entries = NewValueDictionary();
    ambrel::DictionarySet(entries, Key(Texts::kLastActivityKey), BoxInt64(m_LastActivityTime));
    ambrel::DictionarySet(entries, Key(Texts::kSessionKey), BoxInt64(m_SessionInfo->m_SessionId));
    m_Values->SetAll(entries, true);
}

// Compares five facts about the app and device with those stored at the last report, and sends a
// device event only if at least one differs. The event carries the full set of facts plus the list
// of changed keys; the new facts are then stored as the base of the next comparison.
void AnalyticsSession::SendDeviceInfoIfChanged()
{
    using VeltoEngine::Application;
    using VeltoEngine::SystemInfo;
    String* appVersion = IPlatformFacts::GetAppVersion::Call(m_Facts);
    // An empty version is treated as unknown: as null it never counts as changed, and it is
    // neither sent nor stored, so a version stored earlier remains.
    if (IsEmpty(appVersion))
        appVersion = nullptr;
    String* processor = IPlatformFacts::GetProcessorType::Call(m_Facts);
    String* clientVersion = m_SessionInfo->m_ClientVersion;
    const bool sandboxed = IPlatformFacts::IsSandboxed::Call(m_Facts);
    const bool debugDevice = IPlatformFacts::IsEditor::Call(m_Facts) || VeltoEngine::Debug::get_isDebugBuild();
    // Compares contents through UTF-8, since two managed strings with the same text can be
    // different objects. A missing current text is no change, while a current text with nothing
    // stored is one.
    auto textChanged = [&](const char* key, String* current)
    {
        String* stored = m_Values->GetString(Key(key), nullptr);
        return current != nullptr &&
               (stored == nullptr || ambrel::StringToUTF8(stored) != ambrel::StringToUTF8(current));
    };
    // A flag never stored reads as false. On a first start only a flag that is true is therefore
    // listed as changed.
    auto flagChanged = [&](const char* key, bool current) { return m_Values->GetBool(Key(key), false) != current; };
    // In the order of the changed-keys list.
    const std::pair<const char*, bool> tracked[] = {
        {Texts::kAppVersionKey, textChanged(Texts::kAppVersionKey, appVersion)},
        {Texts::kProcessorKey, textChanged(Texts::kProcessorKey, processor)},
        {Texts::kClientVersionKey, textChanged(Texts::kClientVersionKey, clientVersion)},
        {Texts::kSandboxKey, flagChanged(Texts::kSandboxKey, sandboxed)},
        {Texts::kDebugDeviceKey, flagChanged(Texts::kDebugDeviceKey, debugDevice)},
    };
    ambrel::List* changed = ambrel::NewList(ambrel::ClassOf<String>());
    for (const auto& [key, isChanged] : tracked)
        if (isChanged)
            ambrel::ListAdd(changed, Key(key));
    // Nothing changed means no event and no write to the store, which is the usual case on a
    // resumption.
    if (changed->size == 0)
        return;
    AnalyticsEvent* event = NewEvent(Texts::kDeviceInfoEvent, 2);
    event->Add(Texts::kPlatformKey, m_SessionInfo->m_Platform);
    event->Add(Texts::kDeviceIdKey, IPlatformFacts::GetDeviceUniqueIdentifier::Call(m_Facts));
    // The memory size goes out as text, not as a JSON number.
    event->Add(Texts::kMemoryKey, Key(std::to_string(IPlatformFacts::GetSystemMemorySize::Call(m_Facts)).c_str()));
    event->Add(Texts::kEngineVersionKey, IPlatformFacts::GetEngineVersion::Call(m_Facts));
    if (String* bundle = IPlatformFacts::GetBundleIdentifier::Call(m_Facts); !IsEmpty(bundle))
        event->Add(Texts::kBundleKey, bundle);
    if (String* mode = IPlatformFacts::GetInstallMode::Call(m_Facts))
        event->Add(Texts::kInstallModeKey, mode);
    if (sandboxed)
        event->Add(Texts::kSandboxKey, BoxBool(true));
    event->Add(Texts::kDebugDeviceKey, BoxBool(debugDevice));
    if (String* model = IPlatformFacts::GetDeviceModel::Call(m_Facts); !IsEmpty(model))
        event->Add(Texts::kModelKey, model);
    event->Add(Texts::kProcessorKey, processor);
    // Read before the current identifier is stored below, so this holds the value from before this
    // call.
    String* storedAdsId = m_Values->GetString(Key(Texts::kAdsIdKey), nullptr);
    if (String* adsId = VeltoAnalyticsManager::get_veltoAdsId(); !IsEmpty(adsId))
    {
        m_Values->Set(Key(Texts::kAdsIdKey), adsId, true);
        m_Values->Set(Key(Texts::kAdsTrackingKey), BoxBool(VeltoAnalyticsManager::get_veltoAdsTrackingEnabled()), true);
    }
    if (!IsEmpty(storedAdsId))
    {
        event->Add(Texts::kAdsIdKey, storedAdsId);
        event->Add(Texts::kAdsTrackingKey, BoxBool(m_Values->GetBool(Key(Texts::kAdsTrackingKey), true)));
    }
    event->Add(Texts::kOperatingSystemKey, IPlatformFacts::GetOperatingSystem::Call(m_Facts));
    if (appVersion != nullptr)
        event->Add(Texts::kAppVersionKey, appVersion);
    // Holds the same five keys that are compared above. A key tracked there but left out here
    // would look changed at every start and send the event each time.
    Dictionary* facts = NewValueDictionary();
    ambrel::DictionarySet(facts, Key(Texts::kClientVersionKey), clientVersion);
    ambrel::DictionarySet(facts, Key(Texts::kProcessorKey), processor);
    ambrel::DictionarySet(facts, Key(Texts::kSandboxKey), BoxBool(sandboxed));
    ambrel::DictionarySet(facts, Key(Texts::kDebugDeviceKey), BoxBool(debugDevice));
    if (appVersion != nullptr)
        ambrel::DictionarySet(facts, Key(Texts::kAppVersionKey), appVersion);
    m_Values->SetAll(facts, true);
    event->Add(Texts::kChangedKey, changed);
    SendEvent(event);
}

// The session info is serialised at the moment of the call, so m_SessionId must already be final.
// The two group limits come from the configuration in force now; one applied later does not reach
// this call.
void AnalyticsSession::StartEventHandler()
{
    ICloudServiceClient::StartEventHandler::Call(m_Client, m_SessionInfo->ToJson(), m_Config->m_MaxEventsPerGroup,
                                                 m_Config->m_MaxSecondsPerGroup);
}

// Acts only on a running session, so a repeated pause counts no play time twice. The event handler
// is paused even while analytics is disabled; only the play time is skipped then.
void AnalyticsSession::Pause()
{
    if (m_State != 1)
        return;
    m_State = 2;
    if (IsEnabled())
        UpdatePlayTime();
    ICloudServiceClient::PauseEventHandler::Call(m_Client, true);
}

// Closes the open stretch of play time and stores the moment of activity, from which a later
// Resume or Start judges expiry.
void AnalyticsSession::UpdatePlayTime()
{
    const int64_t now = NowMilliseconds();
    // The last app-running event marks where counting stopped, if there was one since the start or
    // resumption; otherwise counting begins at the last activity. Using the activity time alone
    // would count seconds again that LevelLoaded has already reported.
    const int64_t reference = m_LastAppRunningTime > 0 ? m_LastAppRunningTime : m_LastActivityTime;
    // Whole seconds only: from 10000 to 12700 ms gives 2. Below one second no event is sent.
    const int64_t seconds = (now - reference) / 1000;
    if (seconds > 0)
        SendAppRunning(seconds);
    m_LastActivityTime = now;
    m_Values->Set(Key(Texts::kLastActivityKey), BoxInt64(m_LastActivityTime), true);
    StoreCounters();
}

// Only a paused session resumes. Depending on how long the pause lasted, the old session continues
// or a new one begins.
void AnalyticsSession::Resume()
{
    if (m_State != 2 || !IsEnabled())
        return;
    // Clears the mark left before the pause. With it gone, play time is measured from
    // m_LastActivityTime, which StartOrResumeSession sets to now, so the time spent paused is not
    // counted.
    m_LastAppRunningTime = 0;
    m_State = 1;
    StartOrResumeSession(IsSessionExpired());
}

// A running session is paused first, so its last play time is sent and stored before the handler
// and dispatcher stop. A paused one has done that already. Stopping twice does nothing.
void AnalyticsSession::Stop()
{
    if (m_State == 0)
        return;
    if (m_State == 1)
        Pause();
    m_State = 0;
    ICloudServiceClient::StopEventHandler::Call(m_Client);
    ICloudServiceClient::StopEventDispatcher::Call(m_Client);
}

// Reports the play time up to the level change, then a custom event with the level's index, name
// and the level count. This event goes straight to SendEvent, so it is not counted by
// CheckRateLimit and does not use up the game's hourly allowance.
void AnalyticsSession::LevelLoaded(int32_t levelIndex)
{
    if (m_State == 0 || !IsEnabled())
        return;
    if (m_LastActivityTime > 0)
    {
        // The same reference as in UpdatePlayTime: the last app-running event if there is one,
        // else the last activity.
        const int64_t reference = m_LastAppRunningTime < 1 ? m_LastActivityTime : m_LastAppRunningTime;
        const int64_t seconds = (NowMilliseconds() - reference) / 1000;
        if (seconds > 0)
            SendAppRunning(seconds);
    }
    Dictionary* parameters = NewValueDictionary();
    ambrel::DictionarySet(parameters, Key(Texts::kLevelIndexKey), BoxInt32(levelIndex));
    ambrel::DictionarySet(parameters, Key(Texts::kLevelCountKey),
                          BoxInt32(IPlatformFacts::GetLevelCount::Call(m_Facts)));
    ambrel::DictionarySet(parameters, Key(Texts::kLevelNameKey), IPlatformFacts::GetLoadedLevelName::Call(m_Facts));
    AnalyticsEvent* event = NewEvent(Texts::kCustomEvent, 0);
    event->Add(Texts::kCustomNameKey, Key(Texts::kLevelLoadedEvent));
    event->Add(Texts::kParametersKey, parameters);
    SendEvent(event);
}

// Adds the seconds to the total and sends the total, not the increment: with 120 counted so far,
// 30 more sends 150. The two activity counters go along only when above zero.
void AnalyticsSession::SendAppRunning(int64_t seconds)
{
    m_TotalPlaySeconds += seconds;
    // The total is stored before the event is queued, so a resumed session continues from a total
    // at least as high as the one last sent.
    StoreCounters();
    AnalyticsEvent* event = NewEvent(Texts::kAppRunningEvent, 0);
    if (m_FirstActivityCounter > 0)
        event->Add(Texts::kFirstCounterKey, BoxInt64(m_FirstActivityCounter));
    if (m_SecondActivityCounter > 0)
        event->Add(Texts::kSecondCounterKey, BoxInt64(m_SecondActivityCounter));
    event->Add(Texts::kTotalSecondsKey, BoxInt64(m_TotalPlaySeconds));
    SendEvent(event);
    // Moves the reference to now, so the seconds just reported are not counted again by the next
    // level change or pause.
    m_LastAppRunningTime = NowMilliseconds();
}

// Written as one set under the keys that LoadCounters reads; the two methods must keep the same
// keys.
void AnalyticsSession::StoreCounters()
{
    Dictionary* entries = NewValueDictionary();
    ambrel::DictionarySet(entries, Key(Texts::kTotalSecondsKey), BoxInt64(m_TotalPlaySeconds));
    ambrel::DictionarySet(entries, Key(Texts::kFirstCounterKey), BoxInt64(m_FirstActivityCounter));
    ambrel::DictionarySet(entries, Key(Texts::kSecondCounterKey), BoxInt64(m_SecondActivityCounter));
    m_Values->SetAll(entries, true);
}

void AnalyticsSession::LoadCounters()
{
    m_TotalPlaySeconds = m_Values->GetLong(Key(Texts::kTotalSecondsKey), 0);
    m_FirstActivityCounter = m_Values->GetLong(Key(Texts::kFirstCounterKey), 0);
    m_SecondActivityCounter = m_Values->GetLong(Key(Texts::kSecondCounterKey), 0);
}

// The text lives in a buffer shared by all record writes and is valid only until the next one, so
// it is queued at once. A record that cannot be written gives empty text and is dropped without an
// error.
void AnalyticsSession::SendEvent(AnalyticsEvent* event)
{
    // The same text as the record's ToJson, handed over as UTF-8.
    const std::string_view text =
        WriteRecordText(Texts::kEventNameKey, event->m_Type, Texts::kTimeKey, event->m_Time, event->m_Values);
    if (!text.empty())
        QueueText(m_Client, text, static_cast<CloudEventFlags>(event->m_Flags));
}

// Allows a number of events per window of one hour, with the window's start and count kept in the
// stored values. The window is not sliding: it opens with an event and is replaced by the first
// event after it has run out. A true answer has already counted the event, so call this once per
// event, after all other checks.
bool AnalyticsSession::CheckRateLimit(int32_t maximumPerHour)
{
    const int64_t now = NowMilliseconds();
    // With no stored window the default is exactly one hour ago, an age of 3600000, which passes
    // the test below and opens the first window.
    const int64_t windowStart = m_Values->GetLong(FixedText(Texts::kWindowStartKey), now - 3600000);
    // A window opened at 1000000 still holds at 4599999, an age of 3599999; at 4600000 a new one
    // opens. The event that opens it is counted as its first.
    if (now - windowStart > 3599999)
    {
        m_Values->Set(FixedText(Texts::kWindowStartKey), BoxInt64(now), false);
        m_Values->Set(FixedText(Texts::kWindowCountKey), BoxInt64(1), false);
        return true;
    }
    const int64_t count = m_Values->GetLong(FixedText(Texts::kWindowCountKey), 0);
    // With a maximum of 100, a count of 99 passes and becomes 100, and the next event is refused
    // until the window ends.
    if (count >= maximumPerHour)
        return false;
    // In place: a new box every event would let a collection start inside
    // the caller's call.
    m_Values->SetLongInPlace(FixedText(Texts::kWindowCountKey), count + 1);
    return true;
}

// The checks run from cheap to costly, and the rate limit comes last because it counts the event:
// one refused for its name, size or parameters uses up none of the allowance.
AnalyticsResult AnalyticsSession::CustomEvent(String* name, Dictionary* parameters)
{
    if (m_State != 1)
        return AnalyticsResult::NotStarted;
    if (IsEmpty(name))
        return AnalyticsResult::InvalidArgument;
    if (name->length > m_Config->m_MaxEventNameLength)
        return AnalyticsResult::LimitExceeded;
    if (!IsEnabled())
        return AnalyticsResult::Disabled;
    if (parameters != nullptr)
    {
        if (ambrel::DictionaryCount(parameters) > m_Config->m_MaxParameterCount)
            return AnalyticsResult::TooManyParameters;
        const int32_t size = ParameterSize(parameters);
        if (size < 0)
            return AnalyticsResult::InvalidArgument;
        if (size > m_Config->m_MaxParameterSize)
            return AnalyticsResult::LimitExceeded;
    }
    if (!CheckRateLimit(m_Config->m_MaxCustomEventsPerHour))
        return AnalyticsResult::RateLimited;
    // The custom event's record written from its two members directly: the
    // most frequent record needs no dictionary of its own.
    const RecordMember members[] = {{Texts::kCustomNameKey, name}, {Texts::kParametersKey, parameters}};
    // With no parameters the count is 1, so the second member is left out of the record entirely
    // and not written as null.
    const std::string_view text = WriteRecordText(Texts::kEventNameKey, FixedText(Texts::kCustomEvent), Texts::kTimeKey,
                                                  NowMilliseconds(), members, parameters != nullptr ? 2 : 1);
    if (!text.empty())
        QueueText(m_Client, text, CloudEventFlags::None);
    return AnalyticsResult::Ok;
}

// Called by the engine through the delegate that GetSession makes, which finds this method by its
// name and its two parameters; changing either breaks that lookup. An identifier equal to the
// stored one sends nothing, even if the tracking flag differs.
AnalyticsResult AnalyticsSession::OnAdvertisingIdentifier(String* identifier, bool trackingEnabled)
{
    if (m_State != 1)
        return AnalyticsResult::NotStarted;
    if (IsEmpty(identifier))
        return AnalyticsResult::InvalidArgument;
    if (!IsEnabled())
        return AnalyticsResult::Disabled;
    String* stored = m_Values->GetString(Key(Texts::kAdsIdKey), ambrel::NewString(""));
    if (ambrel::StringToUTF8(stored) == ambrel::StringToUTF8(identifier))
        return AnalyticsResult::Ok;
    m_Values->Set(Key(Texts::kAdsIdKey), identifier, true);
    m_Values->Set(Key(Texts::kAdsTrackingKey), BoxBool(trackingEnabled), true);
    ambrel::List* changed = ambrel::NewList(ambrel::ClassOf<String>());
    ambrel::ListAdd(changed, Key(Texts::kAdsIdKey));
    AnalyticsEvent* event = NewEvent(Texts::kDeviceInfoEvent, 2);
    event->Add(Texts::kAdsIdKey, identifier);
    event->Add(Texts::kAdsTrackingKey, BoxBool(trackingEnabled));
    event->Add(Texts::kChangedKey, changed);
    SendEvent(event);
    return AnalyticsResult::Ok;
}

// Sends a user event only when the id differs from the stored one, so a game may call this at
// every start. The new id is stored before the event is sent.
AnalyticsResult AnalyticsSession::SetUserId(String* userId)
{
    if (m_State != 1)
        return AnalyticsResult::NotStarted;
    if (IsEmpty(userId))
        return AnalyticsResult::InvalidArgument;
    if (userId->length > m_Config->m_MaxUserIdLength)
        return AnalyticsResult::LimitExceeded;
    if (!IsEnabled())
        return AnalyticsResult::Disabled;
    String* stored = m_Values->GetString(Key(Texts::kUserIdKey), ambrel::NewString(""));
    if (ambrel::StringToUTF8(stored) == ambrel::StringToUTF8(userId))
        return AnalyticsResult::Ok;
    m_Values->Set(Key(Texts::kUserIdKey), userId, true);
    AnalyticsEvent* event = NewEvent(Texts::kUserInfoEvent, 2);
    event->Add(Texts::kUserIdKey, userId);
    SendEvent(event);
    return AnalyticsResult::Ok;
}

AnalyticsResult AnalyticsSession::SetUserGender(int32_t gender)
{
    if (m_State != 1)
        return AnalyticsResult::NotStarted;
    if (!IsEnabled())
        return AnalyticsResult::Disabled;
    // 0 and 1 select their own texts and every other number the third, so no value can index
    // outside the table.
    String* text = Key(Texts::kGenderTexts[gender == 0 ? 0 : gender == 1 ? 1 : 2]);
    String* stored = m_Values->GetString(Key(Texts::kGenderKey), nullptr);
    if (stored != nullptr && ambrel::StringToUTF8(stored) == ambrel::StringToUTF8(text))
        return AnalyticsResult::Ok;
    m_Values->Set(Key(Texts::kGenderKey), text, true);
    AnalyticsEvent* event = NewEvent(Texts::kUserInfoEvent, 2);
    event->Add(Texts::kGenderKey, text);
    SendEvent(event);
    return AnalyticsResult::Ok;
}

AnalyticsResult AnalyticsSession::SetUserBirthYear(int32_t year)
{
    if (m_State != 1)
        return AnalyticsResult::NotStarted;
    if (!IsEnabled())
        return AnalyticsResult::Disabled;
    // Stored as 32 bits and read back from the file as 64: either is the year.
    if (m_Values->GetWhole(Key(Texts::kBirthYearKey), -1) == year)
        return AnalyticsResult::Ok;
    m_Values->Set(Key(Texts::kBirthYearKey), BoxInt32(year), true);
    AnalyticsEvent* event = NewEvent(Texts::kUserInfoEvent, 2);
    event->Add(Texts::kBirthYearKey, BoxInt32(year));
    SendEvent(event);
    return AnalyticsResult::Ok;
}

// Sends one purchase under a running number. Unlike the user setters it compares nothing with
// earlier calls, so two identical calls give two events with different transaction ids.
AnalyticsResult AnalyticsSession::Transaction(String* productId, double amount, String* currency, String* receipt,
                                              String* signature)
{
    if (m_State != 1)
        return AnalyticsResult::NotStarted;
    if (IsEmpty(productId) || IsEmpty(currency))
        return AnalyticsResult::InvalidArgument;
    if (productId->length > m_Config->m_MaxProductIdLength || currency->length > m_Config->m_MaxCurrencyLength)
        return AnalyticsResult::LimitExceeded;
    if (!IsEnabled())
        return AnalyticsResult::Disabled;
    // The first transaction gets 1, as a missing number reads as 0. The new number is stored
    // before the event is built, so the next transaction, in this run or a later one, goes on from
    // it.
    const int64_t transactionId = m_Values->GetLong(Key(Texts::kTransactionIdKey), 0) + 1;
    m_Values->Set(Key(Texts::kTransactionIdKey), BoxInt64(transactionId), true);
    AnalyticsEvent* event = NewEvent(Texts::kTransactionEvent, 1);
    // The receipt object appears if either part is given and holds only the parts that are not
    // null; with neither, the key is absent.
    if (receipt != nullptr || signature != nullptr)
    {
        Dictionary* details = NewValueDictionary();
        if (receipt != nullptr)
            ambrel::DictionarySet(details, Key(Texts::kReceiptDataKey), receipt);
        if (signature != nullptr)
            ambrel::DictionarySet(details, Key(Texts::kReceiptSignatureKey), signature);
        event->Add(Texts::kReceiptKey, details);
    }
    event->Add(Texts::kProductKey, productId);
    event->Add(Texts::kAmountKey, BoxDouble(amount));
    event->Add(Texts::kCurrencyKey, currency);
    event->Add(Texts::kTransactionIdKey, BoxInt64(transactionId));
    SendEvent(event);
    return AnalyticsResult::Ok;
}

// Before a first successful pass through Start there is no client, and the answer is an empty
// string, not null.
String* AnalyticsSession::GetServiceFolderName()
{
    return m_Client != nullptr ? ICloudServiceClient::GetServiceFolderName::Call(m_Client) : ambrel::NewString("");
}

// Applies the configuration file kept by the client, at start and again after a changed download.
// With no file text the configuration stays as it is.
void AnalyticsSession::LoadCachedConfig()
{
    String* text = ICloudServiceClient::RestoreFile::Call(m_Client, Key(Texts::kConfigFile));
    if (IsEmpty(text))
        return;
    ambrel::Object* value = nullptr;
    if (!TryReadJson(text, &value))
    {
        // Kept, it would be refused at every start; without its tag the next
        // download brings the whole configuration again.
        VeltoEngine::Debug::LogWarning(
            ambrel::NewString("Analytics: the cached configuration could not be read and was discarded."));
        ICloudServiceClient::SaveFile::Call(m_Client, Key(Texts::kConfigFile), ambrel::NewString(""));
        m_Values->Set(Key(Texts::kConfigTagKey), ambrel::NewString(""), true);
        return;
    }
    // JSON null, a list or a plain value is readable but no object; an empty dictionary then
    // stands in, so the cast is made only on a real dictionary.
    Dictionary* values = value != nullptr && value->klass->name == "Dictionary`2" ? static_cast<Dictionary*>(value)
                                                                                  : NewValueDictionary();
    m_Config->Apply(ambrel::New<JsonValueStore, &JsonValueStore::CtorFromDictionary>(values));
}

// Asks the server for the configuration, with this session as the receiver of the answer. The
// dispatcher starts in OnConfigDownloaded, or at once when there is no address to ask.
void AnalyticsSession::RequestConfig()
{
    // Without a configuration endpoint the cached configuration stands.
    if (IsEmpty(m_Config->m_ConfigUrl))
    {
        if (IsEnabled())
            StartDispatcher();
        return;
    }
    Dictionary* headers = ambrel::NewDictionary(ambrel::ClassOf<String>(), ambrel::ClassOf<String>());
    ambrel::DictionarySet(headers, Key(Texts::kPlatformKey), m_SessionInfo->m_Platform);
    ambrel::DictionarySet(headers, Key(Texts::kClientVersionKey), m_SessionInfo->m_ClientVersion);
    ambrel::DictionarySet(headers, Key(Texts::kUserKey), m_UserId);
    // Sends back the tag stored with the last download, by which the server can tell that the
    // cached copy is current. LoadCachedConfig empties the tag when it discards the file, and then
    // no tag is sent.
    if (String* tag = m_Values->GetString(Key(Texts::kConfigTagKey), nullptr); !IsEmpty(tag))
        ambrel::DictionarySet(headers, Key(Texts::kTagRequestHeader), tag);
    // The configuration address must not end in a slash, as one is added: the result is
    // address/projectId/config.json.
    const std::string url =
        ambrel::StringToUTF8(m_Config->m_ConfigUrl) + "/" + ambrel::StringToUTF8(m_ProjectId) + "/config.json";
    ICloudServiceClient::SaveFileFromServer::Call(m_Client, Key(Texts::kConfigFile), ambrel::NewString(url.c_str()),
                                                  headers, this);
}

// The tag is stored before LoadCachedConfig runs, because that call clears the tag if the new file
// is unreadable. In the other order the tag of a discarded file would be put back. The dispatcher
// starts whether or not the file was modified.
void AnalyticsSession::OnConfigDownloaded(String*, String* entityTag, bool modified, int32_t)
{
    if (!IsEmpty(entityTag))
        m_Values->Set(Key(Texts::kConfigTagKey), entityTag, true);
    if (!IsEnabled())
        return;
    if (modified)
        LoadCachedConfig();
    StartDispatcher();
}

// Builds the dispatcher's settings from the configuration as it stands now, which is why it waits
// for the download. Without an event address no dispatcher is started.
void AnalyticsSession::StartDispatcher()
{
    if (IsEmpty(m_Config->m_EventUrl))
        return; // archive only
    m_DispatcherConfig = static_cast<CloudServiceConfig*>(ambrel::NewObject(ManagedClassOf<CloudServiceConfig>()));
    m_DispatcherConfig->m_MaxNumberOfEventInGroup = m_Config->m_MaxEventsPerRequest;
    m_DispatcherConfig->m_SessionHeaderName = Key(Texts::kHeaderKey);
    m_DispatcherConfig->m_EventsHeaderName = Key(Texts::kEventsKey);
    m_DispatcherConfig->m_EventsEndPoint = m_Config->m_EventUrl;
    m_DispatcherConfig->m_NetworkFailureRetryTimeoutInSec = m_Config->m_RetryTimeouts;
    ICloudServiceClient::StartEventDispatcher::Call(
        m_Client, m_DispatcherConfig, ambrel::NewDictionary(ambrel::ClassOf<String>(), ambrel::ClassOf<String>()));
}

// ---- the static entry ------------------------------------------------------------------------------
IAnalyticsSession* AnalyticsClient::s_Session = nullptr;

namespace
{
// Goes through Object, the common base, to reach the interface type. SupportedSession makes the
// way back after checking the class.
template <typename T> IAnalyticsSession* AsSession(T* session)
{
    return static_cast<IAnalyticsSession*>(static_cast<ambrel::Object*>(session));
}
} // namespace

// Refuses four single numbers and the range 24 to 27, both ends included. 28 passes here, though
// StartOnLoad skips it.
bool AnalyticsClient::IsPlatformSupported(int32_t platform)
{
    return platform != 3 && platform != 5 && platform != 9 && platform != 10 && (platform < 24 || platform > 27);
}

IAnalyticsSession* AnalyticsClient::GetSession()
{
    if (s_Session != nullptr)
        return s_Session;
    if (!IsPlatformSupported(static_cast<int32_t>(VeltoEngine::Application::get_platform())))
    {
        s_Session = AsSession(ambrel::New<UnsupportedAnalyticsSession>());
        return s_Session;
    }
    AnalyticsSession* session = ambrel::New<AnalyticsSession>();
    // The facts must be in place before Start, which asks them for the platform name.
    session->m_Facts = static_cast<IPlatformFacts*>(static_cast<ambrel::Object*>(ambrel::New<PlatformFacts>()));
    s_Session = AsSession(session);
    // The engine hands the advertising identifier to the session.
    static const ambrel::Method* const handler =
        ambrel::DeclaredMethod(ambrel::ClassOf<AnalyticsSession>(), "OnAdvertisingIdentifier", 2);
    ambrel::Delegate* callback = ambrel::NewDelegate(
        ambrel::FindClassInAnyImage("VeltoEngine.Analytics", "AdvertisingIdentifierHandler"), session, handler);
    // Combined with the handlers already there and not assigned over them, so other listeners keep
    // their calls.
    VeltoEngine::Application::s_ApplicationCallback =
        ambrel::CombineDelegates(VeltoEngine::Application::s_ApplicationCallback, callback);
    AnalyticsActivityComponent::Create(session);
    return s_Session;
}

// Null both before a session exists and when it is the unsupported one. The class is compared
// exactly, which is what makes the cast valid.
AnalyticsSession* AnalyticsClient::SupportedSession()
{
    return s_Session != nullptr && s_Session->klass == ambrel::ClassOf<AnalyticsSession>()
               ? reinterpret_cast<AnalyticsSession*>(static_cast<ambrel::Object*>(s_Session))
               : nullptr;
}

void AnalyticsClient::StartOnLoad()
{
    if (VeltoEngine::Application::get_isWebPlayer() ||
        static_cast<int32_t>(VeltoEngine::Application::get_platform()) == 28)
        return;
    StartWithProjectId(VeltoEngine::Application::get_cloudProjectId());
}

// Makes a cloud client and starts the session with it. Test mode supplies its own addresses and
// skips the check for a human player; otherwise the two addresses stay null and a disabled manager
// or automated run ends here with Disabled, before a client is made.
AnalyticsResult AnalyticsClient::StartWithProjectId(String* projectId)
{
    using VeltoEngine::Analytics::VeltoAnalyticsManager;
    // Before the cloud client: on a platform left out nothing is made.
    if (s_Session == nullptr && !IsPlatformSupported(static_cast<int32_t>(VeltoEngine::Application::get_platform())))
        GetSession();
    // The unsupported session gives its own answer to Start and needs no client.
    if (s_Session != nullptr && SupportedSession() == nullptr)
        return IAnalyticsSession::Start::Call(s_Session, projectId, nullptr, nullptr, nullptr);
    const bool human = VeltoAnalyticsManager::get_enabled() && VeltoEngine::Application::get_isHumanControllingUs();
    String* configUrl = nullptr;
    String* eventUrl = nullptr;
    if (VeltoAnalyticsManager::get_testMode())
    {
        configUrl = VeltoAnalyticsManager::get_testConfigUrl();
        eventUrl = VeltoAnalyticsManager::get_testEventUrl();
    }
    else if (!human)
        return AnalyticsResult::Disabled;
    CloudServiceClient* client = ambrel::New<CloudServiceClient>();
    auto* held = static_cast<ICloudServiceClient*>(static_cast<ambrel::Object*>(client));
    IAnalyticsSession* session = GetSession();
    const AnalyticsResult result = IAnalyticsSession::Start::Call(session, projectId, held, configUrl, eventUrl);
    // A client the session did not keep lets go of its engine service now,
    // not whenever the collector finds it.
    const AnalyticsSession* supported = SupportedSession();
    // The session keeps no new client when it is already running or the project id is empty.
    if ((supported == nullptr || supported->m_Client != held) && client->m_Service != nullptr)
        client->m_Service->Dispose();
    // The engine API's custom events reach the session from now on.
    static const ambrel::Method* const sender = ambrel::DeclaredMethod(
        ambrel::FindClassInAnyImage("VeltoEngine.Analytics", "AnalyticsClient"), "SendCustomEvent", 2);
    // The delegate has no target because the method is static. It is set whatever Start returned;
    // the session itself refuses events it cannot take.
    VeltoEngine::Analytics::Analytics::s_Sender = static_cast<VeltoEngine::Analytics::CustomEventSender*>(
        ambrel::NewDelegate(ambrel::ClassOf<VeltoEngine::Analytics::CustomEventSender>(), nullptr, sender));
    return result;
}

String* AnalyticsClient::GetServiceFolderName()
{
    return s_Session != nullptr ? IAnalyticsSession::GetServiceFolderName::Call(s_Session)
                                : ambrel::NewString(UnsupportedAnalyticsSession::kServiceFolderName);
}

// This and the setters below go through the interface, so the unsupported session can answer in
// its own way. NotStarted here means that no session has been made yet.
AnalyticsResult AnalyticsClient::CustomEvent(String* customEventName, Dictionary* eventData)
{
    return s_Session != nullptr ? IAnalyticsSession::CustomEvent::Call(s_Session, customEventName, eventData)
                                : AnalyticsResult::NotStarted;
}

AnalyticsResult AnalyticsClient::SetUserId(String* userId)
{
    return s_Session != nullptr ? IAnalyticsSession::SetUserId::Call(s_Session, userId) : AnalyticsResult::NotStarted;
}

AnalyticsResult AnalyticsClient::SetUserGender(int32_t gender)
{
    return s_Session != nullptr ? IAnalyticsSession::SetUserGender::Call(s_Session, gender)
                                : AnalyticsResult::NotStarted;
}

AnalyticsResult AnalyticsClient::SetUserBirthYear(int32_t year)
{
    return s_Session != nullptr ? IAnalyticsSession::SetUserBirthYear::Call(s_Session, year)
                                : AnalyticsResult::NotStarted;
}

AnalyticsResult AnalyticsClient::Transaction(String* productId, double amount, String* currency, String* receipt,
                                             String* signature)
{
    return s_Session != nullptr
               ? IAnalyticsSession::Transaction::Call(s_Session, productId, amount, currency, receipt, signature)
               : AnalyticsResult::NotStarted;
}

// A session without a lifecycle (the unsupported one) is left alone.
void AnalyticsClient::OnApplicationPause(bool paused)
{
    AnalyticsSession* session = SupportedSession();
    if (session == nullptr)
        return;
    if (paused)
        session->Pause();
    else
        session->Resume();
}

// Stop pauses a running session first, so the last play time is still sent and stored on quitting.
void AnalyticsClient::OnApplicationQuit()
{
    if (AnalyticsSession* session = SupportedSession())
        session->Stop();
}

void AnalyticsClient::OnLevelWasLoaded(int32_t level)
{
    if (AnalyticsSession* session = SupportedSession())
        session->LevelLoaded(level);
}
} // namespace VeltoEngine::Analytics
