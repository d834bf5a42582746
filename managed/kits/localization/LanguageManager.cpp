/*
 * Loads the game's translated texts and looks them up by key for the current language. Awake
 * claims the single instance, reads the list of supported languages and loads a first table;
 * ChangeLanguage later swaps in another table and tells the listeners. The language list and the
 * language tables share one text format of key=value lines, read by ParseLanguageTable. The list
 * has to be read before any language is loaded, since LoadLanguage accepts just the codes found in
 * it. A failed load leaves the current table and culture as they were.
 */
#include "managed/kits/localization/LanguageManager.h"

#include <string>
#include <string_view>

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Resources.h"

namespace SmartLocalization
{
using VeltoEngine::Debug;
using VeltoEngine::EngineObject;
using VeltoEngine::GameObject;

// The engine object can be destroyed while this pointer still holds its address, so get_Instance,
// get_HasInstance and Awake test it with IsAlive.
LanguageManager* LanguageManager::s_Instance = nullptr;

namespace
{
ambrel::Class* StringClass()
{
    return VeltoEngine::ManagedClassOf<String>();
}

ambrel::Dictionary* NewTable()
{
    return ambrel::NewDictionary(StringClass(), StringClass());
}

// Returns a view into the given text, which must outlive it. Text made up of nothing but white
// space gives an empty view. The carriage return in the set takes care of files with Windows line
// ends.
std::string_view Trim(std::string_view s)
{
    const char* spaces = " \t\r\n\v\f";
    const size_t first = s.find_first_not_of(spaces);
    if (first == std::string_view::npos)
        return {};
    const size_t last = s.find_last_not_of(spaces);
    return s.substr(first, last - first + 1);
}

// Turns backslash-n into a line break and a doubled backslash into a single one. Both characters
// are consumed together, so two backslashes followed by n give a backslash and the letter n, not a
// line break. Other pairs and a lone backslash at the end are copied unchanged.
std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
        {
            if (text[i + 1] == 'n')
            {
                out += '\n';
                ++i;
                continue;
            }
            if (text[i + 1] == '\\')
            {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Calls each listener on its own, so one that throws does not silence the rest.
void Notify(ChangeLanguageEventHandler* handlers, LanguageManager* manager)
{
    if (handlers == nullptr)
        return;
    ambrel::Delegate* single = handlers;
    ambrel::ArrayOf<ambrel::Delegate*>* list = handlers->invocationList;
    // A delegate without an invocation list stands for itself and counts as one listener.
    const int32_t count = list != nullptr ? static_cast<int32_t>(list->length) : 1;
    for (int32_t i = 0; i < count; ++i)
    {
        ambrel::Delegate* d = list != nullptr ? (*list)[i] : single;
        void* args[] = {manager};
        Object* exception = nullptr;
        ambrel::InvokeDelegate(d, args, &exception);
        if (exception != nullptr)
            Debug::LogException(static_cast<ambrel::Exception*>(exception), manager);
    }
}

String* LoadText(const std::string& path)
{
    ambrel::Ref<VeltoEngine::TextAsset> asset =
        VeltoEngine::Resources::Load<VeltoEngine::TextAsset>(ambrel::NewString(path.c_str()));
    // Null tells the callers that no asset was found: ReloadLanguageList then leaves its list
    // empty, and LoadLanguage reports an error and keeps the current language.
    if (!asset)
        return nullptr;
    return asset->get_text();
}

// Compares UTF-16 units exactly, so "en" and "EN" differ. Two nulls are equal; null and an empty
// string are not.
bool SameText(const String* a, const String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::u16string_view(a->Chars(), a->length) == std::u16string_view(b->Chars(), b->length);
}

void LogError(const std::string& message, EngineObject* context)
{
    Debug::LogError(ambrel::NewString(message.c_str()), context);
}
} // namespace

// Adds the entries to the given table without clearing it and returns how many lines lacked an
// '='. Blank lines and lines starting with '#' are not counted. A null text or table gives 0.
int32_t ParseLanguageTable(String* text, ambrel::Dictionary* into)
{
    if (text == nullptr || into == nullptr)
        return 0;
    const std::string utf8 = ambrel::StringToUTF8(text);
    std::string_view rest = utf8;
    int32_t skipped = 0;
    while (!rest.empty())
    {
        // The last line may lack a line break: find then yields npos, substr takes all that is
        // left, and rest becomes empty, which ends the loop.
        const size_t end = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        // The first '=' splits the line, so "a=b=c" gives the key "a" and the value "b=c". The key
        // is trimmed, but the value keeps its leading spaces: "title = Hi" yields " Hi". Trailing
        // spaces are already gone with the trimmed line.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
        {
            ++skipped;
            continue;
        }
        const std::string key(Trim(line.substr(0, equals)));
        const std::string value = Unescape(line.substr(equals + 1));
        ambrel::DictionarySet(into, ambrel::NewString(key.c_str(), key.size()),
                              ambrel::NewString(value.c_str(), value.size()));
    }
    return skipped;
}

ChangeLanguageEventHandler* NewChangeLanguageHandler(Object* target, const char* methodName)
{
    if (target == nullptr || methodName == nullptr)
        return nullptr;
    // Walks from the target's own class towards its parents and takes the first method with this
    // name and one parameter; the caller has to make sure that parameter fits a LanguageManager.
    for (const ambrel::Class* klass = target->klass; klass != nullptr; klass = klass->parent)
        for (const ambrel::Method* method : klass->methods)
            if (method->name == methodName && method->params.size() == 1)
                return static_cast<ChangeLanguageEventHandler*>(ambrel::NewDelegate(
                    VeltoEngine::ManagedClassOf<ChangeLanguageEventHandler>(), target, method));
    return nullptr;
}

LanguageManager* LanguageManager::get_Instance()
{
    if (ambrel::IsAlive(s_Instance))
        return s_Instance;
    auto* go = VeltoEngine::New<GameObject, &GameObject::CtorWithName>(ambrel::NewString("LanguageManager"));
    // Awake of the new component makes it the instance.
    auto* manager = go->AddComponent<LanguageManager>();
    // Covers the case that Awake has not claimed the slot by the time AddComponent returns.
    if (s_Instance != manager)
        s_Instance = manager;
    return s_Instance;
}

// Answers without creating a manager, which get_Instance would do.
bool LanguageManager::get_HasInstance()
{
    return ambrel::IsAlive(s_Instance);
}

void LanguageManager::Awake()
{
    // The first live manager wins. A second one removes its whole game object, including other
    // components on it, and returns before it reads any resource.
    if (ambrel::IsAlive(s_Instance) && s_Instance != this)
    {
        EngineObject::Destroy(get_gameObject());
        return;
    }
    s_Instance = this;
    EngineObject::DontDestroyOnLoad(get_gameObject());
    // An empty table makes lookups work even if no language can be loaded; GetTextValue then
    // returns the keys themselves.
    if (languageDatabase == nullptr)
        languageDatabase = NewTable();
    // Must precede the loading below, because both IsLanguageSupported and LoadLanguage search
    // this list.
    ReloadLanguageList();
    if (get_NumberOfSupportedLanguages() == 0)
        return;
    // The first table comes without a notification: nobody could listen yet.
    if (defaultLanguage != nullptr && defaultLanguage->length > 0 && IsLanguageSupported(defaultLanguage) &&
        LoadLanguage(defaultLanguage, false))
        return;
    // Without a usable default, the languages are tried in list order until one loads. Each
    // failure on the way logs its own error.
    for (int32_t i = 0; i < get_NumberOfSupportedLanguages(); ++i)
        if (LoadLanguage(static_cast<LocalizedCulture*>(ambrel::ListGet(supportedLanguages, i))->languageCode, false))
            return;
}

void LanguageManager::OnDestroy()
{
    // A duplicate destroyed by Awake also ends up here and must not clear the slot of the manager
    // that stays.
    if (s_Instance == this)
        s_Instance = nullptr;
}

void LanguageManager::ReloadLanguageList()
{
    // A fresh list replaces the old one even if the resource is missing, which leaves no language
    // supported. The loaded table and culture are not touched, so current texts remain available
    // after a reload.
    supportedLanguages = ambrel::NewList(VeltoEngine::ManagedClassOf<LocalizedCulture>());
    String* text = LoadText(kLanguageListResource);
    if (text == nullptr)
        return;
    ambrel::Dictionary* entries = NewTable();
    // The list is an ordinary table with the code as key and the display name as value, as in
    // "en=English". Lines without '=' are passed over here without a warning.
    ParseLanguageTable(text, entries);
    const int32_t count = ambrel::DictionaryCount(entries);
    for (int32_t i = 0; i < count; ++i)
    {
        auto* code = static_cast<String*>(ambrel::DictionaryKeyAt(entries, i));
        // A line such as "=English" parses to an empty code, which could not name a language
        // table.
        if (code->length == 0)
            continue;
        auto* name = static_cast<String*>(ambrel::DictionaryValueAt(entries, i));
        ambrel::ListAdd(supportedLanguages, ambrel::New<LocalizedCulture>(code, name));
    }
}

String* LanguageManager::get_CurrentLanguageCode()
{
    // Null until a first language has been loaded.
    return loadedCulture != nullptr ? loadedCulture->languageCode : nullptr;
}

ambrel::Dictionary* LanguageManager::get_LanguageDatabase()
{
    // Creates the table on demand, so callers get one even before Awake has run.
    if (languageDatabase == nullptr)
        languageDatabase = NewTable();
    return languageDatabase;
}

int32_t LanguageManager::get_NumberOfSupportedLanguages()
{
    return supportedLanguages != nullptr ? supportedLanguages->size : 0;
}

ambrel::List* LanguageManager::GetSupportedLanguages()
{
    // A copy, so callers can add or remove entries without changing what is supported. The culture
    // objects themselves are shared with the manager.
    ambrel::List* copy = ambrel::NewList(VeltoEngine::ManagedClassOf<LocalizedCulture>());
    for (int32_t i = 0; i < get_NumberOfSupportedLanguages(); ++i)
        ambrel::ListAdd(copy, ambrel::ListGet(supportedLanguages, i));
    return copy;
}

static LocalizedCulture* FindCulture(ambrel::List* cultures, String* languageCode)
{
    if (cultures == nullptr || languageCode == nullptr)
        return nullptr;
    for (int32_t i = 0; i < cultures->size; ++i)
    {
        auto* culture = static_cast<LocalizedCulture*>(ambrel::ListGet(cultures, i));
        if (SameText(culture->languageCode, languageCode))
            return culture;
    }
    return nullptr;
}

bool LanguageManager::IsLanguageSupported(String* languageCode)
{
    return FindCulture(supportedLanguages, languageCode) != nullptr;
}

// Null both when the system language has no code below and when its code is not in the language
// list.
LocalizedCulture* LanguageManager::GetDeviceCultureIfSupported()
{
    return FindCulture(supportedLanguages, CodeForSystemLanguage(VeltoEngine::Application::get_systemLanguage()));
}

// Maps the engine's system language number to a language code. The codes must be spelled exactly
// as in the language list, because FindCulture compares case as well. A number without a case
// gives null, which FindCulture takes as no match.
String* LanguageManager::CodeForSystemLanguage(int32_t systemLanguage)
{
    switch (systemLanguage)
    {
    case 10: return ambrel::NewString("en");
    case 30: return ambrel::NewString("ru");
    case 34: return ambrel::NewString("es");
    case 40: return ambrel::NewString("zh-Hans");
    case 41: return ambrel::NewString("zh-Hant");
    default: return nullptr;
    }
}

bool LanguageManager::ChangeLanguage(String* languageCode)
{
    return LoadLanguage(languageCode, true);
}

// Everything that can fail comes before the two assignments near the end, so a false result means
// that nothing has changed. Asking for the language already in use reads its table again and, with
// notify set, calls the listeners again.
bool LanguageManager::LoadLanguage(String* languageCode, bool notify)
{
    // Needed as UTF-8 for the resource path and the messages; a null code shows up in the error as
    // an empty name.
    const std::string code = languageCode != nullptr ? ambrel::StringToUTF8(languageCode) : std::string();
    LocalizedCulture* culture = FindCulture(supportedLanguages, languageCode);
    if (culture == nullptr)
    {
        LogError("LanguageManager: the language \"" + code + "\" is not supported; the current language stays", this);
        return false;
    }
    String* text = LoadText(kLanguageTablePrefix + code);
    if (text == nullptr)
    {
        LogError("LanguageManager: no language data for \"" + code + "\" at \"" + kLanguageTablePrefix + code +
                     "\"; the current language stays",
                 this);
        return false;
    }
    // Parsing into a new table keeps the previous language's texts out: a key missing from the new
    // language falls back to the key, not to the old translation.
    ambrel::Dictionary* table = NewTable();
    const int32_t skipped = ParseLanguageTable(text, table);
    if (skipped > 0)
        Debug::LogWarning(
            ambrel::Concat("LanguageManager: ", skipped, " line(s) without '=' skipped in \"", code, "\""), this);
    // Table and culture are both replaced before Notify, so a listener that calls GetTextValue or
    // get_CurrentLanguageCode already gets the new language.
    languageDatabase = table;
    loadedCulture = culture;
    if (notify)
        Notify(onChangeLanguage, this);
    return true;
}

bool LanguageManager::ChangeLanguage(LocalizedCulture* culture)
{
    // A null culture is passed on as a null code, which LoadLanguage reports as unsupported.
    return ChangeLanguage(culture != nullptr ? culture->languageCode : nullptr);
}

String* LanguageManager::GetTextValue(String* key)
{
    if (key == nullptr)
        return ambrel::NewString("");
    Object* value = nullptr;
    if (languageDatabase != nullptr && ambrel::DictionaryTryGetValue(languageDatabase, key, &value))
        return static_cast<String*>(value);
    // An unknown key is returned as its own text, so a missing translation shows up as the key
    // instead of a blank.
    return key;
}

// Tells a real entry from the fallback of GetTextValue, whose result alone does not show whether
// the key was found.
bool LanguageManager::HasKey(String* key)
{
    Object* value = nullptr;
    return key != nullptr && languageDatabase != nullptr &&
           ambrel::DictionaryTryGetValue(languageDatabase, key, &value);
}

void LanguageManager::add_OnChangeLanguage(ChangeLanguageEventHandler* value)
{
    onChangeLanguage = static_cast<ChangeLanguageEventHandler*>(ambrel::CombineDelegates(onChangeLanguage, value));
}

void LanguageManager::remove_OnChangeLanguage(ChangeLanguageEventHandler* value)
{
    onChangeLanguage = static_cast<ChangeLanguageEventHandler*>(ambrel::RemoveDelegate(onChangeLanguage, value));
}
} // namespace SmartLocalization

AMBREL_CLASSES(LocalizationKit)
{
    using namespace ambrel;
    using namespace SmartLocalization;
    const char* ns = kLocalizationNamespace;

    DefineClass<LocalizedCulture>(kLocalizationAssembly, ns, "LocalizedCulture")
        .Field("languageCode", &LocalizedCulture::languageCode)
        .Field("displayName", &LocalizedCulture::displayName)
        .Method<&LocalizedCulture::Ctor>(".ctor");

    DefineClass<ChangeLanguageEventHandler>(kLocalizationAssembly, ns, "ChangeLanguageEventHandler")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{ns, "LanguageManager"}}, &InvokeDelegateInvoker,
                   kMethodPublic | kMethodVirtual);

