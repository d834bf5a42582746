// Scene data written by an older build names some serialized fields of the
// UI library's classes by their former names; reading it through the stored
// type tree fills the current fields.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/EventTrigger.h"
#include "managed/ui/PhysicsRaycasters.h"
#include "managed/ui/ScrollRect.h"
#include "managed/ui/Selectable.h"
#include "managed/ui/GraphicRaycaster.h"
#include "managed/ui/Image.h"
#include "managed/ui/InputField.h"
#include "managed/ui/Mask.h"
#include "managed/ui/NavigationRecord.h"
#include "managed/ui/RawImage.h"
#include "managed/ui/StandaloneInputModule.h"
#include "managed/ui/TouchInputModule.h"
#include "managed/ui/Slider.h"
#include "managed/ui/Toggle.h"
#include "tests/managed/ui/GraphicTestSupport.h"
#include "tests/managed/ui/TextTestSupport.h"
#include "tests/managed/ui/UITestClasses.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The bindings' registration of the former names.
void RegisterUIEventSerialization();

namespace formernames
{
namespace VE = VeltoEngine;
using namespace VeltoEngine::UI;

// The older build's classes: only the stored names matter, so each has the
// simple name of the class that now reads its data.
struct OldEventSystem : VE::MonoBehaviour
{
    // The test for this class fills it with the start object and expects that object back from
    // get_initialSelection(), so the stored name and the current one share no wording.
    VE::GameObject* m_Selected;
    // Kept under the name the current class still uses. It shows that renamed and unrenamed fields
    // load together from the same data.
    int32_t m_DragThresholdPixels;
};
struct OldEventTrigger : VE::MonoBehaviour
{
    // Holds entries of the current TriggerEntry class. The field's own name is the former part,
    // and the entries inside are stored as they are today.
    ambrel::List* delegates; // List`1 of TriggerEntry
};
struct OldStandaloneInputModule : VE::MonoBehaviour
{
    // This flag and the one in OldTouchInputModule are both read back through
    // get_forceModuleActive(), each on its own module class.
    bool m_AllowActivationOnMobileDevice;
};
struct OldTouchInputModule : VE::MonoBehaviour
{
    bool m_AllowActivationOnStandalone;
};
// A value type stored inline in its owner. The tests fill it with aggregate initializers, so the
// declaration order of mode, up, down, left, right is part of its use: moving a member would
// silently send a link to another direction, since the four links have the same type.
struct OldNavigationRecord
{
    // Carries a NavigationMode as a plain 32-bit integer; the tests cast on the way in and compare
    // the enum on the way out.
    int32_t mode;
    Selectable* selectOnUp;
    Selectable* selectOnDown;
    Selectable* selectOnLeft;
    Selectable* selectOnRight;
};
// A control that carries a navigation record, then and now.
struct OldNavigating : VE::MonoBehaviour
{
    // The holder's field has the same name in both classes, so what this pair exercises is the
    // renaming inside the record alone.
    OldNavigationRecord m_Navigation;
};
// Holds the current record directly, outside any Selectable, so the record's names are read
// without the selectable's own field names being involved.
struct Navigating : VE::MonoBehaviour
{
    NavigationRecord m_Navigation;
};
// A selectable's records under their first former names ...
struct OldColorTintBlock
{
    // Members are positional in the test's initializer: normal, selected, pressed, disabled, then
    // multiplier and duration. Four neighbouring colors have the same type, so a changed order
    // would still compile.
    VE::Color normalColor;
    // Read back as m_HighlightedColor. OlderColorTintBlock below reaches the same current field by
    // a second former name.
    VE::Color m_SelectedColor;
    VE::Color pressedColor;
    VE::Color disabledColor;
    // The multiplier has the same name in the current block, while the fields around it were
    // renamed.
    float m_TintMultiplier;
    float fadeDuration;
};
struct OldSpriteState
{
    // The three sprites come back as m_HoverSprite, m_DownSprite and m_InactiveSprite, in this
    // order.
    VE::Sprite* m_SelectedSprite;
    VE::Sprite* pressedSprite;
    VE::Sprite* disabledSprite;
};
// Unlike the color and sprite blocks this is a managed class, so its owner holds a pointer that is
// null until an instance is allocated. The test has to create one before it sets a trigger name.
struct OldAnimationTriggerNames : ambrel::Object
{
    ambrel::String* normalTrigger;
    ambrel::String* m_SelectedTrigger;
    ambrel::String* pressedTrigger;
    ambrel::String* disabledTrigger;
};
// Nests the former records under former field names, so one read has to translate names at two
// levels: the component's own fields and those inside its blocks.
struct OldSelectable : VE::MonoBehaviour
{
    OldNavigationRecord navigation;
    int32_t transition;
    OldColorTintBlock colors;
    OldSpriteState spriteState;
    OldAnimationTriggerNames* animationTriggers;
    // Has the same name in the current selectable, as the stored-settings test below also shows
    // for classes built on it.
    bool m_Interactable;
    // Read back through get_tintTarget(). OldButton stores the same setting as m_HighlightGraphic.
    Graphic* highlightGraphic;
};
// ... and under the others, in a button, whose class name reads them.
struct OlderColorTintBlock
{
    // This block declares just the one color whose second former name is under test, so the data
    // has no entry for the other colors and the button case checks none of them.
    VE::Color highlightedColor;
};
struct OlderSpriteState
{
    VE::Sprite* highlightedSprite;
};
struct OlderAnimationTriggerNames : ambrel::Object
{
    ambrel::String* highlightedTrigger;
};
// Two former names for one current field cannot be tested in one component without one value
// covering the other, so the second set lives in a class of its own. Reading it as a Button also
// shows that the selectable's names are found under a derived class's name.
struct OldButton : VE::MonoBehaviour
{
    OlderColorTintBlock colors;
    OlderSpriteState spriteState;
    OlderAnimationTriggerNames* animationTriggers;
    Graphic* m_HighlightGraphic;
    // Uses the current event class, so only the field's name is old here; the listener group
    // inside is written just as a current button would write it.
    ButtonClickEvent* onClick;
};
// The material belongs to the graphic in general, and OldRawImage and OldGameGraphic repeat it
// because the names are looked up under the name of the class being read.
struct OldImage : VE::MonoBehaviour
{
    VE::Material* m_Mat;
    VE::Sprite* m_Frame;
};
struct OldRawImage : VE::MonoBehaviour
{
    VE::Material* m_Mat;
    VE::Texture* m_Tex;
};
struct OldGraphicRaycaster : VE::MonoBehaviour
{
    // The test stores false here on purpose, since a true would look the same as the default and
    // would prove nothing.
    bool ignoreReversedGraphics;
    int32_t blockingObjects;
};
struct OldMask : VE::MonoBehaviour
{
    bool m_ShowGraphic;
};
// A graphic of the game's own, read under its own class name.
struct OldGameGraphic : VE::MonoBehaviour
{
    VE::Material* m_Mat;
};
// Adds no fields to Image. Its m_Mat can reach the inherited material only if the base class's
// former names also apply when the data is read as "GameGraphic".
struct GameGraphic : Image
{
    void Ctor() { Image::Ctor(); }
};
struct OldToggle : VE::MonoBehaviour
{
    // Holds a CheckTransition as an integer. Toggle uses this very name today, so it is the
    // unrenamed companion of m_IsActive.
    int32_t checkTransition;
    bool m_IsActive;
};
// A toggle of the game's own, read under its own class name.
struct OldGameToggle : VE::MonoBehaviour
{
    bool m_IsActive;
};
// The toggle's counterpart of GameGraphic: a derived class with nothing but a constructor, whose
// inherited field has to be found from the former name.
struct GameToggle : Toggle
{
    void Ctor() { Toggle::Ctor(); }
};
} // namespace formernames

