// Script components with configured fields, written into the first scene by
// the data builder and loaded through the player's start-up path: the managed
// instances carry the values (read before Awake), references resolve to the
// scene's objects of the field's class and nothing else, and a component
// written by an older shape of its class keeps what can be kept.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>
#include <string>

namespace fieldscene
{
using ambrel::ArrayOf;
using ambrel::String;

// The values run 0 to 2, and FillLoadout stores kGreen (2), so a field left at zero would read as
// kRed and fail the check.
enum class Team : int32_t
{
    kRed,
    kBlue,
    kGreen
};

// A plain managed object rather than a component. Its registration carries kTypeSerializable, and
// the test expects its contents back inside the Loadout that holds it, not as a reference to a
// scene object.
struct Stats : ambrel::Object
{
    int32_t level;
    String* title;
    ArrayOf<float>* weights;
};

struct Marker : VeltoEngine::MonoBehaviour
{
    int32_t number;
};

// Has the same layout as Marker, so only the managed class tells them apart. A Decoy let through
// into a Marker field would read as a believable Marker whose number is 6, which is why the test
// checks the pointers for null.
struct Decoy : VeltoEngine::MonoBehaviour
{
    int32_t number;
};

// Holds one field of each kind under test: number, string, arrays, list, nested object, enum and
// references. The registration below takes offsets from these members, so a field added here also
// needs a Field line there to be known to the runtime.
struct Loadout : VeltoEngine::MonoBehaviour
{
    int32_t count;
    String* title;
    ArrayOf<int32_t>* levels;
    ArrayOf<String*>* names;
    ambrel::List* scores;
    Stats* stats;
    Team team;
    Marker* marker;
    Marker* wrong;
    ArrayOf<Marker*>* markers;
    // Written by Awake alone, as a copy of count. It ends up as 42 only if the loader had filled
    // count before Awake ran.
    int32_t countAtAwake; // not serialized
    void Awake() { countAtAwake = count; }
};

// One class in two builds: the file holds the first, the game runs the second.
struct VersionedV1 : VeltoEngine::MonoBehaviour
{
    int32_t keep;
    // Its value reaches newName in VersionedV2 through the rename registered in the test; the
    // names have nothing else in common.
    int32_t oldName;
    // Has no counterpart in VersionedV2. The reader has to pass over its 33 and still find text
    // and small, which follow it.
    int32_t removed;
    String* text;
    ArrayOf<int16_t>* small;
};
// Member for member, the fields sit where those of VersionedV1 do. A reader that went by position
// would put the 33 of removed into added; matching by name leaves added at 0.
struct VersionedV2 : VeltoEngine::MonoBehaviour
{
    int32_t keep;
    int32_t newName;
    int32_t added;
    String* text;
    // Elements are 4 bytes here and 2 in VersionedV1, so the array has to be converted element by
    // element; a block copy would merge neighbours.
    ArrayOf<int32_t>* small;
};
} // namespace fieldscene

// The Field types have managed names that differ from their C++ names, so script entries and
// TestClass calls must say "FieldStats", not "Stats". The same strings appear again in the
// registration below and have to agree.
AMBREL_MANAGED_NAME(fieldscene::Team, "Tests", "FieldTeam")
AMBREL_MANAGED_NAME(fieldscene::Stats, "Tests", "FieldStats")
AMBREL_MANAGED_NAME(fieldscene::Marker, "Tests", "FieldMarker")
AMBREL_MANAGED_NAME(fieldscene::Decoy, "Tests", "FieldDecoy")
AMBREL_MANAGED_NAME(fieldscene::Loadout, "Tests", "FieldLoadout")
AMBREL_MANAGED_NAME(fieldscene::VersionedV1, "Tests", "VersionedV1")
AMBREL_MANAGED_NAME(fieldscene::VersionedV2, "Tests", "VersionedV2")

