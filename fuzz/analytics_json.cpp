// The analytics client's JSON as a server or a damaged file gives it: byte 0
// picks the reader, the rest is the text. 0: a remote configuration applied
// to the defaults; 1: the state file read into the value store and every
// state value asked for by its type; 2: any text read and, when readable,
// written again, which must read back. A refused or unreadable text leaves
// the defaults; the only exception a value may raise is the overflow of a
// number too large for 32 bits; nothing crashes, however deep or long.
#include "Platform/ambrel/New.h"
#include "fuzz/ManagedFuzzSupport.h"
#include "managed/analytics/AnalyticsClient.h"
#include "managed/analytics/AnalyticsJson.h"

#include <cstdint>
#include <string>

namespace
{
using namespace VeltoEngine::Analytics;

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

ambrel::String* Key(const char* text)
{
    return ambrel::NewString(text);
}

// Runs the step; an overflow of a 32-bit value is the one exception allowed.
template <class F> void AllowingOverflow(F step)
{
    try
    {
        step();
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* ex = static_cast<ambrel::Exception*>(e.GetObject());
        Require(ex != nullptr && ex->klass->name == "OverflowException");
    }
}

void ApplyConfiguration(ambrel::String* text)
{
    AnalyticsConfig* config = ambrel::New<AnalyticsConfig>(Key("IPhonePlayer"), nullptr, nullptr);
    AllowingOverflow([&] { config->Parse(text); });
    Require(config->m_RetryTimeouts != nullptr && config->m_EventUrl != nullptr);
}

void ReadState(ambrel::String* text)
{
    JsonValueStore* store = ambrel::New<JsonValueStore, &JsonValueStore::CtorFromText>(text);
    Require(store->m_Values != nullptr);
    using Texts = AnalyticsTexts;
    for (const char* key :
         {Texts::kLastActivityKey, Texts::kSessionKey, Texts::kFirstCounterKey, Texts::kSecondCounterKey,
          Texts::kTotalSecondsKey, Texts::kWindowStartKey, Texts::kWindowCountKey})
        store->GetLong(Key(key), 0);
    store->GetString(Key(Texts::kUserKey), nullptr);
    store->GetString(Key(Texts::kConfigTagKey), nullptr);
    AllowingOverflow([&] { store->GetInt(Key("birth_year"), 0); });
    store->GetBool(Key("ads_tracking"), false);
    store->GetStringList(Key("platforms"), nullptr);
    AllowingOverflow([&] { store->GetIntArray(Key("list"), nullptr); });
    store->GetSection(Key("section"));
}

void RoundTrip(ambrel::String* text)
{
    ambrel::Object* value = nullptr;
    if (!TryReadJson(text, &value))
        return;
    ambrel::String* written = WriteJson(value);
    if (written == nullptr)
        return; // a value nested to the limit has no room for its scalars
    ambrel::Object* again = nullptr;
    Require(TryReadJson(written, &again));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!managedfuzz::StartManagedRuntime("velto-fuzz-analytics-json"))
        __builtin_trap();
    if (size < 1)
        return 0;
    ambrel::String* text = ambrel::NewString(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3)
    {
        case 0:
            ApplyConfiguration(text);
            break;
        case 1:
            ReadState(text);
            break;
        default:
            RoundTrip(text);
            break;
    }
    return 0;
}
