// The client's JSON value store and its configuration with the remote
// configuration's sections.
#include "Platform/ambrel/New.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/analytics/AnalyticsJson.h"
#include "managed/engine-api/Application.h"

#include <cmath>
#include <cstring>

namespace VeltoEngine::Analytics
{
namespace
{
using Texts = AnalyticsTexts;

// A missing key, a null dictionary, a null key and a key stored with a null value all come back as
// nullptr, so the getters built on this answer each of them with their fallback.
ambrel::Object* Lookup(Dictionary* values, String* key)
{
    ambrel::Object* value = nullptr;
    if (values == nullptr || key == nullptr || !ambrel::DictionaryTryGetValue(values, key, &value))
        return nullptr;
    return value;
}

// Copies sizeof(T) bytes out of the box without looking at its class. Callers must first confirm
// the matching type with IsBoxed; reading an Int32 box as int64_t would run past its four-byte
// payload.
template <typename T> T UnboxAs(ambrel::Object* value)
{
    T out;
    std::memcpy(&out, ambrel::Unbox(value), sizeof(T));
    return out;
}

// The text form of a stored value (numbers as their decimal text).
std::string TextForm(ambrel::Object* value)
{
    if (value == nullptr)
        return std::string();
    String* json = WriteJson(value);
    // A value the JSON writer gives no text for is represented by a fixed marker, so callers can
    // compare texts without a null check.
    return json != nullptr ? ambrel::StringToUTF8(json) : std::string("<object>");
}

// The class has to match as well as the text: an Int32 5 and an Int64 5 both read "5", yet the
// typed getters treat them differently.
bool SameBoxedValue(ambrel::Object* a, ambrel::Object* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->klass == b->klass && TextForm(a) == TextForm(b);
}

String* Key(const char* text)
{
    return ambrel::NewString(text);
}

// Being noreturn matters to the callers, which go straight on to a narrowing cast after their
// range check.
[[noreturn]] void RaiseInt32Overflow()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "OverflowException",
                                       "Value was either too large or too small for an Int32."));
}
} // namespace

void JsonValueStore::CtorFromFile(ICloudServiceClient* client, String* fileName)
{
    // Both fields must be set before Restore, which reads them. This is the constructor that ties
    // a store to a file; the other two leave Save with nothing to write to.
    m_Client = client;
    m_FileName = fileName;
    if (!Restore())
        m_Values = NewValueDictionary();
}

void JsonValueStore::CtorFromText(String* text)
{
    // Parse can fail with m_Values still unset, or set to null by a JSON null, so a failure ends
    // in an empty dictionary either way.
    if (!Parse(text))
        m_Values = NewValueDictionary();
}

void JsonValueStore::CtorFromDictionary(Dictionary* values)
{
    // The dictionary is shared, not copied: changes made through this store show up for every
    // other holder of it.
    m_Values = values;
}

bool JsonValueStore::Restore()
{
    if (m_Client == nullptr || m_FileName == nullptr)
        return false;
    String* text = ICloudServiceClient::RestoreFile::Call(m_Client, m_FileName);
    if (Parse(text))
        return true;
    // The next save writes a whole new file over it.
    if (text != nullptr && text->length > 0)
        VeltoEngine::Debug::LogWarning(
            ambrel::NewString("Analytics: the stored state could not be read; the client starts afresh."));
    // A missing or empty file also ends here, but without the warning, since that is the normal
    // state on a first run.
    return false;
}

// Succeeds just for text whose root is a JSON object. On unreadable text or another kind of root
// m_Values keeps its former value; a JSON null clears it. Callers must therefore handle a false
// result before using m_Values.
bool JsonValueStore::Parse(String* text)
{
    ambrel::Object* result = nullptr;
    if (!TryReadJson(text, &result))
        return false;
    if (result == nullptr)
    {
        m_Values = nullptr;
        return false;
    }
    // The class is recognised by its metadata name, where `2 is the number of type parameters; the
    // type arguments themselves are not checked.
    if (result->klass->name != "Dictionary`2")
        return false;
    m_Values = static_cast<Dictionary*>(result);
    return true;
}

void JsonValueStore::Save()
{
    if (m_Client == nullptr || m_FileName == nullptr || m_Values == nullptr)
        return;
    // The whole dictionary is written each time, so entries set earlier with save == false reach
    // the file too. If no JSON text can be made, the existing file is left alone.
    if (String* text = WriteJson(m_Values))
        ICloudServiceClient::SaveFile::Call(m_Client, m_FileName, text);
}

