/*
 * Holds three services that work independently of each other. CounterStore passes load and save
 * requests on to its records, which map their fields to preference keys. MusicSwitcher hands its
 * clip to the live audio service at start. UrlPoster checks its address, starts a request and
 * leaves a coroutine to wait for the outcome, so Post returns before the result is known.
 */
#include "managed/game/services/SmallServices.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Downloads.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/services/GameAudio.h"

#include <cctype>
#include <cstring>
#include <string>

namespace Game
{
using namespace VeltoEngine;

namespace
{
ambrel::String* Key(ambrel::String* prefix, const char* suffix)
{
    return ambrel::Concat(prefix, suffix);
}
} // namespace

// ---- CounterStore ----------------------------------------------------------------------

void CounterRecord::Load()
{
    // A key that was never stored reads as 0. With the prefix "gold" the three keys are
    // "gold_second", "gold_first" and "gold_flag".
    secondValue = PlayerPrefs::GetInt(Key(keyPrefix, kSecondSuffix), 0);
    firstValue = PlayerPrefs::GetInt(Key(keyPrefix, kFirstSuffix), 0);
    // A stored number above 0 means true; Save writes 1 or 0.
    flag = PlayerPrefs::GetInt(Key(keyPrefix, kFlagSuffix), 0) > 0;
}

void CounterRecord::Save()
{
    PlayerPrefs::SetInt(Key(keyPrefix, kSecondSuffix), secondValue);
    PlayerPrefs::SetInt(Key(keyPrefix, kFirstSuffix), firstValue);
    PlayerPrefs::SetInt(Key(keyPrefix, kFlagSuffix), flag ? 1 : 0);
}

void CounterStore::Awake()
{
    // The reference is a field of each component, so the branch depends on what this one holds at
    // wake. If it names another live store, this game object goes; if it names this store, the
    // values in memory are written out and nothing is loaded.
    if (ambrel::IsAlive(store))
    {
        if (store != this)
            Destroy(get_gameObject());
        else
            SaveAll();
        return;
    }
    store = this;
    DontDestroyOnLoad(get_gameObject());
    LoadAll();
}

void CounterStore::LoadAll()
{
    // A missing array ends the loop at once, and empty slots are skipped.
    for (uint32_t i = 0; records != nullptr && i < records->length; ++i)
        if (CounterRecord* record = (*records)[i]; record != nullptr)
            record->Load();
}

void CounterStore::SaveAll()
{
    for (uint32_t i = 0; records != nullptr && i < records->length; ++i)
        if (CounterRecord* record = (*records)[i]; record != nullptr)
            record->Save();
}

// ---- MusicSwitcher ---------------------------------------------------------------------

void MusicSwitcher::Start()
{
    // A destroyed audio manager raises too: switching its music is managed work.
    if (!ambrel::IsAlive(GameAudio::Instance))
        RaiseNullReference();
    // Runs in Start, by which time the audio service must have set its Instance.
    GameAudio::Instance->PlayMusic(music, true);
}

// ---- UrlPoster -------------------------------------------------------------------------

bool UrlPoster::IsHttpsAddress(ambrel::String* address)
{
    if (address == nullptr)
        return false;
    std::string text = ambrel::StringToUTF8(address);
    constexpr const char* kScheme = "https://";
    // The scheme alone, 8 characters, is refused too: at least one character must follow it. This
    // check also keeps the index below within the text.
    if (text.size() <= std::strlen(kScheme))
        return false;
    for (size_t i = 0; i < std::strlen(kScheme); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kScheme[i])
            return false;
    return true;
}

bool UrlPoster::Post(ambrel::String* text)
{
    // An empty address means posting is switched off, so this returns without a log entry, unlike
    // the wrong scheme below.
    if (address == nullptr || address->length == 0)
        return false;
    if (!IsHttpsAddress(address))
    {
        Debug::LogError(ambrel::Concat(kNotHttpsText, address));
        return false;
    }
    // A null text is sent as an empty body.
    const std::string body = text != nullptr ? ambrel::StringToUTF8(text) : std::string();
    // Sized by UTF-8 bytes, not characters: a text of one "é" needs two.
    auto* bytes = static_cast<ambrel::ArrayOf<uint8_t>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Byte"), body.size()));
    for (size_t i = 0; i < body.size(); ++i)
        (*bytes)[i] = static_cast<uint8_t>(body[i]);
    auto* request = New<WWW, &WWW::CtorWithPostData>(address, bytes);
    StartCoroutine_Auto(WatchPost(request).ToEnumerator());
    // True means that the request was started; a failure shows up later, in the log written by
    // WatchPost.
    return true;
}

ambrel::Iterator UrlPoster::WatchPost(ambrel::Object* request)
{
    auto* www = static_cast<WWW*>(request);
    // Resumes when the request has finished; its error is read after that.
    co_yield www;
    if (ambrel::String* error = www->get_error(); error != nullptr && error->length > 0)
        Debug::LogWarning(ambrel::Concat(kFailedText, error));
    // Comes last, because the error text is read from the request.
    www->Dispose();
}
} // namespace Game

AMBREL_CLASSES(GameSmallServices)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<CounterRecord>(kGameAssembly, kGameNamespace, "CounterRecord")
        .Field("keyPrefix", &CounterRecord::keyPrefix)
        .Field("firstValue", &CounterRecord::firstValue)
        .Field("secondValue", &CounterRecord::secondValue)
        .Field("flag", &CounterRecord::flag)
        .Method<&CounterRecord::Ctor>(".ctor")
        .Method<&CounterRecord::Load>("Load")
        .Method<&CounterRecord::Save>("Save");
    DefineClass<CounterStore>(kGameAssembly, kGameNamespace, "CounterStore")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("store", &CounterStore::store)
        .Field("records", &CounterStore::records)
        .Method<&CounterStore::LoadAll>("LoadAll")
        .Method<&CounterStore::SaveAll>("SaveAll");
    DefineClass<MusicSwitcher>(kGameAssembly, kGameNamespace, "MusicSwitcher")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("music", &MusicSwitcher::music);
    DefineClass<UrlPoster>(kGameAssembly, kGameNamespace, "UrlPoster")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("address", &UrlPoster::address)
        .Method<&UrlPoster::Post>("Post")
        .Method<&UrlPoster::IsHttpsAddress>("IsHttpsAddress")
        .Method<&UrlPoster::WatchPost>("WatchPost", kMethodPrivate);
}