// These lines tie each C++ type to its managed namespace and simple name, and the strings have to
// agree with those in the class definitions further down. The simple names repeat on purpose:
// "Old" and "Older" keep ColorTintBlock, SpriteState and the others apart from the library's
// classes of the same name.
AMBREL_MANAGED_NAME(formernames::OldEventSystem, "Old", "EventSystem")
AMBREL_MANAGED_NAME(formernames::OldEventTrigger, "Old", "EventTrigger")
AMBREL_MANAGED_NAME(formernames::OldStandaloneInputModule, "Old", "StandaloneInputModule")
AMBREL_MANAGED_NAME(formernames::OldTouchInputModule, "Old", "TouchInputModule")
AMBREL_MANAGED_NAME(formernames::OldNavigationRecord, "Old", "NavigationRecord")
AMBREL_MANAGED_NAME(formernames::OldNavigating, "Old", "Navigating")
AMBREL_MANAGED_NAME(formernames::Navigating, "Tests", "Navigating")
AMBREL_MANAGED_NAME(formernames::OldColorTintBlock, "Old", "ColorTintBlock")
AMBREL_MANAGED_NAME(formernames::OldSpriteState, "Old", "SpriteState")
AMBREL_MANAGED_NAME(formernames::OldAnimationTriggerNames, "Old", "AnimationTriggerNames")
AMBREL_MANAGED_NAME(formernames::OldSelectable, "Old", "Selectable")
AMBREL_MANAGED_NAME(formernames::OlderColorTintBlock, "Older", "ColorTintBlock")
AMBREL_MANAGED_NAME(formernames::OlderSpriteState, "Older", "SpriteState")
AMBREL_MANAGED_NAME(formernames::OlderAnimationTriggerNames, "Older", "AnimationTriggerNames")
AMBREL_MANAGED_NAME(formernames::OldButton, "Old", "Button")
AMBREL_MANAGED_NAME(formernames::OldImage, "Old", "Image")
AMBREL_MANAGED_NAME(formernames::OldRawImage, "Old", "RawImage")
AMBREL_MANAGED_NAME(formernames::OldGraphicRaycaster, "Old", "GraphicRaycaster")
AMBREL_MANAGED_NAME(formernames::OldMask, "Old", "Mask")
AMBREL_MANAGED_NAME(formernames::OldGameGraphic, "Old", "GameGraphic")
AMBREL_MANAGED_NAME(formernames::GameGraphic, "Tests", "GameGraphic")
AMBREL_MANAGED_NAME(formernames::OldToggle, "Old", "Toggle")
AMBREL_MANAGED_NAME(formernames::OldGameToggle, "Old", "GameToggle")
AMBREL_MANAGED_NAME(formernames::GameToggle, "Tests", "GameToggle")

AMBREL_REGISTER(UIFormerNameTestClasses)
{
    using namespace ambrel;
    using namespace formernames;
    // The old classes and the "Tests" ones go into one assembly, so the namespace is what tells,
    // for example, "Old" Navigating from "Tests" Navigating.
    const char* dll = uitest::kTestAssembly;
    // The string given to Field is the name that ends up in the stored tree, and so it is the real
    // test input. The C++ member name is spelled alike just to help the reader.
    DefineClass<OldEventSystem>(dll, "Old", "EventSystem")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_Selected", &OldEventSystem::m_Selected)
        .Field("m_DragThresholdPixels", &OldEventSystem::m_DragThresholdPixels);
    // The C++ member is a bare ambrel::List pointer that says nothing about its elements, so the
    // definition names List`1 and its TriggerEntry argument explicitly. The type tree needs that
    // element type to describe the entries.
    DefineClass<OldEventTrigger>(dll, "Old", "EventTrigger")
        .Parent("VeltoEngine", "MonoBehaviour")
        .FieldOfGenericType("delegates", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine.UI", "TriggerEntry"}},
                            detail::MemberOffset(&OldEventTrigger::delegates));
    DefineClass<OldStandaloneInputModule>(dll, "Old", "StandaloneInputModule")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_AllowActivationOnMobileDevice", &OldStandaloneInputModule::m_AllowActivationOnMobileDevice);
    DefineClass<OldTouchInputModule>(dll, "Old", "TouchInputModule")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_AllowActivationOnStandalone", &OldTouchInputModule::m_AllowActivationOnStandalone);
    // Marked serializable because it is stored as part of another object. The component classes
    // around it set no flags and derive from MonoBehaviour instead.
    DefineValueType<OldNavigationRecord>(dll, "Old", "NavigationRecord")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("mode", &OldNavigationRecord::mode)
        .Field("selectOnUp", &OldNavigationRecord::selectOnUp)
        .Field("selectOnDown", &OldNavigationRecord::selectOnDown)
        .Field("selectOnLeft", &OldNavigationRecord::selectOnLeft)
        .Field("selectOnRight", &OldNavigationRecord::selectOnRight);
    DefineClass<OldNavigating>(dll, "Old", "Navigating")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_Navigation", &OldNavigating::m_Navigation);
    // The current counterpart is a test class too, so it is defined here beside the old one. For
    // most other cases the current class is the UI library's own.
    DefineClass<Navigating>(dll, "Tests", "Navigating")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_Navigation", &Navigating::m_Navigation);
    DefineValueType<OldColorTintBlock>(dll, "Old", "ColorTintBlock")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("normalColor", &OldColorTintBlock::normalColor)
        .Field("m_SelectedColor", &OldColorTintBlock::m_SelectedColor)
        .Field("pressedColor", &OldColorTintBlock::pressedColor)
        .Field("disabledColor", &OldColorTintBlock::disabledColor)
        .Field("m_TintMultiplier", &OldColorTintBlock::m_TintMultiplier)
        .Field("fadeDuration", &OldColorTintBlock::fadeDuration);
    DefineValueType<OldSpriteState>(dll, "Old", "SpriteState")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("m_SelectedSprite", &OldSpriteState::m_SelectedSprite)
        .Field("pressedSprite", &OldSpriteState::pressedSprite)
        .Field("disabledSprite", &OldSpriteState::disabledSprite);
    // A class, not a value type, to match the pointer field in OldSelectable; its serializable
    // flag lets its contents be written inside the component.
    DefineClass<OldAnimationTriggerNames>(dll, "Old", "AnimationTriggerNames")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("normalTrigger", &OldAnimationTriggerNames::normalTrigger)
        .Field("m_SelectedTrigger", &OldAnimationTriggerNames::m_SelectedTrigger)
        .Field("pressedTrigger", &OldAnimationTriggerNames::pressedTrigger)
        .Field("disabledTrigger", &OldAnimationTriggerNames::disabledTrigger);
    // Its block fields refer to the "Old" record types defined above, so the former names reach
    // down into the nested nodes of the tree.
    DefineClass<OldSelectable>(dll, "Old", "Selectable")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("navigation", &OldSelectable::navigation)
        .Field("transition", &OldSelectable::transition)
        .Field("colors", &OldSelectable::colors)
        .Field("spriteState", &OldSelectable::spriteState)
        .Field("animationTriggers", &OldSelectable::animationTriggers)
        .Field("m_Interactable", &OldSelectable::m_Interactable)
        .Field("highlightGraphic", &OldSelectable::highlightGraphic);
    DefineValueType<OlderColorTintBlock>(dll, "Older", "ColorTintBlock")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("highlightedColor", &OlderColorTintBlock::highlightedColor);
    DefineValueType<OlderSpriteState>(dll, "Older", "SpriteState")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("highlightedSprite", &OlderSpriteState::highlightedSprite);
    DefineClass<OlderAnimationTriggerNames>(dll, "Older", "AnimationTriggerNames")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("highlightedTrigger", &OlderAnimationTriggerNames::highlightedTrigger);
    // The blocks here are the "Older" ones, while the button itself is in "Old". The namespace
    // plays no part in the read, which is given the simple class name alone.
    DefineClass<OldButton>(dll, "Old", "Button")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("colors", &OldButton::colors)
        .Field("spriteState", &OldButton::spriteState)
        .Field("animationTriggers", &OldButton::animationTriggers)
        .Field("m_HighlightGraphic", &OldButton::m_HighlightGraphic)
        .Field("onClick", &OldButton::onClick);
    DefineClass<OldImage>(dll, "Old", "Image")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_Mat", &OldImage::m_Mat)
        .Field("m_Frame", &OldImage::m_Frame);
    DefineClass<OldRawImage>(dll, "Old", "RawImage")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_Mat", &OldRawImage::m_Mat)
        .Field("m_Tex", &OldRawImage::m_Tex);
    DefineClass<OldGraphicRaycaster>(dll, "Old", "GraphicRaycaster")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("ignoreReversedGraphics", &OldGraphicRaycaster::ignoreReversedGraphics)
        .Field("blockingObjects", &OldGraphicRaycaster::blockingObjects);
    DefineClass<OldMask>(dll, "Old", "Mask")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_ShowGraphic", &OldMask::m_ShowGraphic);
    DefineClass<OldGameGraphic>(dll, "Old", "GameGraphic")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_Mat", &OldGameGraphic::m_Mat);
    // No field is registered, so whatever is read into a GameGraphic comes from what Image and its
    // bases declare.
    DefineClass<GameGraphic>(dll, "Tests", "GameGraphic")
        .Parent("VeltoEngine.UI", "Image")
        .Method<&GameGraphic::Ctor>(".ctor");
    DefineClass<OldToggle>(dll, "Old", "Toggle")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("checkTransition", &OldToggle::checkTransition)
        .Field("m_IsActive", &OldToggle::m_IsActive);
    DefineClass<OldGameToggle>(dll, "Old", "GameToggle")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("m_IsActive", &OldGameToggle::m_IsActive);
    // As with GameGraphic, the parent supplies the fields; this entry adds the name "GameToggle"
    // and a constructor.
    DefineClass<GameToggle>(dll, "Tests", "GameToggle")
        .Parent("VeltoEngine.UI", "Toggle")
        .Method<&GameToggle::Ctor>(".ctor");
}

