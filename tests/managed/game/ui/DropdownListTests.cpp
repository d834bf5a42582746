// The game's drop-down list in a playing world: the panel and caption it
// builds, rows laid out from the top of the content (a new list replaces the
// old one), selection, opening and closing, and the chosen item's value
// handed to the callback.
#include "managed/game/services/GameSettings.h"
#include "managed/game/ui/DropdownList.h"
#include "managed/ui/Button.h"
#include "managed/ui/Image.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace dropdowntest
{
// The delegate's target is made inside NewList() and not kept by the fixture, so the values it
// receives are collected here, in call order.
std::vector<int32_t> gChosen;

// A managed object that can be a delegate's target. It has to be registered below, because the
// delegate finds Record by its name.
struct ValueRecorder : ambrel::Object
{
    void Record(int32_t value) { gChosen.push_back(value); }
};
} // namespace dropdowntest

// The namespace and class name given here must agree with those in the registration that follows.
AMBREL_MANAGED_NAME(dropdowntest::ValueRecorder, "GameUITests", "ValueRecorder")

AMBREL_REGISTER(GameUITestClasses)
{
    ambrel::DefineClass<dropdowntest::ValueRecorder>("Assembly - GameUITests.dll", "GameUITests", "ValueRecorder")
        .Method<&dropdowntest::ValueRecorder::Record>("Record");
}

namespace
{
using namespace bodytest;
using namespace Game;
using VE::UI::Image;
using VE::UI::Text;

// The two prefabs are ordinary objects in the same world. The list copies them, so tests compare
// against them to tell a copy from its template.
class DropdownListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record outlives each fixture, so choices of an earlier test are dropped first.
        dropdowntest::gChosen.clear();
        // The panel prefab: caption area, content and blocker below a canvas group.
        VE::GameObject* panelGo = UIObject("PanelPrefab", nullptr, {200, 200});
        panelPrefab = world.Add<DropdownPanel>(panelGo);
        panelPrefab->canvasGroup = world.Add<VE::CanvasGroup>(panelGo);
        panelPrefab->captionParent = UIObject("Caption", panelGo, {200, 30})->get_transform();
        // The content starts with no height; its lower edge is expected to move down by 30 for
        // each row added.
        panelPrefab->content = VE::CastTo<VE::RectTransform>(UIObject("Content", panelGo, {200, 0})->get_transform());
        VE::GameObject* blocker = UIObject("Blocker", panelGo, {200, 200});
        panelPrefab->blocker = world.Add<Image>(blocker);
        // The item prefab: a 30-unit row with a label, a picture and a button.
        VE::GameObject* itemGo = UIObject("ItemPrefab", nullptr, {200, 30});
        itemPrefab = world.Add<DropdownItemView>(itemGo);
        itemPrefab->button = world.Add<VE::UI::Button>(itemGo);
        itemPrefab->labelText = world.Add<Text>(UIObject("Label", itemGo, {200, 30}));
        itemPrefab->image = world.Add<VE::UI::RawImage>(UIObject("Picture", itemGo, {30, 30}));
    }
    VE::GameObject* UIObject(const char* name, VE::GameObject* parent, VE::Vector2 size)
    {
        VE::GameObject* go = world.NewGameObject(name, parent);
        // The list and the tests cast these transforms to RectTransform, so the object needs one
        // before its transform is handed out.
        auto* rect = go->AddComponent<VE::RectTransform>();
        rect->set_sizeDelta(size);
        go->AddComponent<VE::CanvasRenderer>();
        return go;
    }
    DropdownList* NewList()
    {
        VE::GameObject* go = UIObject("List", nullptr, {200, 30});
        // Kept inactive until the prefabs and the callback are set, because the start that builds
        // the panel needs them. The frame after activation runs that start.
        go->SetActive(false);
        auto* list = world.Add<DropdownList>(go);
        list->panelPrefab = panelPrefab;
        list->itemPrefab = itemPrefab;
        auto* recorder = VE::New<dropdowntest::ValueRecorder>();
        // Binds the recorder to its method called Record with one parameter, the same name and
        // shape as registered above.
        list->onSelected = static_cast<DropdownSelected*>(ambrel::NewDelegate(
            VE::ManagedClassOf<DropdownSelected>(), recorder,
            VE::UI::DeclaredMethod(VE::ManagedClassOf<dropdowntest::ValueRecorder>(), "Record", 1)));
        go->SetActive(true);
        world.Frame();
        return list;
    }
    static ambrel::List* Languages(std::initializer_list<int32_t> values)
    {
        // The list holds objects, so each number goes in boxed, as its own copy.
        ambrel::List* list = ambrel::NewList(ambrel::ClassOf<ambrel::Object>());
        for (int32_t v : values)
            ambrel::ListAdd(list, ambrel::Box(ambrel::ClassOf<int32_t>(), &v));
        return list;
    }
    static DropdownItemView* Item(DropdownList* list, int i)
    {
        return static_cast<DropdownItemView*>(ambrel::ListGet(list->items, i));
    }
    // Returns null unless there is exactly one caption, so both a missing one and a leftover one
    // fail. After a change of selection, callers run a frame first so that the replaced caption is
    // gone.
    static DropdownItemView* Caption(DropdownList* list)
    {
        VE::Transform* parent = list->panel->captionParent;
        return parent->get_childCount() == 1 ? parent->GetChild(0)->get_gameObject()->GetComponent<DropdownItemView>()
                                             : nullptr;
    }
    static std::string Label(DropdownItemView* view)
    {
        // A label without text reads as empty, since a null string cannot be converted.
        return view->labelText->get_text() != nullptr ? ambrel::StringToUTF8(view->labelText->get_text()) : "";
    }

    // Declared before the world, so it is built first and destroyed last and also records what the
    // world logs while going down.
    LogRecorder log; // graphics without a canvas log when rebuilt
    BodyWorld world;
    DropdownPanel* panelPrefab = nullptr;
    DropdownItemView* itemPrefab = nullptr;
};