    using ChangeByCode = bool (LanguageManager::*)(String*);
    using ChangeByCulture = bool (LanguageManager::*)(LocalizedCulture*);
    // ChangeLanguage is registered twice under one name, and the two pointer types above pick the
    // overload for each. They stay distinguishable by their parameter, a String or a
    // LocalizedCulture.
    DefineClass<LanguageManager>(kLocalizationAssembly, ns, "LanguageManager")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("defaultLanguage", &LanguageManager::defaultLanguage)
        .Method<&LanguageManager::get_Instance>("get_Instance")
        .Method<&LanguageManager::get_HasInstance>("get_HasInstance")
        .Method<&LanguageManager::get_CurrentLanguageCode>("get_CurrentLanguageCode")
        .Method<&LanguageManager::get_CurrentlyLoadedCulture>("get_CurrentlyLoadedCulture")
        .Method<&LanguageManager::get_NumberOfSupportedLanguages>("get_NumberOfSupportedLanguages")
        .Method<&LanguageManager::IsLanguageSupported>("IsLanguageSupported")
        .Method<&LanguageManager::GetDeviceCultureIfSupported>("GetDeviceCultureIfSupported")
        .Method<static_cast<ChangeByCode>(&LanguageManager::ChangeLanguage)>("ChangeLanguage")
        .Method<static_cast<ChangeByCulture>(&LanguageManager::ChangeLanguage)>("ChangeLanguage")
        .Method<&LanguageManager::GetTextValue>("GetTextValue")
        .Method<&LanguageManager::HasKey>("HasKey")
        .Method<&LanguageManager::add_OnChangeLanguage>("add_OnChangeLanguage")
        .Method<&LanguageManager::remove_OnChangeLanguage>("remove_OnChangeLanguage")
        .Method<&LanguageManager::ReloadLanguageList>("ReloadLanguageList");
}