namespace
{
using namespace formernames;
using Bytes = dynamic_array<uint8_t>;

// Only changes the handle's type: the runtime's class pointer and the serializer's
// ScriptingClassPtr name the same object, so nothing is looked up or created.
ScriptingClassPtr ClassOf(ambrel::Class* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}

// Runs the ordinary object transfer with a target that records nodes in place of values. The tree
// therefore has the fields that a write of this component would visit, and the tests use it both
// to describe stored bytes and to ask which fields are stored.
TypeTree TreeOf(VE::MonoBehaviour* component)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, 0);
    // The object transfer adds just the fields, so the root has to be opened by hand. StoreAndRead
    // opens its root with the same "Base" and "MonoBehaviour" strings, and the two places must
    // stay in step.
    transfer.BeginNode("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptingObject(transfer, reinterpret_cast<ScriptingObjectPtr>(component), ClassOf(component->klass),
                            nullptr);
    // Closes the root opened above; a node left open would leave the tree unfinished when it is
    // returned.
    transfer.EndNode();
    return tree;
}

// The older build's component as the scene stores it: its bytes and tree,
// read back into a component of the current class.
void StoreAndRead(VE::MonoBehaviour* old, VE::MonoBehaviour* now)
{
    // The class is taken from the object itself, so the helper works for any old component without
    // the caller naming its type.
    ScriptingObjectPtr oldObject = reinterpret_cast<ScriptingObjectPtr>(old);
    ScriptingClassPtr oldClass = ClassOf(old->klass);
    Bytes bytes(kMemTempAlloc);
    {
        // The inner scope ends the writer's life before anything reads the buffer. CompleteWriting
        // comes last inside it, so that the bytes have reached the array when its size is taken
        // below.
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0, &sink);
        TransferScriptingObject(transfer, oldObject, oldClass, nullptr);
        transfer.CompleteWriting();
    }
    // Built from the old component, so it has the former names and the layout of the bytes just
    // written. A tree taken from the current component would match itself and no renaming would be
    // tested.
    const TypeTree stored = TreeOf(old);
    ScriptingClassPtr klass = ClassOf(now->klass);
    MemoryCacheReader source(bytes);
    TypeCheckedReadTransfer transfer(0, kMemTempAlloc);
    // The readable range is the whole buffer, from 0 to its size, and the stored tree says what
    // lies where in it.
    transfer.SetupRead(&source, 0, bytes.size(), stored);
    // A zero result means that the root was not found in the stored tree. ASSERT_NE returns from
    // this helper alone, not from the test that called it; the failure is still recorded.
    ASSERT_NE(transfer.BeginField("Base", "MonoBehaviour", nullptr, true), 0);
    // The root node is called MonoBehaviour whatever the component is, so the reader has to be
    // told the class by name, such as "Button" or "GameToggle", before the fields are transferred.
    // Former names are registered per class and are looked up with this name, so it must come
    // ahead of the transfer.
    transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
    TransferScriptingObject(transfer, reinterpret_cast<ScriptingObjectPtr>(now), klass, nullptr);
    // Ends the root field first and the read as a whole after it, in the reverse order of
    // SetupRead and BeginField.
    transfer.EndField();
    transfer.End();
}

