// The language manager against text resources: its table format, what it
// loads on waking, language changes with their notification, and the defined
// results when the language list, a table or a key is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "managed/kits/localization/LanguageManager.h"
#include "tests/managed/kits/KitTestWorld.h"

namespace loctest
{
using ambrel::String;
using SmartLocalization::LanguageManager;
// Used both to register the listener class and to load its assembly into the world; the two have
// to agree.
constexpr const char* kAssembly = "Assembly - LocalizationTests.dll";

// Shared by the tests of this program, so the fixture clears it before each one.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Notes "<label>:<code>" for each notification; throws when asked to.
struct Listener : ambrel::Object
{
    String* label;
    bool throws;
    // Asks the manager for its code during the call, so the journal shows whether the change was
    // already in effect. The entry is written before the throw, so a listener that throws is
    // recorded too.
    void OnChange(LanguageManager* manager)
    {
        Journal().push_back(kittest::Utf8(label) + ":" + kittest::Utf8(manager->get_CurrentLanguageCode()));
        if (throws)
            ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "boom"));
    }
};
} // namespace loctest

AMBREL_MANAGED_NAME(loctest::Listener, "LocalizationTests", "Listener")

AMBREL_REGISTER(LocalizationTestClasses)
{
    ambrel::DefineClass<loctest::Listener>(loctest::kAssembly, "LocalizationTests", "Listener")
        .Method<&loctest::Listener::OnChange>("OnChange");
}

namespace
{
using namespace loctest;
using kittest::Str;
using kittest::Utf8;
using SmartLocalization::ChangeLanguageEventHandler;
using SmartLocalization::LocalizedCulture;
namespace VE = VeltoEngine;

// A null key is passed on as a managed null. Utf8 writes "<null>" for a null result, so a test
// that expects "" also shows that a real, empty string came back.
std::string Text(LanguageManager* m, const char* key)
{
    return Utf8(m->GetTextValue(key != nullptr ? Str(key) : nullptr));
}

// The delegate finds OnChange by its registered name. A test that wants to remove the handler
// later has to keep the returned pointer.
ChangeLanguageEventHandler* NewListener(const char* label, bool throws = false)
{
    auto* listener = VE::New<Listener>();
    listener->label = Str(label);
    listener->throws = throws;
    return SmartLocalization::NewChangeLanguageHandler(listener, "OnChange");
}

// The manager is held in a static that outlives the world, so TearDown removes it. Tests normally
// add the resources first and then call Wake, because the manager loads its list and table on
// waking.
class Localization : public ::testing::Test
{
protected:
    kittest::KitWorld world{{SmartLocalization::kLocalizationAssembly, kAssembly}};
    velto::test::ScopedLogCapture log;

    void SetUp() override { Journal().clear(); }
    // Some tests also call this by hand between two managers, and gtest then runs it once more at
    // the end, so it has to work with no instance left. DestroyImmediate matters here: a manager
    // that lived until the frame's end would make the next one a duplicate.
    void TearDown() override
    {
        if (LanguageManager::get_HasInstance())
            VE::EngineObject::DestroyImmediate(LanguageManager::s_Instance->get_gameObject());
        LanguageManager::s_Instance = nullptr;
    }

