// Dropdown, built in code as the control factory builds one (a caption, and
// a template holding a scroll view whose content holds one entry toggle with
// a label and an icon), on an overlay canvas that real pointer and keyboard
// events reach: the caption shows the clamped selected option; opening
// clones the template with an entry per option, the current one on and
// selected, linked for navigation, above a blocker; a click on an entry
// chooses it once and the list goes after its fade; a click on the blocker,
// or cancel, closes without a change; a list that would leave the canvas
// opens on the other side; a wrong template is reported and never opens;
// the chosen entry is found whatever else the content holds.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/player/InputManager.h"
#include "managed/engine-api/Textures.h"
#include "managed/ui/Dropdown.h"
#include "managed/ui/GraphicRaycaster.h"
#include "tests/managed/ui/ScrollTestSupport.h"
#include "tests/managed/ui/TextTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dropdowntest
{
namespace VE = VeltoEngine;
using namespace VeltoEngine::UI;
using uitest::Journal;

// Notes "value <index>" for each value it receives.
struct IndexNoter : ambrel::Object
{
    // A delegate does not keep its target for the collector: a static does.
    static IndexNoter* s_Noter;
    // Not static, so the delegate made in Build needs a live target object; that is what s_Noter
    // supplies.
    void OnIndex(int32_t index) { Journal().push_back("value " + std::to_string(index)); }
};
IndexNoter* IndexNoter::s_Noter = nullptr;

// Notes each overridable step it is asked for, then does it.
struct NotingDropdown : Dropdown
{
    void Ctor() { Dropdown::Ctor(); }
    // Nothing in the C++ marks these six as overrides. They stand in for Dropdown's steps through
    // the registration below, so a name there must stay the same as Dropdown's own. The qualified
    // call to the base keeps the step from calling itself again.
    VE::GameObject* CreateBlocker(VE::Canvas* rootCanvas)
    {
        Journal().push_back("create blocker");
        return Dropdown::CreateBlocker(rootCanvas);
    }
    void DestroyBlocker(VE::GameObject* blocker)
    {
        Journal().push_back("destroy blocker");
        Dropdown::DestroyBlocker(blocker);
    }
    VE::GameObject* CreateListInstance(VE::GameObject* listTemplate)
    {
        Journal().push_back("create list");
        return Dropdown::CreateListInstance(listTemplate);
    }
    // The texts going with the list give back their generators' native
    // memory now: the test ends before the collector would finalize them.
    void DestroyListInstance(VE::GameObject* list)
    {
        Journal().push_back("destroy list");
        // The texts are looked up while the list still stands, since the base call below destroys
        // it; true takes in the texts on inactive objects, such as the entry template's label.
        ambrel::ArrayOf<Text*>* texts = list->GetComponentsInChildren<Text>(true);
        for (uintptr_t i = 0; i < texts->length; ++i)
            texttest::DisposeGenerators((*texts)[i]);
        Dropdown::DestroyListInstance(list);
    }
    DropdownEntry* CreateEntryInstance(DropdownEntry* entryTemplate)
    {
        Journal().push_back("create entry");
        return Dropdown::CreateEntryInstance(entryTemplate);
    }
    // Notes the name and leaves the base uncalled. The name has to be read while the entry is
    // alive: NameOf gives "destroyed" for an object that is gone, and the tests expect names such
    // as "Entry 0: ALPHA" ahead of "destroy list".
    void DestroyEntryInstance(DropdownEntry* entry) { Journal().push_back("destroy " + uitest::NameOf(entry)); }
};
} // namespace dropdowntest

// The managed name differs from the struct's name, and must match the one given to DefineClass
// below.
AMBREL_MANAGED_NAME(dropdowntest::IndexNoter, "Tests", "DropdownIndexNoter")
AMBREL_MANAGED_NAME(dropdowntest::NotingDropdown, "Tests", "NotingDropdown")

AMBREL_REGISTER(UIDropdownTestClasses)
{
    using namespace ambrel;
    using dropdowntest::NotingDropdown;
    // The flags for a method that takes the place of the parent's. OnIndex and the constructor are
    // registered without them because they replace no virtual step.
    constexpr uint16_t kOverride = kMethodFamily | kMethodVirtual;
    DefineClass<dropdowntest::IndexNoter>(uitest::kTestAssembly, "Tests", "DropdownIndexNoter")
        .Method<&dropdowntest::IndexNoter::OnIndex>("OnIndex");
    DefineClass<NotingDropdown>(uitest::kTestAssembly, "Tests", "NotingDropdown")
        .Parent("VeltoEngine.UI", "Dropdown")
        .Method<&NotingDropdown::Ctor>(".ctor")
        .Method<&NotingDropdown::CreateBlocker>("CreateBlocker", kOverride)
        .Method<&NotingDropdown::DestroyBlocker>("DestroyBlocker", kOverride)
        .Method<&NotingDropdown::CreateListInstance>("CreateListInstance", kOverride)
        .Method<&NotingDropdown::DestroyListInstance>("DestroyListInstance", kOverride)
        .Method<&NotingDropdown::CreateEntryInstance>("CreateEntryInstance", kOverride)
        .Method<&NotingDropdown::DestroyEntryInstance>("DestroyEntryInstance", kOverride);
}