// Builds a material from shader text so that the image cases have a distinct object to compare by
// pointer. The contents hardly matter to them.
VE::Material* NewMaterial(const char* name)
{
    auto* m = static_cast<VE::Material*>(ambrel::NewObject(VE::ManagedClassOf<VE::Material>()));
    // NewObject only allocates, so the constructor is called explicitly. The text is a small
    // complete shader: one pass with one vertex and one fragment program, both for gles3.
    m->CtorWithContents(ambrel::NewString("Shader \"Tests/Plain\" {\nSubShader {\nPass {\n"
                                          "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                                          "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n"));
    m->set_name(ambrel::NewString(name));
    return m;
}

// Runs a table of cases through the same steps: make and fill an old component, make a current
// one, store the first and read it into the second, then check the current fields. A new renamed
// field needs just another row.
TEST(UIFormerNames, DataUnderTheFormerNamesLoadsIntoTheCurrentFields)
{
    uitest::UIWorld world;
    // Puts the former names in place, so it has to run before the first StoreAndRead; without it
    // the renamed fields would not be matched to the stored ones.
    RegisterUIEventSerialization();
    graphictest::GraphicScene scene(world);
    VE::GameObject* canvas = scene.NewCanvas("Canvas");
    // The event system and both input modules are added to this one object, while most other cases
    // make an object of their own.
    VE::GameObject* host = world.NewGameObject("Host");
    VE::Material* material = NewMaterial("Old material");
    auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
    // The 8 by 8 size matches the sprite's rectangle below, which covers the texture exactly from
    // corner to corner.
    texture->Ctor(8, 8, VE::TextureFormat::RGBA32, false);
    VE::Sprite* sprite = VE::Sprite::Create(texture, VE::Rect{0, 0, 8, 8}, VE::Vector2{0.5f, 0.5f});
    ASSERT_NE(sprite, nullptr);
    // This object, the two selectables and the image are reference targets. The checks compare
    // pointers, so a stored reference has to resolve to the very same object and not to a copy.
    VE::GameObject* start = world.NewGameObject("Start");
    auto* up = world.Add<Selectable>(world.NewGameObject("Up"));
    auto* right = world.Add<Selectable>(world.NewGameObject("Right"));
    auto* image = world.Add<Image>(world.NewGameObject("Image"));
    // Turns a null string into the text "null", so an unset trigger name shows up as a readable
    // mismatch and is never dereferenced.
    auto text = [](ambrel::String* s) { return s == nullptr ? std::string("null") : ambrel::StringToUTF8(s); };

    // The steps are functions, not ready objects, so a component is created only when its row is
    // reached.
    struct Case
    {
        // Serves as the trace label, so it says which stored names the row covers.
        const char* name;
        std::function<VE::MonoBehaviour*()> stored; // the older build's component, filled
        // Makes the component to read into. It is called after stored, and its values before the
        // read are whatever the class's own set-up gives it.
        std::function<VE::MonoBehaviour*()> current;
        // Receives the current component as its base type and casts it back. The cast is
        // unchecked, so current and check in one row must agree on the class.
        std::function<void(VE::MonoBehaviour*)> check;
    } cases[] = {
        {"m_Selected",
         [&]
         {
             auto* old = world.Add<OldEventSystem>(world.NewGameObject("Old"));
             old->m_Selected = start;
             // The pair is checked together: the reference has to move to the renamed field while
             // this 9 stays under its own name.
             old->m_DragThresholdPixels = 9;
             return old;
         },
         [&] { return world.Add<EventSystem>(host); },
         [&](VE::MonoBehaviour* b)
         {
             auto* system = static_cast<EventSystem*>(b);
             EXPECT_EQ(system->get_initialSelection(), start);
             EXPECT_EQ(system->get_dragThresholdPixels(), 9) << "a name that did not change";
         }},
        {"delegates",
         [&]
         {
             auto* old = world.Add<OldEventTrigger>(world.NewGameObject("Old"));
             // The list is created for the current TriggerEntry, matching the element type given
             // when the old class was defined.
             old->delegates = ambrel::NewList(VE::ManagedClassOf<TriggerEntry>());
             // Two different kinds in a fixed order, so the check can tell a lost entry from a
             // swapped one: the list must come back with size 2, PointerDown at index 0 and Submit
             // at index 1.
             for (TriggerKind kind : {TriggerKind::PointerDown, TriggerKind::Submit})
             {
                 auto* entry = VE::New<TriggerEntry>();
                 entry->m_Kind = kind;
                 ambrel::ListAdd(old->delegates, entry);
             }
             return old;
         },
         [&] { return world.Add<EventTrigger>(world.NewGameObject("Trigger")); },
         [&](VE::MonoBehaviour* b)
         {
             ambrel::List* triggers = static_cast<EventTrigger*>(b)->m_Triggers;
             ASSERT_NE(triggers, nullptr);
             // The size is settled before the elements are fetched, so the two index reads below
             // stay within the list.
             ASSERT_EQ(triggers->size, 2);
             EXPECT_EQ(static_cast<TriggerEntry*>(ambrel::ListGet(triggers, 0))->m_Kind, TriggerKind::PointerDown);
             EXPECT_EQ(static_cast<TriggerEntry*>(ambrel::ListGet(triggers, 1))->m_Kind, TriggerKind::Submit);
         }},
        {"m_AllowActivationOnMobileDevice",
         [&]
         {
             auto* old = world.Add<OldStandaloneInputModule>(world.NewGameObject("Old"));
             old->m_AllowActivationOnMobileDevice = true;
             return old;
         },
         [&] { return world.Add<StandaloneInputModule>(host); },
         [&](VE::MonoBehaviour* b) { EXPECT_TRUE(static_cast<StandaloneInputModule*>(b)->get_forceModuleActive()); }},
        {"m_AllowActivationOnStandalone",
         [&]
         {
             auto* old = world.Add<OldTouchInputModule>(world.NewGameObject("Old"));
             old->m_AllowActivationOnStandalone = true;
             return old;
         },
         [&] { return world.Add<TouchInputModule>(host); },
         [&](VE::MonoBehaviour* b) { EXPECT_TRUE(static_cast<TouchInputModule*>(b)->get_forceModuleActive()); }},
        {"the navigation fields",
         [&]
         {
             auto* old = world.Add<OldNavigating>(world.NewGameObject("Old"));
             // Up and right are set and down and left are null. A link that landed in the opposite
             // direction's field would therefore fail twice, once for the missing object and once
             // for the unexpected one.
             old->m_Navigation = OldNavigationRecord{int32_t(NavigationMode::Explicit), up, nullptr, nullptr, right};
             return old;
         },
         [&]
         {
             auto* now = world.Add<Navigating>(world.NewGameObject("Now"));
             // Navigating declares no constructor that would fill its record, so a default
             // navigation is put there by hand before the read replaces it.
             now->m_Navigation = NavigationRecord::get_defaultNavigation();
             return now;
         },
         [&](VE::MonoBehaviour* b)
         {
             NavigationRecord& n = static_cast<Navigating*>(b)->m_Navigation;
             EXPECT_EQ(n.get_mode(), NavigationMode::Explicit);
             EXPECT_EQ(n.get_selectOnUp(), up);
             EXPECT_EQ(n.get_selectOnDown(), nullptr);
             EXPECT_EQ(n.get_selectOnLeft(), nullptr);
             EXPECT_EQ(n.get_selectOnRight(), right);
         }},
        {"the selectable's fields",
         [&]
         {
             auto* old = world.Add<OldSelectable>(world.NewGameObject("Old"));
             old->navigation = OldNavigationRecord{int32_t(NavigationMode::Explicit), up, nullptr, nullptr, nullptr};
             // Enum settings are written as integers here because the old classes declare them so;
             // the check reads the enum again.
             old->transition = int32_t(SelectableTransition::SpriteReplace);
             // The four greys differ, 0.1 to 0.4, so the red channel alone shows which color went
             // where: 0.2 was stored as m_SelectedColor and must come back as the highlighted one.
             // The last two numbers are the multiplier, 2, and the fade duration, 0.5.
             old->colors = OldColorTintBlock{{0.1f, 0.1f, 0.1f, 1},
                                             {0.2f, 0.2f, 0.2f, 1},
                                             {0.3f, 0.3f, 0.3f, 1},
                                             {0.4f, 0.4f, 0.4f, 1},
                                             2.0f,
                                             0.5f};
             // The null sits between two uses of the same sprite, so a shift by one place would
             // put a sprite in m_DownSprite or a null in one of its neighbours.
             old->spriteState = OldSpriteState{sprite, nullptr, sprite};
             // The pointer starts without an object, so the instance has to exist before the next
             // two lines can set names on it. The pressed and disabled names stay unset and are
             // not checked.
             old->animationTriggers = VE::New<OldAnimationTriggerNames>();
             old->animationTriggers->normalTrigger = ambrel::NewString("Calm");
             old->animationTriggers->m_SelectedTrigger = ambrel::NewString("Hover");
             old->m_Interactable = false;
             old->highlightGraphic = image;
             return old;
         },
         [&] { return world.Add<Selectable>(world.NewGameObject("Now")); },
         [&](VE::MonoBehaviour* b)
         {
             auto* s = static_cast<Selectable*>(b);
             EXPECT_EQ(s->get_navigation().get_mode(), NavigationMode::Explicit);
             EXPECT_EQ(s->get_navigation().get_selectOnUp(), up);
             EXPECT_EQ(s->get_transition(), SelectableTransition::SpriteReplace);
             const ColorTintBlock c = s->get_colors();
             // Exact float comparison is right here: the values are written and read as the same
             // 32-bit floats, with no arithmetic between.
             EXPECT_EQ(c.m_NormalColor.r, 0.1f);
             EXPECT_EQ(c.m_HighlightedColor.r, 0.2f);
             EXPECT_EQ(c.m_PressedColor.r, 0.3f);
             EXPECT_EQ(c.m_DisabledColor.r, 0.4f);
             EXPECT_EQ(c.m_TintMultiplier, 2.0f);
             EXPECT_EQ(c.m_FadeDuration, 0.5f);
             EXPECT_EQ(s->get_spriteState().m_HoverSprite, sprite);
             EXPECT_EQ(s->get_spriteState().m_DownSprite, nullptr);
             EXPECT_EQ(s->get_spriteState().m_InactiveSprite, sprite);
             // Guards the pointer before its strings are read; a failure here leaves the check and
             // the remaining expectations of the row.
             ASSERT_NE(s->get_animationTriggers(), nullptr);
             EXPECT_EQ(text(s->get_animationTriggers()->m_NormalTrigger), "Calm");
             EXPECT_EQ(text(s->get_animationTriggers()->m_HighlightedTrigger), "Hover");
             EXPECT_FALSE(s->get_interactable());
             // The last of the renamed names in this row: highlightGraphic was stored and the tint
             // target must be the image.
             EXPECT_EQ(s->get_tintTarget(), image);
         }},
        {"the other names, read under the button's class",
         [&]
         {
             auto* old = world.Add<OldButton>(world.NewGameObject("Old"));
             // A value not used in the previous row, so that 0.6 can come only from this
             // component's highlightedColor.
             old->colors.highlightedColor = VE::Color{0.6f, 0.6f, 0.6f, 1};
             old->spriteState.highlightedSprite = sprite;
             old->animationTriggers = VE::New<OlderAnimationTriggerNames>();
             old->animationTriggers->highlightedTrigger = ambrel::NewString("Glow");
             old->m_HighlightGraphic = image;
             old->onClick = ButtonClickEvent::New();
             auto* listener = VE::New<VE::Events::PersistentListener>();
             // The method name is just a mark to recognize the listener by. The event is never
             // invoked, so nothing called "Marker" has to exist.
             listener->m_MethodName = ambrel::NewString("Marker");
             // Goes into the persistent group, the part of the event that is stored. New() has
             // already created that group and its list, so the listener can be added at once.
             ambrel::ListAdd(old->onClick->m_PersistentListenerGroup->m_ListenerList, listener);
             return old;
         },
         [&] { return world.Add<Button>(world.NewGameObject("Now")); },
         [&](VE::MonoBehaviour* b)
         {
             auto* button = static_cast<Button*>(b);
             EXPECT_EQ(button->get_colors().m_HighlightedColor.r, 0.6f);
             EXPECT_EQ(button->get_spriteState().m_HoverSprite, sprite);
             EXPECT_EQ(text(button->get_animationTriggers()->m_HighlightedTrigger), "Glow");
             EXPECT_EQ(button->get_tintTarget(), image);
             // Follows the same path as the filling code, event to group to list, and so shows
             // that the nested contents came along with the renamed field.
             ambrel::List* listeners = button->get_onClick()->m_PersistentListenerGroup->m_ListenerList;
             ASSERT_EQ(listeners->size, 1);
             EXPECT_EQ(text(static_cast<VE::Events::PersistentListener*>(ambrel::ListGet(listeners, 0))->m_MethodName),
                       "Marker");
         }},
        {"m_Mat and m_Frame",
         [&]
         {
             auto* old = world.Add<OldImage>(world.NewGameObject("Old"));
             old->m_Mat = material;
             old->m_Frame = sprite;
             return old;
         },
         [&] { return scene.NewGraphic<Image>("Image", canvas); },
         [&](VE::MonoBehaviour* b)
         {
             // Hides the image captured from the test's outer scope; here the name means the
             // component that was just read.
             auto* image = static_cast<Image*>(b);
             EXPECT_EQ(image->get_material(), material);
             EXPECT_EQ(image->get_sprite(), sprite);
         }},
        {"m_Mat and m_Tex",
         [&]
         {
             auto* old = world.Add<OldRawImage>(world.NewGameObject("Old"));
             old->m_Mat = material;
             // The texture is compared as the object itself, the same one the sprite was cut from.
             old->m_Tex = texture;
             return old;
         },
         [&] { return scene.NewGraphic<RawImage>("RawImage", canvas); },
         [&](VE::MonoBehaviour* b)
         {
             auto* image = static_cast<RawImage*>(b);
             EXPECT_EQ(image->get_material(), material);
             EXPECT_EQ(image->get_texture(), texture);
         }},
        {"m_Mat of a game's graphic",
         [&]
         {
             auto* old = world.Add<OldGameGraphic>(world.NewGameObject("Old"));
             old->m_Mat = material;
             return old;
         },
         [&] { return scene.NewGraphic<GameGraphic>("Game", canvas); },
         [&](VE::MonoBehaviour* b) { EXPECT_EQ(static_cast<GameGraphic*>(b)->get_material(), material); }},
        {"ignoreReversedGraphics and blockingObjects",
         [&]
         {
             auto* old = world.Add<OldGraphicRaycaster>(world.NewGameObject("Old"));
             old->ignoreReversedGraphics = false; // the current default is true
             // Chosen together with the false above so that both renamed fields of the raycaster
             // carry a value the test can recognize.
             old->blockingObjects = int32_t(BlockingKind::Colliders2D);
             return old;
         },
         [&] { return world.Add<GraphicRaycaster>(canvas); },
         [&](VE::MonoBehaviour* b)
         {
             auto* raycaster = static_cast<GraphicRaycaster*>(b);
             EXPECT_FALSE(raycaster->get_ignoreReversedGraphics());
             EXPECT_EQ(raycaster->get_blockingObjects(), BlockingKind::Colliders2D);
         }},
        {"m_ShowGraphic",
         [&]
         {
             auto* old = world.Add<OldMask>(world.NewGameObject("Old"));
             old->m_ShowGraphic = false; // the current default is true
             return old;
         },
         [&] { return world.Add<Mask>(scene.NewUIObject("Mask", canvas)); },
         [&](VE::MonoBehaviour* b) { EXPECT_FALSE(static_cast<Mask*>(b)->get_showGraphic()); }},
        {"m_IsActive",
         [&]
         {
             auto* old = world.Add<OldToggle>(world.NewGameObject("Old"));
             old->checkTransition = int32_t(CheckTransition::None); // the current default is Fade
             // Switches on a toggle that the check then reads through get_isOn(), which makes a
             // missed rename show as false.
             old->m_IsActive = true;
             return old;
         },
         [&] { return world.Add<Toggle>(world.NewGameObject("Toggle")); },
         [&](VE::MonoBehaviour* b)
         {
             auto* toggle = static_cast<Toggle*>(b);
             EXPECT_TRUE(toggle->get_isOn());
             EXPECT_EQ(toggle->checkTransition, CheckTransition::None) << "a name that did not change";
         }},
        {"m_IsActive of a game's toggle",
         [&]
         {
             auto* old = world.Add<OldGameToggle>(world.NewGameObject("Old"));
             old->m_IsActive = true;
             return old;
         },
         [&] { return world.Add<GameToggle>(world.NewGameObject("GameToggle")); },
         [&](VE::MonoBehaviour* b) { EXPECT_TRUE(static_cast<GameToggle*>(b)->get_isOn()); }},
    };
    // The rows run in table order and share one world, so objects from earlier rows still exist
    // when later ones run.
    for (const Case& c : cases)
    {
        // Adds the row's name to any failure reported in this pass, including those raised inside
        // StoreAndRead and the check functions.
        SCOPED_TRACE(c.name);
        VE::MonoBehaviour* old = c.stored();
        VE::MonoBehaviour* now = c.current();
        // These two assertions sit in the test body itself, so unlike the ones in the helpers a
        // failure ends the whole test and the later rows do not run.
        ASSERT_NE(old, nullptr);
        ASSERT_NE(now, nullptr);
        StoreAndRead(old, now);
        c.check(now);
    }
}
// A scene stores the components' settings, under the names the former ones
// map to, and none of their per-frame state.
TEST(UIFormerNames, TheComponentsStoreTheirSettingsAndNoRunTimeState)
{
    // Only type trees are built in this test and nothing is read, so the former names need not be
    // registered.
    uitest::UIWorld world;
    graphictest::GraphicScene scene(world);
    VE::GameObject* canvas = scene.NewCanvas("Canvas");
    VE::GameObject* host = world.NewGameObject("Host");
    struct Case
    {
        const char* name;
        std::function<VE::MonoBehaviour*()> make;
        // The first list must be found in the tree and the second must not. The second guards
        // against run-time state becoming part of scene data, so a new field that holds such state
        // belongs there and a new setting belongs in the first.
        std::vector<const char*> stored, notStored;
    } cases[] = {
        {"EventSystem",
         [&] { return world.Add<EventSystem>(host); },
         {"m_InitialSelection", "m_NavigationEventsEnabled", "m_DragThresholdPixels"},
         {"m_ActiveInputModule", "m_CurrentSelection", "m_SharedEventData"}},
        {"StandaloneInputModule",
         [&] { return world.Add<StandaloneInputModule>(host); },
         {"m_HorizontalAxis", "m_VerticalAxis", "m_SubmitButton", "m_CancelButton", "m_InputActionsPerSecond",
          "m_RepeatDelay", "m_ForceModuleActive"},
         {"m_LastNavigationTime", "m_MousePosition", "m_PreviousMousePosition"}},
        {"TouchInputModule",
         [&] { return world.Add<TouchInputModule>(host); },
         {"m_ForceModuleActive"},
         {"m_MousePosition", "m_PreviousMousePosition"}},
        {"EventTrigger", [&] { return world.Add<EventTrigger>(host); }, {"m_Triggers"}, {}},
        {"Button",
         [&] { return world.Add<Button>(world.NewGameObject("Button")); },
         {"m_NavLinks", "m_Transition", "m_Colors", "m_StateSprites", "m_TriggerNames", "m_Interactable",
          "m_TintTarget", "m_OnClick"},
         {"m_CanvasGroupsAllow", "m_CurrentState", "m_CanvasGroupCache", "m_PointerInside", "m_PointerDown",
          "m_Selected"}},
        {"PhysicsRaycaster",
         [&] { return world.Add<PhysicsRaycaster>(world.NewGameObject("Eye")); },
         {"m_EventLayerMask"},
         {"m_CachedCamera"}},
        {"Image",
         [&] { return scene.NewGraphic<Image>("Image", canvas); },
         {"m_Material", "m_Color", "m_RaycastTarget", "m_OnCullStateChanged", "m_Sprite"},
         {"m_UsesMasking", "m_StencilDepth", "m_StencilMaterial", "m_ParentMask", "m_Corners"}},
        {"Mask",
         [&] { return world.Add<Mask>(scene.NewUIObject("Mask", canvas)); },
         {"m_ShowMaskGraphic"},
         {"m_Graphic", "m_MaskMaterial", "m_UnmaskMaterial"}},
        {"Toggle",
         [&] { return world.Add<Toggle>(scene.NewUIObject("Toggle", canvas)); },
         {"checkTransition", "checkGraphic", "m_OwnerGroup", "onValueChanged", "m_SwitchedOn", "m_Interactable"},
         {"m_CurrentState", "m_PointerDown"}},
        {"ToggleGroup", [&] { return world.Add<ToggleGroup>(host); }, {"m_AllowAllOff"}, {"m_Members"}},
        {"Slider",
         [&] { return world.Add<Slider>(scene.NewUIObject("Slider", canvas)); },
         {"m_FillArea", "m_KnobArea", "m_FillDirection", "m_RangeMin", "m_RangeMax", "m_IntegersOnly", "m_Value",
          "m_ValueEvent", "m_Interactable"},
         {"m_FillImage", "m_FillTransform", "m_FillContainerRect", "m_HandleTransform", "m_HandleContainerRect",
          "m_DragOffset", "m_Tracker"}},
    };
    // The component is used as it was made, with nothing filled in: which fields a tree has is
    // decided by the class and not by the values.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VE::MonoBehaviour* component = c.make();
        ASSERT_NE(component, nullptr);
        // The tree is built once and then searched for both lists, so the two sets of answers
        // describe the same result.
        const TypeTree tree = TreeOf(component);
        // A name without separators is a path of one step, so it finds a field directly below the
        // root. The name is appended to the message because the trace only tells the class.
        for (const char* name : c.stored)
            EXPECT_FALSE(FindTypeTreeNodeByPath(tree.Root(), name).IsNull()) << name;
        // The reverse condition: a null node means that the field would not be written to a scene.
        for (const char* name : c.notStored)
            EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), name).IsNull()) << name;
    }
}
} // namespace

