// Script components with "OnRenderImage" join the image filters of the
// camera on their game object while they run: the record's list follows the
// method's attributes, the lists keep the components' order whatever the
// order of enabling, a disabled script leaves, and the callback hands the
// managed wrappers of the two textures to the script after its Start.
#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/camera/effects/ImageFilters.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/textures/RenderTexture.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Graphics.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <string>
#include <vector>

namespace imagefilterscripts
{
// What the last OnRenderImage received: the native objects behind the wrappers.
::Object* gSource = nullptr;
::Object* gDestination = nullptr;
// Kept apart from gDestination, which is also null when a wrapper exists but its instance ID leads
// to no native object.
bool gDestinationWasNull = false;

::Object* NativeOf(VeltoEngine::RenderTexture* texture)
{
    // Goes through the instance ID, so the tests can compare with the native textures they made
    // instead of with managed wrappers.
    return texture != nullptr ? ::Object::IDToPointer(texture->m_InstanceID) : nullptr;
}

// Keeps its results in the globals above rather than in the instance, so the tests can read them
// without reaching into the managed object.
struct FilterScript : VeltoEngine::MonoBehaviour
{
    void Start() { scripttest::Note(m_InstanceID, "Start"); }
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination)
    {
        gSource = NativeOf(source);
        gDestination = NativeOf(destination);
        gDestinationWasNull = destination == nullptr;
        // Comes after the globals are set: a planned exception is thrown from here, and the
        // arguments have been recorded by then.
        scripttest::Perform(m_InstanceID, "OnRenderImage");
    }
};
// Declares the method again just so that an attribute can be attached to this class's own
// OnRenderImage; the work stays in the base class.
struct OpaqueFilterScript : FilterScript
{
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination)
    {
        FilterScript::OnRenderImage(source, destination);
    }
};
struct LDRFilterScript : FilterScript
{
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination)
    {
        FilterScript::OnRenderImage(source, destination);
    }
};
} // namespace imagefilterscripts

// These names have to agree with the ones given to DefineClass below, which ties each C++ type to
// its managed class.
AMBREL_MANAGED_NAME(imagefilterscripts::FilterScript, "Tests", "FilterScript")
AMBREL_MANAGED_NAME(imagefilterscripts::OpaqueFilterScript, "Tests", "OpaqueFilterScript")
AMBREL_MANAGED_NAME(imagefilterscripts::LDRFilterScript, "Tests", "LDRFilterScript")

AMBREL_REGISTER(ImageFilterScriptClasses)
{
    using namespace imagefilterscripts;
    ambrel::DefineClass<FilterScript>("Assembly - Tests.dll", "Tests", "FilterScript")
        .Parent("VeltoEngine", "MonoBehaviour");
    // The parent is named by its managed name, so FilterScript is defined first. The attribute
    // follows the method that it marks.
    ambrel::DefineClass<OpaqueFilterScript>("Assembly - Tests.dll", "Tests", "OpaqueFilterScript")
        .Parent("Tests", "FilterScript")
        .Method<&OpaqueFilterScript::OnRenderImage>("OnRenderImage")
        .MethodAttribute("VeltoEngine", "ImageEffectOpaque");
    ambrel::DefineClass<LDRFilterScript>("Assembly - Tests.dll", "Tests", "LDRFilterScript")
        .Parent("Tests", "FilterScript")
        .Method<&LDRFilterScript::OnRenderImage>("OnRenderImage")
        .MethodAttribute("VeltoEngine", "ImageEffectTransformsToLDR");
}