namespace
{
using namespace dropdowntest;
using scrolltest::PointerScene;
using VE::RectTransform;
using VE::Vector2;
using Lines = std::vector<std::string>;

// Key codes for InputManager::SetKeyState. The keyboard test relies on the first acting as submit,
// the second as cancel and the third as a move down.
constexpr int kReturn = 13, kEscape = 27, kDown = 274;

RectTransform* RectOf(VE::Component* c)
{
    return c->GetComponent<RectTransform>();
}

RectTransform* RectOf(VE::GameObject* go)
{
    return go->GetComponent<RectTransform>();
}

// The size is a sizeDelta, added to the span between the anchors. The viewport's anchors span the
// template's 160 units and its size of -18 leaves 142 for the entries; with equal anchors, as for
// the checkmark, the size is the plain width and height.
void Place(RectTransform* r, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size)
{
    r->set_anchorMin(anchorMin);
    r->set_anchorMax(anchorMax);
    r->set_pivot(pivot);
    r->set_anchoredPosition(position);
    r->set_sizeDelta(size);
}

// Anchors at the parent's corners with no offset and no extra size: the rect equals its parent's
// and follows it when the parent is resized.
void Stretch(RectTransform* r)
{
    Place(r, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

// A null string reads as "null", not as empty, so an expected "" also proves that the caption or
// label holds a real empty string when its option has no text.
std::string Str(ambrel::String* s)
{
    return s == nullptr ? "null" : ambrel::StringToUTF8(s);
}

// The rect's corners in world space, which on this overlay canvas is the screen.
VE::Rect WorldRect(RectTransform* r)
{
    // GetWorldCorners fills an array the caller supplies, which must hold four. Corners 0 and 2
    // are taken as the lowest and highest, which holds while the rect is not rotated.
    auto* corners = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(VE::ManagedClassOf<VE::Vector3>(), 4));
    r->GetWorldCorners(corners);
    const VE::Vector3 lo = (*corners)[0], hi = (*corners)[2];
    return VE::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

class DropdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font = fonts.Bitmap(16);
        auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
        texture->Ctor(8, 8, VE::TextureFormat::RGBA32, false);
        // Two sprites over one texture: they are told apart as objects, so a test can see which
        // option an icon came from.
        alphaSprite = VE::Sprite::Create(texture, VE::Rect{0, 0, 8, 8}, Vector2{0.5f, 0.5f});
        gammaSprite = VE::Sprite::Create(texture, VE::Rect{0, 0, 4, 4}, Vector2{0.5f, 0.5f});
        // A fatal failure here leaves SetUp before Build. GoogleTest then skips the test body but
        // still runs TearDown, which works from the scene's canvas and needs nothing that Build
        // makes.
        ASSERT_NE(gammaSprite, nullptr);
        Build();
        scene.Frame();
        // Build adds the listener before it selects the second option, so that selection may
        // already be noted; each test has to start from an empty journal.
        Journal().clear();
    }
    // Inactive ones too: the template's label, a list's entry template.
    void TearDown() override
    {
        ambrel::ArrayOf<Text*>* texts = scene.canvas->GetComponentsInChildren<Text>(true);
        for (uintptr_t i = 0; i < texts->length; ++i)
            texttest::DisposeGenerators((*texts)[i]);
    }

    // Made with no size: the caller stretches it over its parent. The font is set here because
    // these texts have none from a factory.
    Text* NewText(const char* name, VE::GameObject* parent)
    {
        Text* t = world.Add<Text>(scene.NewRect(name, parent, Vector2{0, 0}));
        t->set_font(font);
        return t;
    }
    // The caption at the top half of the 400 x 400 screen (x 120 to 280, y
    // 285 to 315), its list below it; three options, the second selected.
    void Build()
    {
        root = scene.NewImageRect("Dropdown", nullptr, Vector2{160, 30}, Vector2{0, 100});
        dropdown = world.Add<NotingDropdown>(root);
        caption = NewText("Label", root);
        Stretch(RectOf(caption));
        captionIcon = world.Add<Image>(scene.NewRect("Icon", root, Vector2{20, 20}, Vector2{60, 0}));

        VE::GameObject* templateObject = scene.NewImageRect("Template", root, Vector2{0, 150});
        listTemplate = RectOf(templateObject);
        // Hung from the caption's lower edge by its own top: the edge is at y 285, so the
        // template's top is at 287, overlapping the caption by 2, and its bottom at 137.
        Place(listTemplate, {0, 0}, {1, 0}, {0.5f, 1}, {0, 2}, {0, 150});
        VE::GameObject* viewport = scene.NewRect("Viewport", templateObject, Vector2{0, 0});
        Place(RectOf(viewport), {0, 0}, {1, 1}, {0, 1}, {0, 0}, {-18, 0});
        content = RectOf(scene.NewRect("Content", viewport, Vector2{0, 0}));
        // The content is 28 high and the entry in its middle 20, which leaves 4 above and 4 below.
        // The opened list keeps those margins: with three entries it is 8 + 3 * 20 = 68 high.
        Place(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 28});
        auto* scroll = world.Add<ScrollRect>(templateObject);
        scroll->set_content(content);
        scroll->set_viewArea(RectOf(viewport));
        scroll->set_horizontal(false);
        scroll->set_boundsMode(ScrollBoundsMode::HardLimit);

        VE::GameObject* item = scene.NewRect("Item", content->get_gameObject(), Vector2{0, 0});
        Place(RectOf(item), {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 20});
        VE::GameObject* background = scene.NewImageRect("Item Background", item, Vector2{0, 0});
        Stretch(RectOf(background));
        VE::GameObject* check = scene.NewImageRect("Item Checkmark", item, Vector2{20, 20});
        Place(RectOf(check), {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {10, 0}, {20, 20});
        entryLabel = NewText("Item Label", item);
        Stretch(RectOf(entryLabel));
        entryIcon = world.Add<Image>(scene.NewRect("Item Icon", item, Vector2{16, 16}, Vector2{60, 0}));
        // The toggle marks the object that is cloned for each option. It sits below the template,
        // not on it, as the test of wrong templates requires.
        entryToggle = world.Add<Toggle>(item);
        entryToggle->set_tintTarget(background->GetComponent<Image>());
        entryToggle->checkGraphic = check->GetComponent<Image>();
        // The template's toggle starts on, so the opened list shows that the dropdown sets each
        // clone's state itself: just the current entry may be on.
        entryToggle->set_isOn(true);

        // The label and the icon given here must lie inside the entry that holds the toggle;
        // otherwise opening reports the template and stops.
        dropdown->set_listTemplate(listTemplate);
        dropdown->set_captionLabel(caption);
        dropdown->set_captionIcon(captionIcon);
        dropdown->set_entryLabel(entryLabel);
        dropdown->set_entryIcon(entryIcon);
        // This is the dropdown's stored list, so adding to it needs no assignment. One option has
        // both text and image, one only text and one only an image, which covers the cases of
        // caption and icon.
        ambrel::List* options = dropdown->get_options();
        ambrel::ListAdd(options, Option("ALPHA", alphaSprite));
        ambrel::ListAdd(options, Option("BETA", nullptr));
        ambrel::ListAdd(options, Option(nullptr, gammaSprite));
        if (IndexNoter::s_Noter == nullptr)
            IndexNoter::s_Noter = VE::New<IndexNoter>();
        IndexNoter* noter = IndexNoter::s_Noter;
        // The delegate class, the registered method and its count of one parameter must agree on a
        // single Int32. The same noter serves each test, while the dropdown it listens to is new
        // in each fixture.
        dropdown->get_onSelectionChanged()->AddListener(VE::Events::NewEventAction(
            VE::Events::EventActionClass({ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32")}), noter,
            DeclaredMethod(noter->klass, "OnIndex", 1)));
        // Has to come after the options: with an empty list a new index is not taken, and the
        // dropdown would not start on BETA.
        dropdown->set_selectedIndex(1);
        templateObject->SetActive(false);
    }
    // A null text stays a null string in the option and is not turned into an empty one, so the
    // tests can cover an option without text.
    static DropdownOption* Option(const char* text, VE::Sprite* image)
    {
        return VE::New<DropdownOption, &DropdownOption::CtorWithTextAndImage>(
            text != nullptr ? ambrel::NewString(text) : nullptr, image);
    }

    // Press and release there, a frame each; a frame after, for the canvases
    // to place what the click made.
    void Click(Vector2 at)
    {
        // The move gets a frame of its own, so the pointer is already over its target when the
        // button goes down. A whole click therefore takes three frames, during which a fade goes
        // on.
        scene.MouseTo(at);
        scene.Frame();
        scene.Press();
        scene.Frame();
        scene.Release();
        scene.Frame();
    }
    // The middle of the caption, 13 units above the top of a list that opens below it at 287, so
    // the click cannot land on an entry.
    void ClickCaption() { Click(Vector2{200, 300}); }
    // Valid only while the list is open: the entries are emptied when it is destroyed, which is
    // why the tests assert the count before they index.
    DropdownEntry* Entry(int32_t i) { return static_cast<DropdownEntry*>(ambrel::ListGet(dropdown->m_Entries, i)); }
    Vector2 Centre(DropdownEntry* entry) { return WorldRect(entry->get_rectTransform()).get_center(); }
    // Frames until that much time has passed.
    void Wait(float seconds)
    {
        // Counts 0.02 for each frame and reads no clock, so it depends on the scene's frame being
        // that long. Wait(0.15f) runs 8 frames, from t = 0 to t = 0.14.
        for (float t = 0.0f; t < seconds; t += 0.02f)
            scene.Frame();
    }
    // Needs an open or fading list; once the fade is over m_OpenList is null.
    float ListAlpha() { return dropdown->m_OpenList->GetComponent<VE::CanvasGroup>()->get_alpha(); }
    std::vector<std::string> Names(ambrel::List* list)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < list->size; ++i)
            names.push_back(uitest::NameOf(static_cast<VE::EngineObject*>(ambrel::ListGet(list, i))));
        return names;
    }
    VE::GameObject* Selection() { return scene.system->get_currentSelection(); }

    texttest::TestFonts fonts; // outlives the world: texts leave their fonts first
    uitest::UIWorld world;
    // Built from world, so it must be declared after it; members are destroyed in reverse order,
    // so the scene also goes first.
    PointerScene scene{world, Vector2{400, 400}};
    VE::Font* font = nullptr;
    VE::Sprite* alphaSprite = nullptr;
    VE::Sprite* gammaSprite = nullptr;
    VE::GameObject* root = nullptr;
    NotingDropdown* dropdown = nullptr;
    Text* caption = nullptr;
    Image* captionIcon = nullptr;
    RectTransform* listTemplate = nullptr;
    RectTransform* content = nullptr;
    Text* entryLabel = nullptr;
    Image* entryIcon = nullptr;
    Toggle* entryToggle = nullptr;
};

TEST_F(DropdownTest, TheCaptionShowsTheClampedSelectedOptionAndEachChangeIsRaisedOnce)
{
    struct Case
    {
        int32_t set;
        int32_t stored;
        const char* caption;
        bool icon;
        Lines raised;
    } cases[] = {
        {7, 2, "", true, {"value 2"}}, // past the end; the option has no text
        {2, 2, "", true, {}},          // the current index, while playing
        {-3, 0, "ALPHA", true, {"value 0"}},
        {1, 1, "BETA", false, {"value 1"}}, // no image: the icon is off
    };
    // The cases share one dropdown and depend on their order: the index goes from 1 to 2, stays at
    // 2, then goes to 0 and back to 1. The second case raises nothing just because the first
    // already stored 2.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        Journal().clear();
        dropdown->set_selectedIndex(c.set);
        EXPECT_EQ(dropdown->get_selectedIndex(), c.stored);
        EXPECT_EQ(Str(caption->get_text()), c.caption);
        EXPECT_EQ(captionIcon->get_enabled(), c.icon);
        EXPECT_EQ(captionIcon->get_sprite() != nullptr, c.icon);
        EXPECT_EQ(Journal(), c.raised);
    }
    // Without options the caption keeps what it shows and nothing changes.
    Journal().clear();
    ambrel::ListClear(dropdown->get_options());
    // Assigning the same list again makes the dropdown refresh, now with nothing to show. The
    // index stays at 1 although no option is left, and setting 0 afterwards neither stores nor
    // raises anything.
    dropdown->set_options(dropdown->get_options());
    dropdown->set_selectedIndex(0);
    EXPECT_EQ(dropdown->get_selectedIndex(), 1);
    EXPECT_EQ(Str(caption->get_text()), "BETA");
    EXPECT_EQ(Journal(), Lines{});
}