// The save flag does two things: it asks for the file write, and it turns on the comparison that
// avoids a needless one. Without it the value is stored unconditionally and stays in memory until
// a later Save.
void JsonValueStore::Set(String* key, ambrel::Object* value, bool save)
{
    if (m_Values == nullptr)
        m_Values = NewValueDictionary();
    if (save)
    {
        // Only texts are compared here, not classes as in SetAll: setting an Int64 5 over a stored
        // Int32 5 counts as unchanged and the old box stays.
        ambrel::Object* stored = nullptr;
        if (ambrel::DictionaryTryGetValue(m_Values, key, &stored) && TextForm(stored) == TextForm(value))
            return;
    }
    ambrel::DictionarySet(m_Values, key, value);
    if (save)
        Save();
}

// Merges entries into the store with at most one file write for the whole batch; keys absent from
// entries are kept.
void JsonValueStore::SetAll(Dictionary* entries, bool save)
{
    if (entries == nullptr || ambrel::DictionaryCount(entries) == 0)
        return;
    if (m_Values == nullptr)
        m_Values = NewValueDictionary();
    bool changed = false;
    for (int32_t i = 0; i < ambrel::DictionaryCount(entries); ++i)
    {
        auto* key = static_cast<String*>(ambrel::DictionaryKeyAt(entries, i));
        ambrel::Object* value = ambrel::DictionaryValueAt(entries, i);
        ambrel::Object* stored = nullptr;
        // Comparison stops at the first difference, because by then a save is due anyway. With
        // {a:1, b:2} stored and {a:1, b:3, c:4} passed in, a is skipped, b sets changed, and c is
        // stored without being compared.
        if (!changed && ambrel::DictionaryTryGetValue(m_Values, key, &stored) && SameBoxedValue(stored, value))
            continue;
        changed = true;
        ambrel::DictionarySet(m_Values, key, value);
    }
    if (save && changed)
        Save();
}

// Updates a number without allocating a new box or touching the dictionary. Anyone else holding
// the same box sees the new value, and nothing is written to the file until a later Save.
void JsonValueStore::SetLongInPlace(String* key, int64_t value)
{
    ambrel::Object* stored = Lookup(m_Values, key);
    // The copy below writes eight bytes, so only an Int64 box may be overwritten. An entry of
    // another type, or none, is replaced by a fresh Int64 box.
    if (IsBoxed(stored, "Int64"))
    {
        std::memcpy(ambrel::Unbox(stored), &value, sizeof(value));
        return;
    }
    Set(key, BoxInt64(value), false);
}

// There is no conversion: a number 1 or a text "true" yields the fallback.
bool JsonValueStore::GetBool(String* key, bool fallback)
{
    ambrel::Object* value = Lookup(m_Values, key);
    return IsBoxed(value, "Boolean") ? UnboxAs<bool>(value) : fallback;
}

int64_t JsonValueStore::GetLong(String* key, int64_t fallback)
{
    ambrel::Object* value = Lookup(m_Values, key);
    return IsBoxed(value, "Int64") ? UnboxAs<int64_t>(value) : fallback;
}

// Accepts both integer widths, whereas GetLong alone would answer an Int32 box with the fallback.
int64_t JsonValueStore::GetWhole(String* key, int64_t fallback)
{
    ambrel::Object* value = Lookup(m_Values, key);
    return IsBoxed(value, "Int32") ? UnboxAs<int32_t>(value) : GetLong(key, fallback);
}

int32_t JsonValueStore::GetInt(String* key, int32_t fallback)
{
    ambrel::Object* value = Lookup(m_Values, key);
    if (IsBoxed(value, "Int32"))
        return UnboxAs<int32_t>(value);
    const int64_t wide = GetLong(key, fallback);
    // A value outside the range raises instead of wrapping: 3000000000 would otherwise become
    // -1294967296. The fallback is itself an int32_t, so it passes this test.
    if (wide < INT32_MIN || wide > INT32_MAX)
        RaiseInt32Overflow();
    return static_cast<int32_t>(wide);
}

String* JsonValueStore::GetString(String* key, String* fallback)
{
    ambrel::Object* value = Lookup(m_Values, key);
    return IsBoxed(value, "String") ? static_cast<String*>(value) : fallback;
}