    void AddShippedLanguages()
    {
        world.AddTextResource("Localization/Languages", "en=English\nru=Russian\nes=Spanish\n");
        world.AddTextResource("Localization/en", "play=Play\ntitle=Throw it\n");
        // Russian has no "title", which lets a test tell a missing key from one left over from the
        // English table.
        world.AddTextResource("Localization/ru", "play=Играть\n");
        // Spanish is on offer, but its table is not shipped.
    }
    LanguageManager* Wake(const char* defaultLanguage = nullptr)
    {
        VE::GameObject* go = world.NewGameObject("Languages");
        // The object is inactive while the component is added, so the manager does not wake before
        // defaultLanguage is set. Activating it afterwards wakes it with the chosen default.
        go->SetActive(false);
        auto* m = go->AddComponent<LanguageManager>();
        m->defaultLanguage = defaultLanguage != nullptr ? Str(defaultLanguage) : nullptr;
        go->SetActive(true);
        return m;
    }
};

TEST(LanguageTable, LinesKeysAndEscapes)
{
    kittest::KitWorld world{{SmartLocalization::kLocalizationAssembly}};
    ambrel::Dictionary* table = ambrel::NewDictionary(VE::ManagedClassOf<String>(), VE::ManagedClassOf<String>());
    // The table mixes both line endings and ends without one. In the file's own text, two.lines
    // holds a backslash and an n, which become a line break; slash holds two backslashes and an n,
    // which become one backslash and the letter n, as the escapes are read from left to right.
    const int32_t skipped = SmartLocalization::ParseLanguageTable(Str("# a comment\r\n"
                                                                      "\r\n"
                                                                      "  greeting =  Hello there  \r\n"
                                                                      "no separator here\n"
                                                                      "equation=a=b\n"
                                                                      "two.lines=first\\nsecond\n"
                                                                      "slash=back\\\\n\n"
                                                                      "=empty key\n"
                                                                      "greeting=Hi\n"
                                                                      "last=no newline"),
                                                                  table);
    // Only the line without '=' counts as skipped; the comment, the blank line and the line with
    // an empty key do not.
    EXPECT_EQ(skipped, 1);
    struct Case
    {
        const char* key;
        const char* text;
    };
    // A line splits at its first '=', so equation keeps "a=b". The later greeting replaces the
    // earlier one, which also shows that the spaces around the first key were cut off.
    for (Case c : {Case{"greeting", "Hi"}, Case{"equation", "a=b"}, Case{"two.lines", "first\nsecond"},
                   Case{"slash", "back\\n"}, Case{"", "empty key"}, Case{"last", "no newline"}})
    {
        ambrel::Object* value = nullptr;
        ASSERT_TRUE(ambrel::DictionaryTryGetValue(table, Str(c.key), &value)) << c.key;
        EXPECT_EQ(Utf8(static_cast<String*>(value)), c.text) << c.key;
    }
    EXPECT_EQ(ambrel::DictionaryCount(table), 6) << "comments, blank lines and lines without '=' add nothing";
    // A null text counts as an empty one: nothing is read and nothing is skipped.
    EXPECT_EQ(SmartLocalization::ParseLanguageTable(nullptr, table), 0);
}

TEST_F(Localization, WakesInTheDefaultLanguageOrTheFirstOnOffer)
{
    AddShippedLanguages();
    LanguageManager* m = Wake("ru");
    EXPECT_EQ(LanguageManager::get_Instance(), m);
    EXPECT_EQ(Utf8(m->get_CurrentLanguageCode()), "ru");
    EXPECT_EQ(Text(m, "play"), "Играть");
    ASSERT_EQ(m->get_NumberOfSupportedLanguages(), 3);
    ambrel::List* cultures = m->GetSupportedLanguages();
    std::vector<std::string> names;
    // The cultures come in the order of the lines in the list, which is what makes "first on
    // offer" well defined.
    for (int32_t i = 0; i < cultures->size; ++i)
    {
        auto* c = static_cast<LocalizedCulture*>(ambrel::ListGet(cultures, i));
        names.push_back(Utf8(c->languageCode) + "=" + Utf8(c->displayName));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"en=English", "ru=Russian", "es=Spanish"}));
    // Removes the Russian manager by hand, since a second one woken beside it would be treated as
    // a duplicate.
    TearDown();

    for (const char* fallback : {"", "de", "es"}) // empty, not on offer, no table
    {
        LanguageManager* other = Wake(fallback);
        // Each default that cannot be used ends at English because it is the first line of the
        // list, not because of its code.
        EXPECT_EQ(Utf8(other->get_CurrentLanguageCode()), "en") << fallback;
        TearDown();
    }
}

TEST_F(Localization, MissingKeysGiveTheKey)
{
    AddShippedLanguages();
    LanguageManager* m = Wake("en");
    EXPECT_EQ(Text(m, "title"), "Throw it");
    EXPECT_TRUE(m->HasKey(Str("title")));
    EXPECT_EQ(Text(m, "menu.missing"), "menu.missing");
    EXPECT_FALSE(m->HasKey(Str("menu.missing")));
    // For a null key there is no key text to hand back, so the result is the empty string.
    EXPECT_EQ(Text(m, nullptr), "");
    EXPECT_FALSE(m->HasKey(nullptr));
    ASSERT_TRUE(m->ChangeLanguage(Str("ru")));
    // The English text is gone after the change: the new table replaces the old one, and nothing
    // falls back to it.
    EXPECT_EQ(Text(m, "title"), "title") << "a key only the other language has";
}

TEST_F(Localization, ChangeNotifiesEveryListenerInOrder)
{
    AddShippedLanguages();
    LanguageManager* m = Wake("en");
    EXPECT_TRUE(Journal().empty()) << "waking sends no notification";
    // Created first but added last, so the order seen below comes from adding and not from
    // creation.
    ChangeLanguageEventHandler* second = NewListener("second");
    m->add_OnChangeLanguage(NewListener("first", true));
    m->add_OnChangeLanguage(second);

    EXPECT_TRUE(m->ChangeLanguage(Str("ru")));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"first:ru", "second:ru"}))
        << "the table is loaded before the listeners run, and one that throws does not stop the rest";
    // The exception of the first listener is not lost: it ends up in the log once.
    EXPECT_EQ(log.Count("boom"), 1u);

    Journal().clear();
    m->remove_OnChangeLanguage(second);
    auto* english = static_cast<LocalizedCulture*>(ambrel::ListGet(m->GetSupportedLanguages(), 0));
    // This overload takes a culture from the supported list; index 0 is English, the first line.
    EXPECT_TRUE(m->ChangeLanguage(english));
    EXPECT_TRUE(m->ChangeLanguage(Str("en"))) << "the current language again reloads and notifies";
    // Two changes give two entries, and none from "second", which shows that the removal took
    // effect.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"first:en", "first:en"}));
    EXPECT_EQ(Text(m, "play"), "Play");
}