TEST_F(DropdownTest, TheOptionsAreTheStoredListAndAssigningOneShowsItsSelectedOption)
{
    ambrel::List* options = dropdown->get_options();
    EXPECT_EQ(options, dropdown->m_Options->get_options()) << "the list itself, not a copy";
    // Edited in place, the caption follows once the list is assigned again.
    ambrel::ListRemoveAt(options, 1);
    EXPECT_EQ(Str(caption->get_text()), "BETA");
    // The index is still 1, but with BETA removed that place holds the option with no text and the
    // gamma sprite: hence an empty caption and the icon on.
    dropdown->set_options(options);
    EXPECT_EQ(Str(caption->get_text()), "") << "the third option is the second now";
    EXPECT_TRUE(captionIcon->get_enabled());
    // Another list replaces it; the index is clamped into it when shown.
    ambrel::List* other = ambrel::NewList(VE::ManagedClassOf<DropdownOption>());
    ambrel::ListAdd(other, Option("ONE", nullptr));
    // One option is left for an index of 1, so it is clamped to 0 and the caption reads "ONE";
    // that option has no image, so the icon goes off.
    dropdown->set_options(other);
    EXPECT_EQ(dropdown->get_options(), other);
    EXPECT_EQ(Str(caption->get_text()), "ONE");
    EXPECT_FALSE(captionIcon->get_enabled());

    // The record's four forms.
    auto* none = VE::New<DropdownOption>();
    auto* text = VE::New<DropdownOption, &DropdownOption::CtorWithText>(ambrel::NewString("T"));
    auto* image = VE::New<DropdownOption, &DropdownOption::CtorWithImage>(alphaSprite);
    EXPECT_EQ(none->get_text(), nullptr);
    EXPECT_EQ(none->get_image(), nullptr);
    EXPECT_EQ(Str(text->get_text()), "T");
    EXPECT_EQ(text->get_image(), nullptr);
    EXPECT_EQ(image->get_text(), nullptr);
    EXPECT_EQ(image->get_image(), alphaSprite);
    // A new option list starts with an empty list, not a null one, so options can be added to it
    // at once.
    EXPECT_EQ(VE::New<DropdownOptionList>()->get_options()->size, 0);
}