TEST_F(DropdownListTest, StartBuildsAClosedPanelOverTheListWithACaption)
{
    DropdownList* list = NewList();
    // Asks the engine whether the object is alive. A destroyed object's pointer is still non-null,
    // so a plain null check would not tell.
    ASSERT_TRUE(VE::EngineObject::op_Implicit(list->panel));
    EXPECT_NE(list->panel, panelPrefab);
    EXPECT_EQ(list->panel->get_transform()->get_parent(), list->get_transform());
    // Closed means fully transparent: the panel exists from the start on and is not built at
    // opening.
    EXPECT_FLOAT_EQ(list->panel->canvasGroup->get_alpha(), 0.0f);
    auto* rect = VE::CastTo<VE::RectTransform>(list->panel->get_transform());
    // Anchors from zero to one with no lower offset tie the panel to the list's own rectangle,
    // whatever its size.
    EXPECT_TRUE(rect->get_anchorMin() == VE::Vector2::get_zero());
    EXPECT_TRUE(rect->get_anchorMax() == VE::Vector2::get_one());
    EXPECT_TRUE(rect->get_offsetMin() == VE::Vector2::get_zero());
    ASSERT_NE(Caption(list), nullptr) << "one caption, from the item prefab";

    // A second build replaces the panel.
    DropdownPanel* first = list->panel;
    list->Build();
    world.Frame();
    // The old panel is destroyed by the end of the frame; first still points at it, which is why
    // its life is tested and not the pointer.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(first));
    EXPECT_TRUE(VE::EngineObject::op_Implicit(list->panel));
}