// All or nothing: one item that is not a string, as in ["a", 5], gives the fallback. An empty
// stored list gives a new empty list, not the fallback. The result is a separate list, so changing
// it leaves the store as it was.
ambrel::List* JsonValueStore::GetStringList(String* key, ambrel::List* fallback)
{
    ambrel::Object* value = Lookup(m_Values, key);
    if (value == nullptr || value->klass->name != "List`1")
        return fallback;
    auto* list = static_cast<ambrel::List*>(value);
    ambrel::List* texts = ambrel::NewList(ambrel::FindClass(ambrel::GetCorlib(), "System", "String"));
    for (int32_t i = 0; i < list->size; ++i)
    {
        ambrel::Object* item = ambrel::ListGet(list, i);
        if (!IsBoxed(item, "String"))
            return fallback;
        ambrel::ListAdd(texts, item);
    }
    return texts;
}

// Two kinds of bad item end differently: a non-numeric one drops the partly filled array and
// returns the fallback, while a number outside the Int32 range raises.
ambrel::ArrayOf<int32_t>* JsonValueStore::GetIntArray(String* key, ambrel::ArrayOf<int32_t>* fallback)
{
    ambrel::Object* value = Lookup(m_Values, key);
    if (value == nullptr || value->klass->name != "List`1")
        return fallback;
    auto* list = static_cast<ambrel::List*>(value);
    auto* out = static_cast<ambrel::ArrayOf<int32_t>*>(ambrel::NewArray(
        ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), static_cast<uintptr_t>(list->size)));
    for (int32_t i = 0; i < list->size; ++i)
    {
        ambrel::Object* item = ambrel::ListGet(list, i);
        if (IsBoxed(item, "Int64"))
        {
            const int64_t whole = UnboxAs<int64_t>(item);
            if (whole < INT32_MIN || whole > INT32_MAX)
                RaiseInt32Overflow();
            (*out)[size_t(i)] = static_cast<int32_t>(whole);
        }
        else if (IsBoxed(item, "Int32"))
            (*out)[size_t(i)] = UnboxAs<int32_t>(item);
        else if (IsBoxed(item, "Double"))
        {
            // A number written with decimals converts as the class library's
            // conversion does: to the nearest integer, halves to even.
            const double number = UnboxAs<double>(item);
            // The test is made before rounding, so the upper limit lies half a step above the
            // largest Int32: 2147483647.4 rounds down and fits, 2147483647.5 would round to
            // 2147483648. Written as a negation, it also catches NaN, for which both comparisons
            // are false.
            if (!(number > -2147483648.5 && number < 2147483647.5))
                RaiseInt32Overflow();
            (*out)[size_t(i)] = static_cast<int32_t>(std::nearbyint(number));
        }
        else
            return fallback;
    }
    return out;
}

// The returned store is a new wrapper around the nested dictionary itself, so setting a value in
// it alters the parent's data. It has no file of its own; saving is up to the parent.
JsonValueStore* JsonValueStore::GetSection(String* key)
{
    ambrel::Object* value = Lookup(m_Values, key);
    if (value == nullptr || value->klass->name != "Dictionary`2")
        return nullptr;
    return ambrel::New<JsonValueStore, &JsonValueStore::CtorFromDictionary>(static_cast<Dictionary*>(value));
}

// ---- the configuration --------------------------------------------------------------------------
void AnalyticsConfig::Ctor(String* platformName, String* configUrl, String* eventUrl)
{
    // These defaults matter beyond start-up: Apply passes the current values as fallbacks, so each
    // one stays in force until the remote configuration names its key.
    m_Enabled = true;
    m_PlatformWhitelist = nullptr;
    // No endpoint is built in: without one the events stay archived.
    m_EventUrl = eventUrl != nullptr && eventUrl->length > 0 ? eventUrl : ambrel::NewString("");
    m_ConfigUrl = configUrl != nullptr && configUrl->length > 0 ? configUrl : ambrel::NewString("");
    m_SpareSetting = 1;
    m_MaxEventsPerRequest = 30;
    m_MaxSecondsPerGroup = 300;
    m_MaxEventsPerGroup = 300;
    // Kept in milliseconds (30 minutes), while the remote setting is in seconds and is converted
    // in Apply.
    m_SessionTimeoutMs = 1800000;
    static const int32_t kRetryTimeouts[6] = {5, 30, 60, 300, 900, 3600};
    m_RetryTimeouts = static_cast<ambrel::ArrayOf<int32_t>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), 6));
    for (size_t i = 0; i < 6; ++i)
        (*m_RetryTimeouts)[i] = kRetryTimeouts[i];
    m_MaxProjectIdLength = 100;
    m_MaxUserIdLength = 100;
    m_MaxCurrencyLength = 20;
    m_MaxProductIdLength = 100;
    m_MaxEventNameLength = 100;
    m_MaxCustomEventsPerHour = 100;
    m_MaxParameterCount = 10;
    m_MaxParameterSize = 500;
    m_PlatformName = platformName;
}