TEST_F(DropdownTest, OpeningClonesTheTemplateWithAnEntryPerOptionAboveABlocker)
{
    ClickCaption();
    ASSERT_TRUE(VE::EngineObject::op_Implicit(dropdown->m_OpenList));
    VE::GameObject* list = dropdown->m_OpenList;
    EXPECT_EQ(uitest::NameOf(list), Dropdown::kListName);
    EXPECT_EQ(list->get_transform()->get_parent(), root->get_transform());
    EXPECT_FALSE(listTemplate->get_gameObject()->get_activeSelf());
    // The blocker comes last, once the list and its entries exist. The order is part of what is
    // checked, so moving a step in Dropdown shows up here.
    EXPECT_EQ(Journal(), (Lines{"create list", "create entry", "create entry", "create entry", "create blocker"}));

    ASSERT_EQ(dropdown->m_Entries->size, 3);
    // The name is built from the index and the text; without a text the colon goes too, giving
    // "Entry 2".
    EXPECT_EQ(Names(dropdown->m_Entries), (Lines{"Entry 0: ALPHA", "Entry 1: BETA", "Entry 2"}));
    const char* labels[] = {"ALPHA", "BETA", ""};
    VE::Sprite* icons[] = {alphaSprite, nullptr, gammaSprite};
    for (int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        DropdownEntry* e = Entry(i);
        EXPECT_TRUE(e->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(e->get_transform()->get_parent(), e->get_toggle()->get_transform()->get_parent());
        EXPECT_NE(e->get_label(), entryLabel) << "the clone's own label";
        EXPECT_TRUE(e->get_label()->get_transform()->IsChildOf(e->get_transform()));
        EXPECT_EQ(Str(e->get_label()->get_text()), labels[i]);
        EXPECT_EQ(e->get_icon()->get_sprite(), icons[i]);
        EXPECT_EQ(e->get_icon()->get_enabled(), icons[i] != nullptr);
        EXPECT_EQ(e->get_toggle()->get_isOn(), i == 1);
        // Stacked from the content's top, 4 units in, 20 units each.
        EXPECT_EQ(e->get_rectTransform()->get_anchoredPosition().y, 54.0f - 20.0f * float(i));
        EXPECT_EQ(e->get_rectTransform()->get_sizeDelta().y, 20.0f);
    }
    EXPECT_EQ(Selection(), Entry(1)->get_gameObject()) << "the current entry is selected";
    // The second links up to the first and down to the third, and back.
    NavigationRecord first = Entry(0)->get_toggle()->get_navigation();
    // Left follows up and right follows down, so either pair of keys walks the list. The ends do
    // not wrap: the first has nothing above it and the third nothing below.
    NavigationRecord second = Entry(1)->get_toggle()->get_navigation();
    NavigationRecord third = Entry(2)->get_toggle()->get_navigation();
    EXPECT_EQ(second.m_Mode, NavigationMode::Explicit);
    EXPECT_EQ(second.m_SelectOnUp, Entry(0)->get_toggle());
    EXPECT_EQ(second.m_SelectOnLeft, Entry(0)->get_toggle());
    EXPECT_EQ(second.m_SelectOnDown, Entry(2)->get_toggle());
    EXPECT_EQ(second.m_SelectOnRight, Entry(2)->get_toggle());
    EXPECT_EQ(first.m_SelectOnDown, Entry(1)->get_toggle());
    EXPECT_EQ(first.m_SelectOnUp, nullptr);
    EXPECT_EQ(third.m_SelectOnUp, Entry(1)->get_toggle());
    EXPECT_EQ(third.m_SelectOnDown, nullptr);

    // The content fits the entries and the list shrinks to the content.
    RectTransform* listContent = RectOf(Entry(0)->get_transform()->get_parent());
    // The clone keeps its own entry template as the first child, switched off, so the entries
    // begin at child 1 here. The last test changes that order.
    VE::Transform* entryTemplate = listContent->GetChild(0);
    EXPECT_EQ(uitest::NameOf(entryTemplate), "Item");
    EXPECT_FALSE(entryTemplate->get_gameObject()->get_activeSelf()) << "the entry template inside the list";
    EXPECT_EQ(listContent->get_sizeDelta().y, 68.0f);
    // The list was cloned 150 high; as the content needs just 68, it is cut to that and no empty
    // space is left under the last entry.
    EXPECT_EQ(RectOf(list)->get_rect().get_height(), 68.0f);
    // 285 + 2 = 287: the template's overlap with the caption survives the shrinking, which takes
    // height off the bottom.
    EXPECT_EQ(WorldRect(RectOf(list)).get_yMax(), WorldRect(RectOf(root)).get_yMin() + 2.0f) << "below the caption";

    // The list's canvas sorts above the blocker's, which covers the canvas.
    auto* listCanvas = list->GetComponent<VE::Canvas>();
    ASSERT_NE(listCanvas, nullptr);
    EXPECT_TRUE(listCanvas->get_overrideSorting());
    EXPECT_EQ(listCanvas->get_sortingOrder(), Dropdown::kListSortingOrder);
    EXPECT_NE(list->GetComponent<GraphicRaycaster>(), nullptr);
    VE::GameObject* blocker = dropdown->m_Blocker;
    ASSERT_TRUE(VE::EngineObject::op_Implicit(blocker));
    EXPECT_EQ(uitest::NameOf(blocker), Dropdown::kBlockerName);
    EXPECT_EQ(blocker->get_transform()->get_parent(), scene.canvas->get_transform());
    auto* blockerCanvas = blocker->GetComponent<VE::Canvas>();
    EXPECT_TRUE(blockerCanvas->get_overrideSorting());
    // One below the list, so a click on an entry reaches the entry, while a click elsewhere on the
    // canvas meets the blocker first.
    EXPECT_EQ(blockerCanvas->get_sortingOrder(), Dropdown::kListSortingOrder - 1);
    EXPECT_EQ(blockerCanvas->get_sortingLayerID(), listCanvas->get_sortingLayerID());
    EXPECT_EQ(WorldRect(RectOf(blocker)).get_size(), (Vector2{400, 400}));
    // Fully transparent, yet it still has to be an Image: the blocker must be hit by raycasts to
    // take the click that closes the list.
    EXPECT_EQ(blocker->GetComponent<Image>()->get_color(), (VE::Color{0, 0, 0, 0}));

    // It fades in on unscaled time.
    const float early = ListAlpha();
    // The click's own frames have started the fade but not ended it. The exact value is left open,
    // as it depends on how many of those frames follow the opening.
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, 1.0f);
    Wait(0.2f);
    EXPECT_EQ(ListAlpha(), 1.0f);
}