namespace
{
using scripttest::Journal;
using scripttest::Plan;
using scripttest::ScriptWorld;

// The part of a record that differs between scripts. The defaulted comparison lets whole lists be
// checked at once, order included.
struct ListEntry
{
    Velto::Component* component;
    bool transformsToLDR;
    bool operator==(const ListEntry&) const = default;
};
using Entries = std::vector<ListEntry>;

Entries ListOf(const std::vector<ImageFilterRecord>& records)
{
    Entries entries;
    for (const ImageFilterRecord& r : records)
    {
        // The callback is the same for each script, so it is checked here and left out of the
        // compared entries.
        EXPECT_EQ(r.callback, &CallScriptImageFilter);
        entries.push_back({r.component, r.transformsToLDR});
    }
    return entries;
}

class ImageFilterScripts : public ::testing::Test
{
protected:
    Velto::GameObject& CameraObject()
    {
        Velto::GameObject& go = world.NewGameObject("Camera");
        AddComponent(go, kClassCamera, nullptr, nullptr);
        return go;
    }
    const ImageFilters* FiltersOf(Velto::GameObject& go)
    {
        // The lists are found by the camera component's instance ID, not by that of its game
        // object. The object must have a camera, since the result of the search is used unchecked.
        return FindCameraImageFilters(go.FindComponentExact(kClassCamera)->GetInstanceID());
    }
    Entries Final(Velto::GameObject& go)
    {
        // A camera without any lists and one whose lists are empty both give an empty result, so
        // the tests need not tell them apart.
        return FiltersOf(go) ? ListOf(FiltersOf(go)->GetFinalFilters()) : Entries{};
    }
    Entries Opaque(Velto::GameObject& go)
    {
        return FiltersOf(go) ? ListOf(FiltersOf(go)->GetOpaqueFilters()) : Entries{};
    }
    // Runs before the fixture's members are destroyed, so the lists, which live outside the world,
    // are released while its cameras still exist.
    void TearDown() override { ReleaseAllCameraImageFilters(); }
    ScriptWorld world;
};

TEST_F(ImageFilterScripts, EachScriptJoinsTheListItsAttributesNameInComponentOrderWhileItRuns)
{
    Velto::GameObject& go = CameraObject();
    MonoBehaviour* first = world.AddScript(go, "FilterScript", Plan{"first", {}});
    MonoBehaviour* opaque = world.AddScript(go, "OpaqueFilterScript", Plan{"opaque", {}});
    MonoBehaviour* ldr = world.AddScript(go, "LDRFilterScript", Plan{"ldr", {}});
    EXPECT_EQ(Final(go), (Entries{{first, false}, {ldr, true}}));
    // The attribute moves a script to the other list rather than adding it to both: "opaque" is
    // missing from the final list above.
    EXPECT_EQ(Opaque(go), (Entries{{opaque, false}}));

    // Enabled again after the later one, the first comes back before it.
    first->SetEnabled(false);
    EXPECT_EQ(Final(go), (Entries{{ldr, true}}));
    first->SetEnabled(true);
    EXPECT_EQ(Final(go), (Entries{{first, false}, {ldr, true}}));

    // Deactivating the game object and destroying a script take them out too.
    go.SetActive(false);
    EXPECT_EQ(Final(go), Entries{});
    EXPECT_EQ(Opaque(go), Entries{});
    // Puts the scripts back in their lists first. Destroyed while inactive, the opaque one would
    // already be absent and the check would show nothing.
    go.SetActive(true);
    DestroyObjectImmediate(opaque, false);
    EXPECT_EQ(Opaque(go), Entries{});
    EXPECT_EQ(Final(go), (Entries{{first, false}, {ldr, true}}));
}

TEST_F(ImageFilterScripts, AScriptWithoutACameraJoinsNothing)
{
    Velto::GameObject& camera = CameraObject();
    Velto::GameObject& plain = world.NewGameObject("Plain");
    world.AddScript(plain, "FilterScript", Plan{"plain", {}});
    // The camera sits on another object of the same world, which shows that a script joins through
    // its own object and not through whatever camera exists.
    EXPECT_EQ(Final(camera), Entries{});
    EXPECT_EQ(plain.FindComponentExact(kClassCamera), nullptr);
}

TEST_F(ImageFilterScripts, TheCallbackStartsTheScriptAndHandsItTheWrappersOfBothTextures)
{
    Velto::GameObject& go = CameraObject();
    world.AddScript(go, "FilterScript", Plan{"fx", {}});
    // An assertion, because the next line takes the first element and must not run on an empty
    // list.
    ASSERT_EQ(FiltersOf(go)->GetFinalFilters().size(), 1u);
    const ImageFilterRecord record = FiltersOf(go)->GetFinalFilters()[0];
    // Wrappers of engine objects come from the scripting manager's class table.
    MonoManager* manager = NewObject<MonoManager>();
    manager->GetAssemblyNames() = {"VeltoEngine.dll"};
    manager->PostLoad(kPostLoadFromFile);
    // The manager has to be in its slot before the callback runs, as the callback needs wrappers
    // for both textures.
    SetManagerSlot(kMonoManagerSlot, manager);
    RenderTexture* source = NewObject<RenderTexture>();
    RenderTexture* destination = NewObject<RenderTexture>();
    Journal().clear();
    // No frame has run since the script was added, so Start is still due and the callback has to
    // bring it about before OnRenderImage.
    record.callback(record.component, source, destination);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"fx:Start", "fx:OnRenderImage"}));
    EXPECT_EQ(imagefilterscripts::gSource, source);
    EXPECT_EQ(imagefilterscripts::gDestination, destination);

    // Null destination: the camera's final target, null to the script too.
    Journal().clear();
    record.callback(record.component, source, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"fx:OnRenderImage"})) << "Start runs once";
    EXPECT_TRUE(imagefilterscripts::gDestinationWasNull);
    DestroySingleObject(source);
    DestroySingleObject(destination);
    // The slot is emptied before the manager is destroyed, so it does not point at a freed object
    // in between.
    SetManagerSlot(kMonoManagerSlot, nullptr);
    DestroySingleObject(manager);
}

TEST_F(ImageFilterScripts, AnExceptionInOnRenderImageIsLoggedAndGoesNoFurther)
{
    Velto::GameObject& go = CameraObject();
    MonoBehaviour* script =
        world.AddScript(go, "FilterScript", Plan{"fx", {{"OnRenderImage", scripttest::Action::Throw}}});
    const ImageFilterRecord record = FiltersOf(go)->GetFinalFilters()[0];
    // Created after the script, so that just the messages of the callback are counted.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                      velto::test::ScopedLogCapture::Console::kSilence);
    // Returning from this call is part of the test: an exception that got through would end it
    // here.
    record.callback(record.component, nullptr, nullptr);
    EXPECT_EQ(log.Count("thrown in OnRenderImage"), 1u);
    // Differs from an exception in Awake, which disables the script (see the lifecycle table).
    EXPECT_TRUE(script->GetEnabled()) << "the chain goes on; the script stays on";
}
} // namespace