TEST_F(DropdownListTest, ANewListReplacesTheRowsFromTheTopAndSelectsItsFirst)
{
    DropdownList* list = NewList();
    list->SetItems(
        Languages({GameSettings::kLanguageEnglish, GameSettings::kLanguageRussian, GameSettings::kLanguageSpanish}));
    ASSERT_EQ(list->items->size, 3);
    for (int i = 0; i < 3; ++i)
    {
        auto* rect = VE::CastTo<VE::RectTransform>(Item(list, i)->get_transform());
        EXPECT_EQ(rect->get_parent(), list->panel->content);
        // Rows hang from the top: row 2 sits at -60 and reaches from -60 down to -90.
        EXPECT_FLOAT_EQ(rect->get_anchoredPosition().y, -30.0f * float(i)) << i;
        EXPECT_FLOAT_EQ(rect->get_offsetMax().y, -30.0f * float(i));
        EXPECT_FLOAT_EQ(rect->get_offsetMin().y, -30.0f * float(i + 1));
    }
    // Three rows of 30 units put the lower edge of the content at -90.
    EXPECT_FLOAT_EQ(list->panel->content->get_offsetMin().y, -90.0f);
    EXPECT_EQ(Label(Item(list, 1)), "Russian");
    EXPECT_EQ(Item(list, 2)->Value, GameSettings::kLanguageSpanish);
    // Nothing was selected by hand; filling the list picks its first item.
    EXPECT_EQ(list->selectedIndex, 0);

    // A shorter list than before, so rows left over would show as five children in place of two.
    // They are counted after a frame, once the old ones are destroyed.
    list->SetItems(Languages({GameSettings::kLanguageChineseSimplified, GameSettings::kLanguageEnglish}));
    world.Frame();
    ASSERT_EQ(list->items->size, 2);
    EXPECT_EQ(list->panel->content->get_childCount(), 2) << "the old rows are gone";
    EXPECT_FLOAT_EQ(VE::CastTo<VE::RectTransform>(Item(list, 0)->get_transform())->get_anchoredPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(list->panel->content->get_offsetMin().y, -60.0f);
    ASSERT_NE(Caption(list), nullptr);
    EXPECT_EQ(Caption(list)->Value, GameSettings::kLanguageChineseSimplified);
    // The label is a name looked up from the language number, as the items carry only numbers.
    EXPECT_EQ(Label(Caption(list)), "ChineseSimplified");
}

TEST_F(DropdownListTest, SelectionIgnoresIndicesOutOfRangeAndFindsValues)
{
    DropdownList* list = NewList();
    EXPECT_EQ(list->get_SelectedItem(), nullptr) << "no items yet";
    list->SetItems(Languages({GameSettings::kLanguageEnglish, GameSettings::kLanguageRussian}));
    // With two items, 2 is the first index past the end and -1 lies below the start; neither may
    // move the selection.
    for (int32_t bad : {2, -1})
    {
        list->Select(bad);
        EXPECT_EQ(list->selectedIndex, 0) << bad;
    }
    // Goes by value, not index: the row that carries Russian is at index 1.
    list->SelectById(GameSettings::kLanguageRussian);
    EXPECT_EQ(list->selectedIndex, 1);
    EXPECT_EQ(list->get_SelectedItem(), Item(list, 1));
    world.Frame();
    EXPECT_EQ(Caption(list)->Value, GameSettings::kLanguageRussian);
    // No row carries 99, so the selection stays on Russian and does not fall back to the first
    // item.
    list->SelectById(99);
    EXPECT_EQ(list->selectedIndex, 1);
}

TEST_F(DropdownListTest, TheCaptionOpensTheListAndARowChosenClosesItAndCallsBack)
{
    DropdownList* list = NewList();
    list->SetItems(Languages({GameSettings::kLanguageEnglish, GameSettings::kLanguageRussian}));
    world.Frame();
    // Opening leaves this caption in place, so the same pointer can be checked after the click.
    // After a choice it is fetched anew, as the caption then shows another item.
    DropdownItemView* caption = Caption(list);
    ASSERT_NE(caption, nullptr);
    caption->button->get_onClick()->Invoke();
    EXPECT_FLOAT_EQ(list->panel->canvasGroup->get_alpha(), 1.0f);
    EXPECT_TRUE(list->panel->blocker->get_enabled());
    EXPECT_FLOAT_EQ(caption->image->get_color().a, 0.0f) << "hidden under the open list";

    Item(list, 1)->button->get_onClick()->Invoke();
    // Comparing the whole vector shows that the callback ran exactly once and got the item's
    // value, not its index.
    EXPECT_EQ(dropdowntest::gChosen, std::vector<int32_t>{GameSettings::kLanguageRussian});
    EXPECT_EQ(list->selectedIndex, 1);
    EXPECT_FLOAT_EQ(list->panel->canvasGroup->get_alpha(), 0.0f);
    // With the list closed the blocker must be off again, or it would go on covering the area
    // below.
    EXPECT_FALSE(list->panel->blocker->get_enabled());
    world.Frame();
    ASSERT_NE(Caption(list), nullptr);
    EXPECT_EQ(Caption(list)->Value, GameSettings::kLanguageRussian);
    EXPECT_FLOAT_EQ(Caption(list)->image->get_color().a, 1.0f);
}
} // namespace