TEST_F(DropdownTest, PickingAnEntryWithThePointerChoosesItOnceAndTheListGoesAfterItsFade)
{
    ClickCaption();
    ASSERT_EQ(dropdown->m_Entries->size, 3);
    Wait(0.2f);
    // The entries' listeners live as long as the entries: after a collection
    // that would free them, new objects of their size take their memory.
    ambrel::CollectGarbage();
    for (int i = 0; i < 20000; ++i)
        VE::New<DropdownEntryChoice>();
    Journal().clear();
    // Kept aside because m_OpenList becomes null after the fade, and the checks below still ask
    // about this object.
    VE::GameObject* list = dropdown->m_OpenList;
    Click(Centre(Entry(2)));
    // The value is raised before the closing begins, and "destroy list" is still absent: the list
    // outlives the click by its fade.
    EXPECT_EQ(Journal(), (Lines{"value 2", "destroy blocker"})) << "the blocker goes at once";
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);
    EXPECT_EQ(Str(caption->get_text()), "");
    EXPECT_EQ(captionIcon->get_sprite(), gammaSprite);
    EXPECT_EQ(Selection(), root) << "the dropdown is selected again";
    EXPECT_EQ(dropdown->m_Blocker, nullptr);

    // While it fades out, it stays, and a click on the caption opens nothing.
    ASSERT_TRUE(VE::EngineObject::op_Implicit(list));
    EXPECT_LT(ListAlpha(), 1.0f);
    Journal().clear();
    ClickCaption();
    EXPECT_EQ(Journal(), Lines{});
    EXPECT_EQ(dropdown->m_OpenList, list);

    // The caption click has already used up three frames of the fade, so a shorter wait is enough
    // here than elsewhere.
    Wait(0.15f);
    EXPECT_EQ(Journal(), (Lines{"destroy Entry 0: ALPHA", "destroy Entry 1: BETA", "destroy Entry 2", "destroy list"}));
    EXPECT_EQ(dropdown->m_OpenList, nullptr);
    EXPECT_EQ(dropdown->m_Entries->size, 0);
    EXPECT_EQ(uitest::NameOf(list), "destroyed");

    // Closed, it opens again, with the new choice on.
    Journal().clear();
    ClickCaption();
    ASSERT_EQ(dropdown->m_Entries->size, 3);
    EXPECT_TRUE(Entry(2)->get_toggle()->get_isOn());
    EXPECT_FALSE(Entry(1)->get_toggle()->get_isOn());
}