AMBREL_REGISTER(PlayerFieldSceneScripts)
{
    using namespace ambrel;
    using namespace fieldscene;
    // Must stay equal to kAssembly further down, which the script entries use to name their
    // assembly.
    const char* dll = "Assembly - Tests.dll";
    DefineEnum<int32_t>(dll, "Tests", "FieldTeam");
    DefineClass<Stats>(dll, "Tests", "FieldStats")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("level", &Stats::level)
        .Field("title", &Stats::title)
        .Field("weights", &Stats::weights);
    DefineClass<Marker>(dll, "Tests", "FieldMarker")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("number", &Marker::number);
    DefineClass<Decoy>(dll, "Tests", "FieldDecoy")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("number", &Decoy::number);
    // The member type ambrel::List* says nothing about its elements, so scores is declared through
    // FieldOfType with the open List`1 and an explicit offset. GiveListElement later replaces that
    // type with a closed one.
    DefineClass<Loadout>(dll, "Tests", "FieldLoadout")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("count", &Loadout::count)
        .Field("title", &Loadout::title)
        .Field("levels", &Loadout::levels)
        .Field("names", &Loadout::names)
        .FieldOfType("scores", TypeRef{"System.Collections.Generic", "List`1"}, detail::MemberOffset(&Loadout::scores))
        .Field("stats", &Loadout::stats)
        .Field("team", &Loadout::team)
        .Field("marker", &Loadout::marker)
        .Field("wrong", &Loadout::wrong)
        .Field("markers", &Loadout::markers)
        .Field("countAtAwake", &Loadout::countAtAwake, kFieldPrivate)
        .Method<&Loadout::Awake>("Awake");
    // Both shapes are registered side by side as separate managed classes, which lets one process
    // write with the first and read with the second.
    DefineClass<VersionedV1>(dll, "Tests", "VersionedV1")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("keep", &VersionedV1::keep)
        .Field("oldName", &VersionedV1::oldName)
        .Field("removed", &VersionedV1::removed)
        .Field("text", &VersionedV1::text)
        .Field("small", &VersionedV1::small);
    DefineClass<VersionedV2>(dll, "Tests", "VersionedV2")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("keep", &VersionedV2::keep)
        .Field("newName", &VersionedV2::newName)
        .Field("added", &VersionedV2::added)
        .Field("text", &VersionedV2::text)
        .Field("small", &VersionedV2::small);
}

namespace
{
using namespace fieldscene;
const char* const kAssembly = "Assembly - Tests.dll";

ScriptingClassPtr TestClass(const char* name)
{
    return reinterpret_cast<ScriptingClassPtr>(ambrel::FindClassInAnyImage("Tests", name));
}

ScriptingClassPtr Corlib(const char* name)
{
    return reinterpret_cast<ScriptingClassPtr>(ambrel::FindClass(ambrel::GetCorlib(), "System", name));
}

// An unchecked cast: the caller must already know the object's class. It works because the structs
// above describe the managed instances themselves, with registered offsets taken from their
// members.
template <class T> T* As(ScriptingObjectPtr o)
{
    return reinterpret_cast<T*>(o);
}

String* Text(const char* s)
{
    return As<String>(NewScriptingString(s));
}

// E must be the C++ match of the managed element class, as int16_t is for Int16. The storage is
// sized from the class but indexed by E, so a mismatch would step through it at the wrong stride.
template <class E> ArrayOf<E>* NewArray(ScriptingClassPtr element, int length)
{
    return reinterpret_cast<ArrayOf<E>*>(NewScriptingArray(element, ScriptingClassGetElementSize(element), length));
}

// Null gets a text of its own so that it can't pass for an empty string; the check that a null
// array element comes back as "" depends on that.
std::string Str(const String* s)
{
    return s ? ambrel::StringToUTF8(s) : std::string("<null>");
}

// Registrations name only the generic definition of List`1.
void GiveListElement(const char* className, const char* field, const char* elementName)
{
    // The registered field is changed in place, so this has to run before anything is written or
    // read through it. SetUp calls it between StartRuntime and StartPlayer.
    auto* f = reinterpret_cast<ambrel::Field*>(ScriptingClassGetFieldByName(TestClass(className), field));
    ambrel::Class* definition = ambrel::FindClass(ambrel::GetCorlib(), "System.Collections.Generic", "List`1");
    f->type = &ambrel::GetGenericInstance(definition, {ambrel::FindClass(ambrel::GetCorlib(), "System", elementName)})
                   ->byValue;
}

// Returns the first script found on an object of that name, or null if there is none. Scenes built
// here therefore need distinct object names with one script each.
MonoBehaviour* FindLoadedComponent(const char* gameObject)
{
    std::vector<Object*> found;
    FindAllObjectsDerivedFrom(kClassMonoBehaviour, found, true);
    for (Object* o : found)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(o);
        // The pointer test comes first because a behaviour may have no game object, and GetName
        // would then be called on null.
        if (behaviour->GetGameObjectPtr() && std::string(behaviour->GetGameObjectPtr()->GetName()) == gameObject)
            return behaviour;
    }
    return nullptr;
}