// The scroll controls: a scrollbar reads the selectable's former names under
// its own class name; both store their settings and none of their state.

namespace formernames
{
// The first two fields have the selectable's former names and the last three have names the
// scrollbar still uses, so one read covers both kinds.
struct OldScrollbar : VE::MonoBehaviour
{
    // Uses the same old record as OldSelectable, so the renamed names inside it are also read
    // under the name "Scrollbar".
    OldNavigationRecord navigation;
    int32_t transition;
    float m_Value;
    float m_Size;
    int32_t m_StepCount;
};
} // namespace formernames

AMBREL_MANAGED_NAME(formernames::OldScrollbar, "Old", "Scrollbar")

AMBREL_REGISTER(UIFormerNameScrollTestClasses)
{
    using namespace ambrel;
    using formernames::OldScrollbar;
    // The navigation field depends on the "Old" NavigationRecord that the first registration block
    // defines; it is not defined again here.
    DefineClass<OldScrollbar>(uitest::kTestAssembly, "Old", "Scrollbar")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("navigation", &OldScrollbar::navigation)
        .Field("transition", &OldScrollbar::transition)
        .Field("m_Value", &OldScrollbar::m_Value)
        .Field("m_Size", &OldScrollbar::m_Size)
        .Field("m_StepCount", &OldScrollbar::m_StepCount);
}