TEST_F(DropdownTest, PickingTheEntryThatIsOnKeepsItOnAndClosesWithoutAnEvent)
{
    ClickCaption();
    ASSERT_EQ(dropdown->m_Entries->size, 3);
    Journal().clear();
    // A click on a toggle that is on turns it off. The dropdown must turn it on again, or the
    // fading list would show no choice. The index stays 1, so no value is noted.
    Toggle* current = Entry(1)->get_toggle();
    Click(Centre(Entry(1)));
    EXPECT_TRUE(current->get_isOn()) << "switched back on";
    EXPECT_EQ(dropdown->get_selectedIndex(), 1);
    EXPECT_EQ(Journal(), Lines{"destroy blocker"});
    Journal().clear();
    Wait(0.2f);
    EXPECT_EQ(Journal(), (Lines{"destroy Entry 0: ALPHA", "destroy Entry 1: BETA", "destroy Entry 2", "destroy list"}));
}

TEST_F(DropdownTest, AClickOnTheBlockerClosesTheListWithoutAChange)
{
    ClickCaption();
    VE::GameObject* blocker = dropdown->m_Blocker;
    ASSERT_TRUE(VE::EngineObject::op_Implicit(blocker));
    Journal().clear();
    Click(Vector2{50, 50}); // beside the list and the caption
    EXPECT_EQ(Journal(), Lines{"destroy blocker"});
    EXPECT_EQ(dropdown->get_selectedIndex(), 1);
    EXPECT_EQ(Str(caption->get_text()), "BETA");
    // The blocker is destroyed within the click, while the list needs the wait below; input under
    // it is free again before the fade ends.
    EXPECT_EQ(uitest::NameOf(blocker), "destroyed");
    Wait(0.2f);
    EXPECT_EQ(dropdown->m_OpenList, nullptr);
    EXPECT_EQ(Journal().back(), "destroy list");
}

