#pragma once
// SmartLocalization.LanguageManager: the game's texts by key in the current
// language, the change to another language and the notification of it.
//
// Data (text assets among the built-in resources, UTF-8):
//   "Localization/Languages"  the languages on offer, one per line:
//                             "<code>=<display name>", e.g. "en=English".
//                             Their order is the order of
//                             GetSupportedLanguages().
//   "Localization/<code>"     the table of one language: "<key>=<text>" lines.
//                             The key ends at the first '='; it and the line
//                             are trimmed of white space at both ends ('\r'
//                             included); in the text "\n" stands for a line
//                             break and "\\" for a backslash. Empty lines and
//                             lines starting with '#' are skipped; a line
//                             without '=' is skipped with a warning; a later
//                             key replaces an earlier one.
//
// Defined results where data is missing (nothing here raises):
//   - no language list: no language is supported, nothing is loaded;
//   - GetTextValue of a key the loaded table lacks, or with no table loaded,
//     returns the key itself (an empty string for a null key);
//   - ChangeLanguage to a code that is not on offer, or whose table is
//     missing, logs an error, keeps the current language and its table, sends
//     no notification and returns false.
//
// The manager is a component; the first one to wake becomes Instance and
// survives scene loads (a later one destroys its game object). Instance makes
// one on a new game object when none exists; HasInstance asks without making
// one (for unsubscribing while the scene is torn down). The classes register
// in the block AMBREL_CLASSES(LocalizationKit). On waking it loads the
// language list and then `defaultLanguage`, or, when that is empty, not on
// offer or without a table, the first language on offer that loads; the first
// table comes without a notification. Every successful ChangeLanguage,
// to the current language too, reloads the table and then notifies the
// OnChangeLanguage listeners in the order they subscribed; an exception of one
// listener is logged and the others still run.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Behaviours.h"

#include <cstdint>

namespace SmartLocalization
{
using ambrel::Object;
using ambrel::String;

constexpr const char* kLocalizationAssembly = "Assembly - SmartLocalization.dll";
constexpr const char* kLocalizationNamespace = "SmartLocalization";

// Resource paths of the data above.
constexpr const char* kLanguageListResource = "Localization/Languages";
constexpr const char* kLanguageTablePrefix = "Localization/";

// One language on offer.
struct LocalizedCulture : Object
{
    String* languageCode;
    String* displayName;

    void Ctor(String* code, String* name)
    {
        languageCode = code;
        displayName = name;
    }
};

struct LanguageManager;

// void (LanguageManager manager): the listeners of OnChangeLanguage.
struct ChangeLanguageEventHandler : ambrel::Delegate
{
};

struct LanguageManager : VeltoEngine::MonoBehaviour
{
    // Serialized: the code loaded on waking (empty: the first one on offer).
    String* defaultLanguage;

    // Private state.
    ambrel::List* supportedLanguages;     // of LocalizedCulture, in list order
    LocalizedCulture* loadedCulture;      // null until a table was loaded
    ambrel::Dictionary* languageDatabase; // String key -> String text, file order
    ChangeLanguageEventHandler* onChangeLanguage;

    static LanguageManager* s_Instance;

    static LanguageManager* get_Instance();
    static bool get_HasInstance();

    void Awake();
    void OnDestroy();

    // The code of the loaded language, or null.
    String* get_CurrentLanguageCode();
    LocalizedCulture* get_CurrentlyLoadedCulture() { return loadedCulture; }
    // The loaded table (never null; empty when nothing is loaded).
    ambrel::Dictionary* get_LanguageDatabase();
    int32_t get_NumberOfSupportedLanguages();
    // A new list of the languages on offer.
    ambrel::List* GetSupportedLanguages();
    bool IsLanguageSupported(String* languageCode);
    // The language on offer for the device's system language, or null.
    LocalizedCulture* GetDeviceCultureIfSupported();

    bool ChangeLanguage(String* languageCode);
    bool ChangeLanguage(LocalizedCulture* culture);

    String* GetTextValue(String* key);
    bool HasKey(String* key);

    void add_OnChangeLanguage(ChangeLanguageEventHandler* value);
    void remove_OnChangeLanguage(ChangeLanguageEventHandler* value);

    // Reads the language list again (after the resources changed).
    void ReloadLanguageList();

    // The kit's code for a system-language value of Application.systemLanguage
    // (10 "en", 30 "ru", 34 "es", 40 "zh-Hans", 41 "zh-Hant"), or null.
    static String* CodeForSystemLanguage(int32_t systemLanguage);

private:
    bool LoadLanguage(String* languageCode, bool notify);
};

// A listener bound to target's method of that name taking the manager (looked
// up along the class's parents); null when there is no such method.
ChangeLanguageEventHandler* NewChangeLanguageHandler(Object* target, const char* methodName);

// Parses a table text as described above into `into` (String -> String).
// Returns the number of lines skipped for lacking a '='.
int32_t ParseLanguageTable(String* text, ambrel::Dictionary* into);

} // namespace SmartLocalization

AMBREL_MANAGED_NAME(SmartLocalization::LocalizedCulture, "SmartLocalization", "LocalizedCulture")
AMBREL_MANAGED_NAME(SmartLocalization::ChangeLanguageEventHandler, "SmartLocalization", "ChangeLanguageEventHandler")
AMBREL_MANAGED_NAME(SmartLocalization::LanguageManager, "SmartLocalization", "LanguageManager")
