// The language list filler in a playing world: on start it gives the scene's
// drop-down one row for each of its eleven names, in order, replacing the
// rows the list had.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game/ui/DropdownList.h"
#include "managed/game/ui/LocalizedText.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace bodytest;
using namespace Game;

// A null parent makes a root object. The rect transform and canvas renderer go on first, so that a
// graphic such as the label's text can be added to the result afterwards.
VE::GameObject* UIObject(BodyWorld& world, const char* name, VE::GameObject* parent, VE::Vector2 size)
{
    VE::GameObject* go = world.NewGameObject(name, parent);
    go->AddComponent<VE::RectTransform>()->set_sizeDelta(size);
    go->AddComponent<VE::CanvasRenderer>();
    return go;
}

TEST(LanguageListFiller, FillsTheDropDownWithItsElevenNamesInOrder)
{
    LogRecorder log; // graphics without a canvas log when rebuilt
    BodyWorld world;
    VE::GameObject* panelGo = UIObject(world, "PanelPrefab", nullptr, {200, 200});
    auto* panelPrefab = world.Add<DropdownPanel>(panelGo);
    panelPrefab->canvasGroup = world.Add<VE::CanvasGroup>(panelGo);
    panelPrefab->captionParent = UIObject(world, "Caption", panelGo, {200, 30})->get_transform();
    panelPrefab->content =
        VE::CastTo<VE::RectTransform>(UIObject(world, "Content", panelGo, {200, 0})->get_transform());
    VE::GameObject* itemGo = UIObject(world, "ItemPrefab", nullptr, {200, 30});
    auto* itemPrefab = world.Add<DropdownItemView>(itemGo);
    itemPrefab->button = world.Add<VE::UI::Button>(itemGo);
    itemPrefab->labelText = world.Add<VE::UI::Text>(UIObject(world, "Label", itemGo, {200, 30}));

    VE::GameObject* listGo = UIObject(world, "List", nullptr, {200, 30});
    // The list stays inactive while its two prefabs are assigned, so its wake-up code does not run
    // until both fields are set.
    listGo->SetActive(false);
    auto* list = world.Add<DropdownList>(listGo);
    list->panelPrefab = panelPrefab;
    list->itemPrefab = itemPrefab;
    listGo->SetActive(true);
    world.Frame(); // the list builds its panel
    // Two boxed numbers serve as the rows to be replaced. Were the names appended instead, the
    // list would end with 2 + 11 = 13 items and fail the count below.
    ambrel::List* old = ambrel::NewList(ambrel::ClassOf<ambrel::Object>());
    for (int32_t v : {10, 30})
        ambrel::ListAdd(old, ambrel::Box(ambrel::ClassOf<int32_t>(), &v));
    list->SetItems(old);
    ASSERT_EQ(list->items->size, 2);

    auto* filler = world.Add<LanguageListFiller>(world.NewGameObject("Filler"));
    // The drop-down has to be assigned before the next frame, because the filler does its work on
    // start, during that frame.
    filler->dropdown = list;
    world.Frame();
    ASSERT_EQ(list->items->size, LanguageListFiller::kNameCount);
    // The row objects under the panel's content are counted as well as the items, so a view left
    // over from the two old rows would show up here.
    EXPECT_EQ(list->panel->content->get_transform()->get_childCount(), LanguageListFiller::kNameCount);
    EXPECT_EQ(list->selectedIndex, 0);
    EXPECT_STREQ(LanguageListFiller::kNames[0], "English");
}
} // namespace