TEST_F(DropdownTest, TheKeyboardOpensMovesChoosesAndCancels)
{
    InputManager* input = scene.input;
    // Down for one frame and up for the next, so a later press of the same key counts as a new
    // one.
    auto key = [&](int code)
    {
        input->SetKeyState(code, true);
        scene.Frame();
        input->SetKeyState(code, false);
        scene.Frame();
    };
    // Keys act on the selected object, so the dropdown has to be selected before submit can open
    // it.
    scene.system->SetSelection(root);
    key(kReturn);
    ASSERT_TRUE(VE::EngineObject::op_Implicit(dropdown->m_OpenList)) << "submit opens";
    EXPECT_EQ(Selection(), Entry(1)->get_gameObject());
    key(kDown);
    EXPECT_EQ(Selection(), Entry(2)->get_gameObject());
    Journal().clear();
    key(kEscape);
    EXPECT_EQ(Journal(), Lines{"destroy blocker"}) << "cancel on an entry closes its dropdown";
    EXPECT_EQ(Selection(), root);
    Wait(0.2f);
    ASSERT_EQ(dropdown->m_OpenList, nullptr);

    // The cancel left the index at 1 and gave the selection back to the dropdown, so submit opens
    // the list again on entry 1 and one move down reaches entry 2.
    key(kReturn);
    ASSERT_EQ(dropdown->m_Entries->size, 3);
    key(kDown);
    Journal().clear();
    key(kReturn);
    EXPECT_EQ(Journal(), (Lines{"value 2", "destroy blocker"})) << "submit on an entry chooses it";
    EXPECT_EQ(dropdown->get_selectedIndex(), 2);

    // Cancel on the dropdown itself closes it too.
    Wait(0.2f);
    key(kReturn);
    ASSERT_TRUE(VE::EngineObject::op_Implicit(dropdown->m_OpenList));
    // Opening selected the current entry; the selection is put back so that the cancel goes to the
    // dropdown and not through an entry.
    scene.system->SetSelection(root);
    Journal().clear();
    key(kEscape);
    EXPECT_EQ(Journal(), Lines{"destroy blocker"});
}