// ---- the input field --------------------------------------------------------------------------------------

namespace formernames
{
// Mixes renamed fields of several kinds: a reference, integers for enums, a character, a flag,
// events, a color and a string. The string and the reference have the easily confused names mValue
// and text.
struct OldInputField : VE::MonoBehaviour
{
    // The graphic that shows the text, not the text itself; it comes back through
    // get_textGraphic().
    Text* text;
    int32_t inputType;
    // One UTF-16 unit, so it holds a single character from the basic plane.
    char16_t asteriskChar;
    int32_t keyboardType;
    bool hideMobileInput;
    // Holds a CharFilter as an integer and is read back through get_charFilter().
    int32_t validation;
    int32_t characterLimit;
    // Read back as the end-edit event. The class below stores the same event under onSubmit.
    TextEditEvent* m_OnSubmit;
    TextEditEvent* onValueChange;
    VE::Color selectionColor;
    // The field's contents, read back as m_Text.
    ambrel::String* mValue;
};
// The end-edit event's other former name.
struct OlderInputField : VE::MonoBehaviour
{
    // The only field here, since the two former names lead to one current field and must be tested
    // with separate data.
    TextEditEvent* onSubmit;
};
} // namespace formernames

AMBREL_MANAGED_NAME(formernames::OldInputField, "Old", "InputField")
AMBREL_MANAGED_NAME(formernames::OlderInputField, "Older", "InputField")