// Runs while the scene is being built, on the component of the "Loadout" entry. The results of
// find are dereferenced unchecked, so the script list must hold entries named "Marker" and
// "Decoy". They come after "Loadout" in that list, so their instances have to exist before this
// callback runs.
void FillLoadout(MonoBehaviour& component, const databuild::ScriptComponentLookup& find)
{
    Loadout& l = *As<Loadout>(component.GetInstance());
    l.count = 42;
    l.title = Text("Captain");
    l.levels = NewArray<int32_t>(Corlib("Int32"), 3);
    for (int i = 0; i < 3; ++i)
        (*l.levels)[i] = 10 * (i + 1);
    l.names = NewArray<String*>(Corlib("String"), 2);
    (*l.names)[0] = Text("alpha");
    (*l.names)[1] = nullptr;
    // The list class is taken from the field's own type, so it is the closed List of Int32 set by
    // GiveListElement and can't drift from what the field declares.
    ScriptingClassPtr listClass = ScriptingClassFromType(
        ScriptingFieldGetType(ScriptingClassGetFieldByName(TestClass("FieldLoadout"), "scores")));
    l.scores = As<ambrel::List>(NewScriptingObject(listClass));
    // The backing array has room for 4 while size says 3, as in a list with spare capacity. The
    // elements are 7, 6 and 5, and the loaded list must again report 3.
    l.scores->items = NewArray<int32_t>(Corlib("Int32"), 4);
    l.scores->size = 3;
    for (int i = 0; i < 3; ++i)
        reinterpret_cast<ArrayOf<int32_t>*>(l.scores->items)->operator[](i) = 7 - i;
    l.stats = As<Stats>(NewScriptingObject(TestClass("FieldStats")));
    l.stats->level = 9;
    l.stats->title = Text("veteran");
    // 0.25 and -1.5 have exact binary forms, so the test can compare with plain equality.
    l.stats->weights = NewArray<float>(Corlib("Single"), 2);
    (*l.stats->weights)[0] = 0.25f;
    (*l.stats->weights)[1] = -1.5f;
    l.team = Team::kGreen;
    l.marker = As<Marker>(find("Marker")->GetInstance());
    // A crafted file: a decoy stored in a marker field.
    l.wrong = reinterpret_cast<Marker*>(find("Decoy")->GetInstance());
    // One valid, one wrongly typed and one null reference, to show that each element is judged by
    // itself.
    l.markers = NewArray<Marker*>(TestClass("FieldMarker"), 3);
    (*l.markers)[0] = As<Marker>(find("Marker")->GetInstance());
    (*l.markers)[1] = reinterpret_cast<Marker*>(find("Decoy")->GetInstance());
    (*l.markers)[2] = nullptr;
}