TEST_F(DropdownTest, AListThatWouldLeaveTheCanvasOpensOnTheOtherSide)
{
    struct Case
    {
        const char* name;
        // At y = -170 the caption spans 15 to 45 on the screen, so a list hung at 17 and 68 high
        // would end at -51, outside the canvas. At y = 100 it ends at 219 and fits.
        float y;
        bool above;
    } cases[] = {
        {"room below", 100.0f, false},
        {"at the bottom", -170.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RectOf(root)->set_anchoredPosition(Vector2{0, c.y});
        scene.Frame();
        // Opened directly and measured without a frame in between: the side is already chosen when
        // Open returns.
        dropdown->Open();
        ASSERT_TRUE(VE::EngineObject::op_Implicit(dropdown->m_OpenList));
        const VE::Rect list = WorldRect(RectOf(dropdown->m_OpenList));
        const VE::Rect caption = WorldRect(RectOf(root));
        if (c.above)
            EXPECT_GT(list.get_center().y, caption.get_center().y);
        else
            EXPECT_LT(list.get_center().y, caption.get_center().y);
        EXPECT_GE(list.get_yMin(), 0.0f);
        EXPECT_LE(list.get_yMax(), 400.0f);
        dropdown->Close();
        // The list must be gone before the next case, since a dropdown that is still fading does
        // not open again.
        Wait(0.2f);
        ASSERT_EQ(dropdown->m_OpenList, nullptr);
    }
}

TEST_F(DropdownTest, AWrongTemplateIsReportedAndTheListStaysClosedUntilItIsFixed)
{
    VE::GameObject* templateObject = listTemplate->get_gameObject();
    VE::GameObject* item = entryToggle->get_gameObject();
    Toggle* onTemplate = nullptr;
    VE::GameObject* loose = nullptr;
    struct Case
    {
        const char* name;
        // Spoil breaks one thing and mend restores it, so each case meets a template wrong in a
        // single way. templateContext tells which object the message must name: the template, or
        // the dropdown itself when there is no template.
        std::function<void()> spoil, mend;
        bool templateContext;
    } cases[] = {
        {"no template", [&] { dropdown->set_listTemplate(nullptr); }, [&] { dropdown->set_listTemplate(listTemplate); },
         false},
        {"toggle on the template", [&] { onTemplate = world.Add<Toggle>(templateObject); },
         [&] { VE::EngineObject::DestroyImmediate(onTemplate); }, true},
        {"entry under a plain transform",
         [&]
         {
             // With the real entry switched off, the stray toggle is the one left on an active
             // object, and its parent has a plain transform instead of a rect.
             item->SetActive(false);
             loose = world.NewGameObject("Loose", templateObject);
             world.Add<Toggle>(scene.NewRect("Stray", loose, Vector2{10, 10}));
         },
         [&]
         {
             VE::EngineObject::DestroyImmediate(loose);
             item->SetActive(true);
         },
         true},
        {"label outside the entry", [&] { dropdown->set_entryLabel(caption); },
         [&] { dropdown->set_entryLabel(entryLabel); }, true},
        {"icon outside the entry", [&] { dropdown->set_entryIcon(captionIcon); },
         [&] { dropdown->set_entryIcon(entryIcon); }, true},
    };
    std::vector<std::string> messages;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.spoil();
        {
            // Opened after the spoiling and closed before the mending, so it records what Open
            // itself logs and nothing from the setup.
            velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
            dropdown->Open();
            const std::vector<velto::test::LogEntry> entries = log.Entries();
            ASSERT_EQ(entries.size(), 1u);
            messages.push_back(entries[0].message);
            EXPECT_EQ(entries[0].instanceID,
                      c.templateContext ? listTemplate->GetInstanceID() : dropdown->GetInstanceID());
        }
        EXPECT_EQ(dropdown->m_OpenList, nullptr);
        // A failed check must leave no trace: the template is inactive again and the entry has not
        // been given a DropdownEntry.
        EXPECT_FALSE(templateObject->get_activeSelf());
        EXPECT_EQ(item->GetComponent<DropdownEntry>(), nullptr);
        c.mend();
    }
    for (size_t i = 0; i < messages.size(); ++i)
        for (size_t j = i + 1; j < messages.size(); ++j)
            EXPECT_NE(messages[i], messages[j]) << "each problem has its own message";

    // Mended, it opens, and the checked template is not checked again.
    dropdown->Open();
    ASSERT_TRUE(VE::EngineObject::op_Implicit(dropdown->m_OpenList));
    // Passing the check adds the DropdownEntry to the template's own entry, which the failed
    // attempts above did not.
    EXPECT_NE(item->GetComponent<DropdownEntry>(), nullptr);
    dropdown->Close();
    Wait(0.2f);
    // The same fault as "label outside the entry" above, made after the template has passed. The
    // empty log and the open list show that the check's result is remembered.
    dropdown->set_entryLabel(caption);
    {
        uitest::LogRecorder log;
        dropdown->Open();
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_TRUE(VE::EngineObject::op_Implicit(dropdown->m_OpenList));
        dropdown->Close();
        Wait(0.2f);
    }
    // Another template is checked again: none is reported, not followed.
    dropdown->set_entryLabel(entryLabel);
    // The label is mended first, so the missing template is the one fault left and exactly one
    // message is expected.
    dropdown->set_listTemplate(nullptr);
    uitest::LogRecorder log;
    dropdown->Open();
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(dropdown->m_OpenList, nullptr);
}

TEST_F(DropdownTest, TheChosenEntryIsFoundWhateverElseTheContentHolds)
{
    // A heading ahead of the entry in the content: the entries are no longer
    // the content's children 1, 2 and 3.
    VE::GameObject* heading = scene.NewImageRect("Heading", content->get_gameObject(), Vector2{0, 4});
    heading->get_transform()->SetAsFirstSibling();
    struct Case
    {
        int32_t entry;
        Lines raised;
    } cases[] = {{0, {"value 0"}}, {1, {"value 1"}}}; // each one off when picked
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        ClickCaption();
        ASSERT_EQ(dropdown->m_Entries->size, 3);
        Journal().clear();
        Click(Centre(Entry(c.entry)));
        ASSERT_FALSE(Journal().empty());
        // Just the first line is compared, because the blocker's end is noted after the value.
        EXPECT_EQ(Lines{Journal().front()}, c.raised);
        // An index taken from the entry's place among its siblings would be off here because of
        // the heading; the stored index must equal the picked entry's place among the options.
        EXPECT_EQ(dropdown->get_selectedIndex(), c.entry);
        Wait(0.2f);
        ASSERT_EQ(dropdown->m_OpenList, nullptr);
    }
}
} // namespace