AMBREL_REGISTER(UIFormerNameInputFieldClasses)
{
    using namespace ambrel;
    using namespace formernames;
    const char* dll = uitest::kTestAssembly;
    using O = OldInputField;
    // O only shortens the member pointers below. The strings remain the former names that the data
    // will have.
    DefineClass<O>(dll, "Old", "InputField")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("text", &O::text)
        .Field("inputType", &O::inputType)
        .Field("asteriskChar", &O::asteriskChar)
        .Field("keyboardType", &O::keyboardType)
        .Field("hideMobileInput", &O::hideMobileInput)
        .Field("validation", &O::validation)
        .Field("characterLimit", &O::characterLimit)
        .Field("m_OnSubmit", &O::m_OnSubmit)
        .Field("onValueChange", &O::onValueChange)
        .Field("selectionColor", &O::selectionColor)
        .Field("mValue", &O::mValue);
    DefineClass<OlderInputField>(dll, "Older", "InputField")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("onSubmit", &OlderInputField::onSubmit);
}

namespace
{
// Covers the scroll controls in two parts: first a read of old scrollbar data, then the same
// stored and not-stored lists as the table test above, for Scrollbar and ScrollRect.
TEST(UIFormerNames, TheScrollControlsReadTheSelectablesNamesAndStoreOnlyTheirSettings)
{
    uitest::UIWorld world;
    // Needed for the read in the first half; the tree checks in the second half do not depend on
    // it.
    RegisterUIEventSerialization();
    auto* up = world.Add<Selectable>(world.NewGameObject("Up"));
    auto* old = world.Add<OldScrollbar>(world.NewGameObject("Old"));
    old->navigation = OldNavigationRecord{int32_t(NavigationMode::Explicit), up, nullptr, nullptr, nullptr};
    old->transition = int32_t(SelectableTransition::None);
    // The value, size and step count are three different numbers, 0.25, 0.5 and 3, so one landing
    // in another's field would be noticed.
    old->m_Value = 0.25f;
    old->m_Size = 0.5f;
    old->m_StepCount = 3;
    auto* bar = world.Add<Scrollbar>(world.NewGameObject("Bar"));
    StoreAndRead(old, bar);
    EXPECT_EQ(bar->get_navigation().get_mode(), NavigationMode::Explicit);
    EXPECT_EQ(bar->get_navigation().get_selectOnUp(), up);
    EXPECT_EQ(bar->get_transition(), SelectableTransition::None);
    // Compares the field itself, so anything a getter might do with the value when a step count is
    // set plays no part in the result.
    EXPECT_EQ(bar->m_Value, 0.25f);
    EXPECT_EQ(bar->get_size(), 0.5f);
    EXPECT_EQ(bar->get_stepCount(), 3);

    // Here the rows hold finished components in place of functions, so both exist before the loop
    // starts. The scrollbar is the one that was just read into.
    struct Case
    {
        const char* name;
        VE::MonoBehaviour* component;
        std::vector<const char*> stored, notStored;
    } cases[] = {
        {"Scrollbar",
         bar,
         {"m_NavLinks", "m_Interactable", "m_KnobArea", "m_FillDirection", "m_Value", "m_Size", "m_StepCount",
          "m_ValueEvent"},
         {"m_ContainerRect", "m_DragOffset", "m_PageRoutine", "m_PageHeld", "m_CurrentState"}},
        {"ScrollRect",
         world.Add<ScrollRect>(world.NewGameObject("Scroll")),
         {"m_Content", "m_ScrollsHorizontally", "m_ScrollsVertically", "m_BoundsMode", "m_SpringTime",
          "m_KeepsMomentum", "m_VelocityKeepRate", "m_WheelScale", "m_ViewArea", "m_HorizontalBar", "m_VerticalBar",
          "m_HorizontalBarMode", "m_VerticalBarMode", "m_HorizontalBarGap", "m_VerticalBarGap", "m_ValueEvent"},
         {"m_Velocity", "m_Dragging", "m_ContentBounds", "m_PreviousPosition", "m_HasRebuiltLayout", "m_Corners",
          "m_WidthFlexible", "m_CachedViewRect"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Has to come before TreeOf, which takes the class from the component and so cannot be
        // given a null one.
        ASSERT_NE(c.component, nullptr);
        const TypeTree tree = TreeOf(c.component);
        for (const char* name : c.stored)
            EXPECT_FALSE(FindTypeTreeNodeByPath(tree.Root(), name).IsNull()) << name;
        for (const char* name : c.notStored)
            EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), name).IsNull()) << name;
    }
}