TEST_F(Localization, AFailedChangeKeepsTheLanguageAndSendsNothing)
{
    AddShippedLanguages();
    LanguageManager* m = Wake("ru");
    m->add_OnChangeLanguage(NewListener("listener"));
    struct Case
    {
        const char* code;
        const char* logged;
    };
    // Three ways to fail: on offer but without a table, not on offer, and null, which the message
    // shows as an empty code.
    for (Case c : {Case{"es", "no language data for \"es\""}, Case{"de", "\"de\" is not supported"},
                   Case{nullptr, "\"\" is not supported"}})
    {
        // Cleared for each case so that the count of 1 belongs to this change alone.
        log.Clear();
        EXPECT_FALSE(m->ChangeLanguage(c.code != nullptr ? Str(c.code) : nullptr)) << c.logged;
        EXPECT_EQ(log.Count(c.logged), 1u) << c.logged;
        EXPECT_EQ(Utf8(m->get_CurrentLanguageCode()), "ru");
        EXPECT_EQ(Text(m, "play"), "Играть");
    }
    // The cast is needed because a bare nullptr would fit both the text and the culture overload.
    EXPECT_FALSE(m->ChangeLanguage(static_cast<LocalizedCulture*>(nullptr)));
    EXPECT_TRUE(Journal().empty());
}

TEST_F(Localization, WithoutDataNothingIsSupportedAndNothingFails)
{
    // No resources were added, so the manager wakes with neither list nor table. The checks below
    // fix the results: counts of 0, null cultures and the key itself as text.
    LanguageManager* m = Wake("en");
    EXPECT_EQ(m->get_NumberOfSupportedLanguages(), 0);
    EXPECT_EQ(m->get_CurrentlyLoadedCulture(), nullptr);
    EXPECT_EQ(m->GetDeviceCultureIfSupported(), nullptr);
    EXPECT_EQ(ambrel::DictionaryCount(m->get_LanguageDatabase()), 0);
    EXPECT_EQ(Text(m, "play"), "play");
    EXPECT_FALSE(m->ChangeLanguage(Str("en")));

    // The list arrives later (the resources changed): a reload offers it.
    AddShippedLanguages();
    // The reload renews what is on offer; the table is then loaded by the ChangeLanguage that
    // follows.
    m->ReloadLanguageList();
    EXPECT_TRUE(m->ChangeLanguage(Str("en")));
    EXPECT_EQ(Text(m, "play"), "Play");
}

TEST_F(Localization, OneInstanceMadeOnDemandAndKeptOnce)
{
    AddShippedLanguages();
    EXPECT_FALSE(LanguageManager::get_HasInstance()) << "asking does not make one";
    // With no manager in the world, this call makes one, and without a default set it starts in
    // the first language on offer.
    LanguageManager* made = LanguageManager::get_Instance();
    ASSERT_NE(made, nullptr);
    // The manager made its own game object, so the world has to be told about it to destroy it at
    // the end.
    world.Track(made->get_gameObject());
    EXPECT_TRUE(LanguageManager::get_HasInstance());
    EXPECT_EQ(Utf8(made->get_CurrentLanguageCode()), "en");

    // A second manager does not take over: the instance and its language stay, although this one
    // asks for Russian.
    LanguageManager* duplicate = Wake("ru");
    world.Frame(); // the duplicate's game object goes at the end of the frame
    EXPECT_FALSE(VE::EngineObject::op_Implicit(duplicate));
    EXPECT_EQ(LanguageManager::get_Instance(), made);
    EXPECT_EQ(Utf8(made->get_CurrentLanguageCode()), "en");

    VE::EngineObject::DestroyImmediate(made->get_gameObject());
    EXPECT_FALSE(LanguageManager::get_HasInstance());
}

TEST(LanguageCodes, SystemLanguagesTheGameOffers)
{
    kittest::KitWorld world{{SmartLocalization::kLocalizationAssembly}};
    struct Case
    {
        int32_t value;
        const char* code;
    };
    // The last two values have no code and give null, which Utf8 shows as "<null>". The mapping
    // does not depend on a language list: no resources are added here, and codes still come back.
    for (Case c : {Case{10, "en"}, Case{30, "ru"}, Case{34, "es"}, Case{40, "zh-Hans"}, Case{41, "zh-Hant"},
                   Case{6, "<null>"}, Case{42, "<null>"}})
        EXPECT_EQ(Utf8(LanguageManager::CodeForSystemLanguage(c.value)), c.code) << c.value;
}
} // namespace