class PlayerScriptFieldScene : public ::testing::Test
{
protected:
    // If StartRuntime fails fatally, the macro leaves SetUp at once, so GiveListElement never
    // looks up classes in a runtime that isn't there.
    void SetUp() override
    {
        // The builder starts on the metadata of a plain build.
        ASSERT_NO_FATAL_FAILURE(m_Player.StartRuntime());
        GiveListElement("FieldLoadout", "scores", "Int32");
    }

    // A fatal failure here ends only Load, not the test that called it. Tests must still assert
    // that a component was found before using it.
    void Load(const databuild::DataBuildOptions& options) { ASSERT_NO_FATAL_FAILURE(m_Player.StartPlayer(options)); }

    // GoogleTest calls this even when SetUp failed fatally, so Stop can meet a player that never
    // got as far as StartPlayer.
    void TearDown() override { m_Player.Stop(true); }

    // Must be declared before m_Player, which is constructed from it. Members are destroyed in
    // reverse order, so the console also outlives the player.
    loading_test::ConsoleCapture m_Console;
    built_player::BuiltDataPlayer m_Player{m_Console};
};

TEST_F(PlayerScriptFieldScene, ConfiguredFieldsAndReferencesArriveInTheLoadedInstances)
{
    databuild::DataBuildOptions options;
    options.scripts = {
        {"Loadout", kAssembly, "Tests", "FieldLoadout", &FillLoadout},
        {"Marker", kAssembly, "Tests", "FieldMarker",
         [](MonoBehaviour& c, const databuild::ScriptComponentLookup&) { As<Marker>(c.GetInstance())->number = 5; }},
        {"Decoy", kAssembly, "Tests", "FieldDecoy",
         [](MonoBehaviour& c, const databuild::ScriptComponentLookup&) { As<Decoy>(c.GetInstance())->number = 6; }},
    };
    Load(options);

    MonoBehaviour* loadout = FindLoadedComponent("Loadout");
    MonoBehaviour* marker = FindLoadedComponent("Marker");
    ASSERT_NE(loadout, nullptr) << m_Console.ConsoleText();
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(loadout->GetInstance(), nullptr) << m_Console.ConsoleText();
    ASSERT_EQ(loadout->GetScriptClass(), TestClass("FieldLoadout"));
    const Loadout& l = *As<Loadout>(loadout->GetInstance());
    EXPECT_EQ(l.count, 42) << m_Console.ConsoleText();
    EXPECT_EQ(l.countAtAwake, 42) << "the fields are read before Awake";
    EXPECT_EQ(Str(l.title), "Captain");
    ASSERT_NE(l.levels, nullptr);
    ASSERT_EQ(l.levels->length, 3u);
    EXPECT_EQ((*l.levels)[0], 10);
    EXPECT_EQ((*l.levels)[2], 30);
    ASSERT_NE(l.names, nullptr);
    ASSERT_EQ(l.names->length, 2u);
    EXPECT_EQ(Str((*l.names)[0]), "alpha");
    EXPECT_EQ(Str((*l.names)[1]), "") << "a null string element is read as empty";
    ASSERT_NE(l.scores, nullptr);
    // Counts the elements in use, not the 4 slots of the array the builder filled.
    ASSERT_EQ(l.scores->size, 3);
    EXPECT_EQ(reinterpret_cast<ArrayOf<int32_t>*>(l.scores->items)->operator[](0), 7);
    EXPECT_EQ(reinterpret_cast<ArrayOf<int32_t>*>(l.scores->items)->operator[](2), 5);
    ASSERT_NE(l.stats, nullptr);
    EXPECT_EQ(l.stats->level, 9);
    EXPECT_EQ(Str(l.stats->title), "veteran");
    ASSERT_NE(l.stats->weights, nullptr);
    ASSERT_EQ(l.stats->weights->length, 2u);
    EXPECT_EQ((*l.stats->weights)[1], -1.5f);
    EXPECT_EQ(l.team, Team::kGreen);

    // References: the marker's own instance; the decoy, of another class, is null.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(l.marker), marker->GetInstance());
    // Two null pointers would have passed the comparison above. This rules that out and guards the
    // read that follows.
    ASSERT_NE(marker->GetInstance(), nullptr) << m_Console.ConsoleText();
    EXPECT_EQ(As<Marker>(marker->GetInstance())->number, 5);
    EXPECT_EQ(l.wrong, nullptr) << "a reference to an object of another class is dropped";
    ASSERT_NE(l.markers, nullptr);
    // A dropped reference leaves a null in its slot and doesn't shorten the array, so later
    // elements keep their index.
    ASSERT_EQ(l.markers->length, 3u);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>((*l.markers)[0]), marker->GetInstance());
    EXPECT_EQ((*l.markers)[1], nullptr);
    EXPECT_EQ((*l.markers)[2], nullptr);
    MonoBehaviour* decoy = FindLoadedComponent("Decoy");
    ASSERT_NE(decoy, nullptr);
    EXPECT_EQ(As<Decoy>(decoy->GetInstance())->number, 6) << "each script's fields through its own type";

    // The values survive frames of the loop.
    for (int i = 0; i < 2; ++i)
        PlayerLoop();
    EXPECT_EQ(As<Loadout>(loadout->GetInstance())->count, 42);
}