// An event holding one stored listener of that method name.
TextEditEvent* EventWithListener(const char* method)
{
    TextEditEvent* e = TextEditEvent::New();
    auto* listener = VE::New<VE::Events::PersistentListener>();
    listener->m_MethodName = ambrel::NewString(method);
    // Adds to the list that ListenerOf reads, so an event made here gives its method name back
    // from there.
    ambrel::ListAdd(e->m_PersistentListenerGroup->m_ListenerList, listener);
    return e;
}

// Returns the method name of an event's one listener. With any other number it returns text such
// as "listeners: 0", which cannot equal an expected name, so the failure message shows the count
// and no element is fetched from an empty list.
std::string ListenerOf(TextEditEvent* e)
{
    ambrel::List* listeners = e->m_PersistentListenerGroup->m_ListenerList;
    if (listeners->size != 1)
        return "listeners: " + std::to_string(listeners->size);
    return ambrel::StringToUTF8(static_cast<VE::Events::PersistentListener*>(ambrel::ListGet(listeners, 0))->m_MethodName);
}

// Checks the input field in two reads, because its end-edit event has two former names. The first
// read covers m_OnSubmit and the rest of the renamed fields, the second onSubmit.
TEST(UIFormerNames, AnInputFieldsFormerNamesLoadIntoItsCurrentFields)
{
    uitest::UIWorld world;
    RegisterUIEventSerialization();
    graphictest::GraphicScene scene(world);
    VE::GameObject* canvas = scene.NewCanvas("Canvas");
    // A real text graphic on the canvas, so that the stored reference has an object to resolve to.
    Text* label = scene.NewGraphic<Text>("Label", canvas);

    auto* old = world.Add<OldInputField>(world.NewGameObject("Old"));
    old->text = label;
    old->inputType = int32_t(InputKind::Masked);
    old->asteriskChar = u'#';
    old->keyboardType = int32_t(VE::TouchScreenKeyboardType::EmailAddress);
    old->hideMobileInput = true;
    old->validation = int32_t(CharFilter::EmailChars);
    // The limit of 12 just fits the text stored below: "stored value" has 12 characters, counting
    // the space.
    old->characterLimit = 12;
    // The two events get different method names, so the checks can tell them apart should one
    // arrive in the other's field.
    old->m_OnSubmit = EventWithListener("Submitted");
    old->onValueChange = EventWithListener("Changed");
    // The four channels differ, so testing green alone, 0.5, is enough to notice values shifted by
    // a channel.
    old->selectionColor = VE::Color{0.25f, 0.5f, 0.75f, 1.0f};
    old->mValue = ambrel::NewString("stored value");
    auto* now = world.Add<InputField>(world.NewGameObject("Now"));
    // The single call reads every renamed field at once; the expectations that follow are
    // independent of one another, so one failure does not hide the rest.
    StoreAndRead(old, now);
    EXPECT_EQ(now->get_textGraphic(), label);
    EXPECT_EQ(now->get_inputType(), InputKind::Masked);
    EXPECT_EQ(now->get_asteriskChar(), u'#');
    EXPECT_EQ(now->get_keyboardType(), VE::TouchScreenKeyboardType::EmailAddress);
    EXPECT_TRUE(now->get_hideMobileInput());
    EXPECT_EQ(now->get_charFilter(), CharFilter::EmailChars);
    EXPECT_EQ(now->get_characterLimit(), 12);
    EXPECT_EQ(ListenerOf(now->get_editEnded()), "Submitted");
    EXPECT_EQ(ListenerOf(now->get_onValueChange()), "Changed");
    EXPECT_EQ(now->get_selectionColor().g, 0.5f);
    // Looks at the stored string itself, not at what the field would display for a masked input.
    EXPECT_EQ(ambrel::StringToUTF8(now->m_Text), "stored value");

    auto* older = world.Add<OlderInputField>(world.NewGameObject("Older"));
    older->onSubmit = EventWithListener("Ended");
    // A fresh input field, so that "Ended" cannot be confused with the "Submitted" that the first
    // one already holds.
    auto* later = world.Add<InputField>(world.NewGameObject("Later"));
    StoreAndRead(older, later);
    EXPECT_EQ(ListenerOf(later->get_editEnded()), "Ended");
    // Lets go of the generators behind the label while the world that holds it still exists, so
    // this has to stay ahead of the end of the test.
    texttest::DisposeGenerators(label);
}

// The same check as in the tables above for a single class, without a table or a canvas.
TEST(UIFormerNames, AnInputFieldStoresItsSettingsAndNoRunTimeState)
{
    uitest::UIWorld world;
    auto* field = world.Add<InputField>(world.NewGameObject("Field"));
    ASSERT_NE(field, nullptr);
    const TypeTree tree = TreeOf(field);
    // Includes m_NavLinks and m_Interactable, which come from the selectable, so inherited
    // settings are checked along with the field's own.
    for (const char* name : {"m_TextGraphic", "m_Placeholder", "m_ContentPreset", "m_InputType", "m_AsteriskChar",
                             "m_KeyboardType", "m_LineMode", "m_HideMobileInput", "m_CharFilter", "m_CharacterLimit",
                             "m_EditEnded", "m_OnValueChange", "m_SelectionColor", "m_Text", "m_CaretBlinkSpeed",
                             "m_NavLinks", "m_Interactable"})
        EXPECT_FALSE(FindTypeTreeNodeByPath(tree.Root(), name).IsNull()) << name;
    // The state of an edit in progress, such as the caret, the keyboard and the drawn range, must
    // stay out of the tree.
    for (const char* name : {"m_OnValidateInput", "m_Keyboard", "m_CaretAnchor", "m_CaretFocus", "m_IsEditing",
                             "m_PreEditText", "m_DrawStart", "m_DrawEnd", "m_InputGenerator", "m_CaretMesh",
                             "m_EventRecord", "m_TextDirtyAction"})
        EXPECT_TRUE(FindTypeTreeNodeByPath(tree.Root(), name).IsNull()) << name;
}
} // namespace