// False means only that there was no text. Unreadable text produces an empty store, in which Apply
// finds no section, so the result is true and the settings stay as they were.
bool AnalyticsConfig::Parse(String* text)
{
    if (text == nullptr || text->length == 0)
        return false;
    return Apply(ambrel::New<JsonValueStore, &JsonValueStore::CtorFromText>(text));
}

// Can be run repeatedly, each run layering over the last. An out-of-range integer raises partway
// through, leaving the settings read before it already changed.
bool AnalyticsConfig::Apply(JsonValueStore* store)
{
    JsonValueStore* section = store->GetSection(Key(Texts::kAnalyticsSection));
    if (section == nullptr)
        return true;
    m_Enabled = section->GetBool(Key(Texts::kEnabledKey), m_Enabled);
    m_EventUrl = section->GetString(Key(Texts::kEventUrlKey), m_EventUrl);
    // The fallback here is null rather than the current list, so a section without a list lifts an
    // earlier restriction.
    m_PlatformWhitelist = section->GetStringList(Key(Texts::kPlatformsKey), nullptr);
    // The list can only switch analytics off, never on, and a missing or empty list restricts
    // nothing. The outcome is written to m_Enabled itself, so after a mismatch it stays false
    // until a later section carries the enabled key.
    if (m_PlatformWhitelist != nullptr && m_Enabled && m_PlatformWhitelist->size > 0)
    {
        bool listed = false;
        // The match is exact, including case. The cast needs no check because GetStringList lets
        // only strings through.
        for (int32_t i = 0; i < m_PlatformWhitelist->size && !listed; ++i)
            listed = ambrel::StringToUTF8(static_cast<String*>(ambrel::ListGet(m_PlatformWhitelist, i))) ==
                     ambrel::StringToUTF8(m_PlatformName);
        m_Enabled = listed;
    }
    if (JsonValueStore* limits = section->GetSection(Key(Texts::kLimitsSection)))
    {
        m_MaxProjectIdLength = limits->GetInt(Key("project_id"), m_MaxProjectIdLength);
        m_MaxUserIdLength = limits->GetInt(Key("user_id"), m_MaxUserIdLength);
        m_MaxCurrencyLength = limits->GetInt(Key("currency"), m_MaxCurrencyLength);
        m_MaxProductIdLength = limits->GetInt(Key("product_id"), m_MaxProductIdLength);
        m_MaxEventNameLength = limits->GetInt(Key("event_name"), m_MaxEventNameLength);
    }
    if (JsonValueStore* dispatch = section->GetSection(Key(Texts::kDispatchSection)))
    {
        const int32_t timeout = dispatch->GetInt(Key(Texts::kSessionTimeoutKey), 0);
        // Zero stands for "not given", so an explicit 0 also keeps the current timeout. 1800
        // becomes 1800000; the product is computed unsigned because signed overflow would be
        // undefined.
        if (timeout != 0)
            m_SessionTimeoutMs = static_cast<int32_t>(static_cast<uint32_t>(timeout) * 1000u);
        // A valid list replaces the whole array, so its length need not stay at the default six.
        m_RetryTimeouts = dispatch->GetIntArray(Key(Texts::kRetryListKey), m_RetryTimeouts);
        if (JsonValueStore* handler = dispatch->GetSection(Key(Texts::kHandlerSection)))
        {
            m_MaxEventsPerGroup = handler->GetInt(Key("max_events_per_group"), m_MaxEventsPerGroup);
            m_MaxEventsPerRequest = handler->GetInt(Key("max_events_per_request"), m_MaxEventsPerRequest);
            m_SpareSetting = handler->GetInt(Key("spare"), m_SpareSetting);
            m_MaxSecondsPerGroup = handler->GetInt(Key("max_seconds_per_group"), m_MaxSecondsPerGroup);
        }
    }
    if (JsonValueStore* events = section->GetSection(Key(Texts::kEventsKey)))
        if (JsonValueStore* custom = events->GetSection(Key(Texts::kCustomEventsSection)))
        {
            m_MaxCustomEventsPerHour = custom->GetInt(Key("per_hour"), m_MaxCustomEventsPerHour);
            m_MaxParameterCount = custom->GetInt(Key("param_count"), m_MaxParameterCount);
            m_MaxParameterSize = custom->GetInt(Key("param_size"), m_MaxParameterSize);
        }
    return true;
}
} // namespace VeltoEngine::Analytics