TEST_F(PlayerScriptFieldScene, AComponentWrittenByAnOlderShapeOfItsClassKeepsWhatCanBeKept)
{
    // Has to come before Load, because the mapping is needed when the player reads the component.
    RegisterRenamedField("VersionedV2", "oldName", "newName");
    databuild::DataBuildOptions options;
    options.scripts = {
        {"Versioned", kAssembly, "Tests", "VersionedV2",
         [](MonoBehaviour& c, const databuild::ScriptComponentLookup&)
         {
             // The file of an older build: the script names the new class,
             // the fields written are those of the old one.
             c.RebuildScriptInstance(TestClass("VersionedV1"), nullptr);
             // The instance must be fetched after the rebuild: before it, the component held a
             // VersionedV2 object and this cast would be wrong.
             VersionedV1& v = *As<VersionedV1>(c.GetInstance());
             v.keep = 11;
             v.oldName = 22;
             v.removed = 33;
             v.text = Text("kept");
             // -4 shows that widening keeps the sign, since its 16 bits read as unsigned would
             // give 65532; 300 shows that more than the low byte survives.
             v.small = NewArray<int16_t>(Corlib("Int16"), 2);
             (*v.small)[0] = -4;
             (*v.small)[1] = 300;
         }},
        {"Marker", kAssembly, "Tests", "FieldMarker",
         [](MonoBehaviour& c, const databuild::ScriptComponentLookup&) { As<Marker>(c.GetInstance())->number = 5; }},
    };
    Load(options);

    MonoBehaviour* versioned = FindLoadedComponent("Versioned");
    ASSERT_NE(versioned, nullptr) << m_Console.ConsoleText();
    // The component loads as the class its script names, although its fields were written from a
    // VersionedV1 instance.
    ASSERT_EQ(versioned->GetScriptClass(), TestClass("VersionedV2"));
    ASSERT_NE(versioned->GetInstance(), nullptr);
    const VersionedV2& v = *As<VersionedV2>(versioned->GetInstance());
    EXPECT_EQ(v.keep, 11) << m_Console.ConsoleText();
    EXPECT_EQ(v.newName, 22) << "the registered rename maps the old field";
    EXPECT_EQ(v.added, 0) << "a field the file lacks keeps its default";
    EXPECT_EQ(Str(v.text), "kept");
    ASSERT_NE(v.small, nullptr);
    ASSERT_EQ(v.small->length, 2u);
    EXPECT_EQ((*v.small)[0], -4) << "elements are converted to the wider type";
    EXPECT_EQ((*v.small)[1], 300);
    MonoBehaviour* marker = FindLoadedComponent("Marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(As<Marker>(marker->GetInstance())->number, 5) << "the other script of the file reads its own fields";
}
} // namespace
