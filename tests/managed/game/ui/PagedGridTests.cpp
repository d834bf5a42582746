// The skin grid in a playing world: views are spread over the pages (9 on
// the first, 10 on each later one) and a skin beyond the last page is placed
// nowhere; pages slide past the anchors with their dots, one slide at a
// time; each view shows its lock, selection and select button.
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/services/Skins.h"
#include "managed/game/ui/PagedGrid.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventData.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace bodytest;
using namespace Game;
using VE::UI::Image;

// Builds a catalogue and a grid around one shared view prefab. A test calls NewCatalogue, then
// NewGrid, then runs a frame, in which the grid creates its views; the static helpers read the
// result back from the pages and dots.
class PagedGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These statics outlive a single test, so they are cleared before the world gets a
        // collection of its own.
        SkinCollection::Instance = nullptr;
        SkinCollection::current = nullptr;
        // The view prefab: a button and image on the root, its markers below.
        VE::GameObject* root = world.NewGameObject("ItemPrefab");
        root->AddComponent<VE::RectTransform>();
        root->AddComponent<VE::CanvasRenderer>();
        prefab = world.Add<CatalogItemView>(root);
        prefab->image = world.Add<Image>(root);
        prefab->button = world.Add<VE::UI::Button>(root);
        prefab->selectedMarker = world.NewGameObject("Selected", root);
        prefab->selectButtonObject = world.NewGameObject("SelectButton", root);
        prefab->lockMarker = world.NewGameObject("Lock", root);
    }
    // Runs before the fixture's members are destroyed, so the statics do not keep pointing at
    // objects of a world that is gone.
    void TearDown() override
    {
        SkinCollection::Instance = nullptr;
        SkinCollection::current = nullptr;
    }

    // A catalogue of count skins "skin<i>", every third one not owned.
    void NewCatalogue(int count)
    {
        VE::GameObject* go = world.NewGameObject("Skins");
        // Kept inactive until the array is complete: the collection picks its current skin when it
        // wakes, and needs the skins to be there.
        go->SetActive(false);
        auto* catalogue = world.Add<SkinCollection>(go);
        catalogue->skins =
            static_cast<ambrel::ArrayOf<SkinItem*>*>(ambrel::NewArray(VE::ManagedClassOf<SkinItem>(), size_t(count)));
        for (int i = 0; i < count; ++i)
        {
            auto* item = VE::New<SkinItem>();
            item->id = ambrel::NewString(("skin" + std::to_string(i)).c_str());
            // Indices 2, 5, 8 and so on are not owned. In a catalogue of four that leaves skin2 as
            // the one locked skin.
            item->owned = i % 3 != 2;
            (*catalogue->skins)[size_t(i)] = item;
        }
        go->SetActive(true);
    }
    // Makes pageCount empty pages and as many dots, where dot i belongs to page i. The grid is
    // activated last, once its prefab, arrays and anchors are all set.
    PagedGrid* NewGrid(int pageCount)
    {
        VE::GameObject* go = world.NewGameObject("Grid");
        go->SetActive(false);
        auto* grid = world.Add<PagedGrid>(go);
        grid->itemPrefab = prefab;
        grid->pages = static_cast<ambrel::ArrayOf<VE::Transform*>*>(
            ambrel::NewArray(VE::ManagedClassOf<VE::Transform>(), size_t(pageCount)));
        grid->pageDots = static_cast<ambrel::ArrayOf<TwoStateSwitch*>*>(
            ambrel::NewArray(VE::ManagedClassOf<TwoStateSwitch>(), size_t(pageCount)));
        for (int i = 0; i < pageCount; ++i)
        {
            (*grid->pages)[size_t(i)] = world.NewGameObject(("Page" + std::to_string(i)).c_str())->get_transform();
            auto* dot = world.Add<TwoStateSwitch>(world.NewGameObject("Dot"));
            // A dot is a two-state switch that fades between two graphics, so it needs both of
            // them before the grid sets its state.
            dot->onGraphic = NewImage("DotOn");
            dot->offGraphic = NewImage("DotOff");
            (*grid->pageDots)[size_t(i)] = dot;
        }
        // The anchors differ in x by 10, so a page's x alone tells where it rests: -10 is past, 0
        // is current and 10 is still to come.
        grid->leftAnchor = Anchor("Left", -10.0f);
        grid->centreAnchor = Anchor("Centre", 0.0f);
        grid->rightAnchor = Anchor("Right", 10.0f);
        go->SetActive(true);
        return grid;
    }
    Image* NewImage(const char* name)
    {
        VE::GameObject* go = world.NewGameObject(name);
        go->AddComponent<VE::RectTransform>();
        go->AddComponent<VE::CanvasRenderer>();
        return world.Add<Image>(go);
    }
    VE::Transform* Anchor(const char* name, float x)
    {
        VE::GameObject* go = world.NewGameObject(name);
        world.SetPosition(go, x, 1.0f);
        return go->get_transform();
    }
    static std::vector<int> ChildCounts(PagedGrid* grid)
    {
        std::vector<int> counts;
        for (VE::Transform* page : *grid->pages)
            counts.push_back(page->get_childCount());
        return counts;
    }
    // Reads the world position, which can be compared directly with the anchors' positions.
    static float PageX(PagedGrid* grid, int page) { return (*grid->pages)[size_t(page)]->get_position().x; }
    // Reads the logical state of the switches, not their graphics. It changes as soon as a dot is
    // set, so it can be checked while the fade is still running.
    static std::vector<bool> Dots(PagedGrid* grid)
    {
        std::vector<bool> on;
        for (TwoStateSwitch* dot : *grid->pageDots)
            on.push_back(dot->isOn);
        return on;
    }
    // The index is the view's place among the page's children, not its place in the catalogue, and
    // must be below the page's child count.
    static CatalogItemView* View(PagedGrid* grid, int page, int index)
    {
        return (*grid->pages)[size_t(page)]->GetChild(index)->get_gameObject()->GetComponent<CatalogItemView>();
    }

    // Declared before the world, so it is destroyed after it and also records what is logged while
    // the world is set up and torn down.
    LogRecorder log; // graphics without a canvas log when rebuilt
    BodyWorld world;
    CatalogItemView* prefab = nullptr;
};

TEST_F(PagedGridTest, TwentyFiveSkinsFillThreePagesWithNineTenAndSix)
{
    NewCatalogue(25);
    PagedGrid* grid = NewGrid(3);
    world.Frame();
    EXPECT_EQ(ChildCounts(grid), (std::vector<int>{9, 10, 6}));
    // In catalogue order, each view set up with its skin.
    EXPECT_EQ(ambrel::StringToUTF8(View(grid, 0, 0)->record->id), "skin0");
    // The first page takes skins 0 to 8, so the second starts at 9. The last view of the third
    // page is 9 + 10 + 5 = 24.
    EXPECT_EQ(ambrel::StringToUTF8(View(grid, 1, 0)->record->id), "skin9");
    EXPECT_EQ(ambrel::StringToUTF8(View(grid, 2, 5)->record->id), "skin24");
    EXPECT_FALSE(View(grid, 0, 0)->lockMarker->get_activeSelf());
    EXPECT_TRUE(View(grid, 0, 2)->lockMarker->get_activeSelf()) << "not owned";
    // Laid out: the current page in the centre, the later ones to the right.
    EXPECT_FLOAT_EQ(PageX(grid, 0), 0.0f);
    // The later pages all wait at the right anchor, one on top of the other, and are not lined up
    // at 10, 20 and so on.
    EXPECT_FLOAT_EQ(PageX(grid, 1), 10.0f);
    EXPECT_FLOAT_EQ(PageX(grid, 2), 10.0f);
    EXPECT_EQ(Dots(grid), (std::vector<bool>{true, false, false}));
}

// More skins than the pages hold: the rest are placed nowhere, each with a
// warning, instead of on a page that does not exist.
TEST_F(PagedGridTest, ASkinBeyondTheLastPageIsLeftOutWithAWarning)
{
    // Three pages hold 9 + 10 + 10 = 29 skins, so of the indices 0 to 30 the last two, 29 and 30,
    // find no page.
    NewCatalogue(31);
    PagedGrid* grid = NewGrid(3);
    // Drops what building the scene logged, so the counts below cover just the frame in which the
    // grid is filled.
    log.Clear();
    world.Frame();
    EXPECT_EQ(ChildCounts(grid), (std::vector<int>{9, 10, 10}));
    EXPECT_EQ(log.CountExact(std::string(PagedGrid::kNoPageText) + "29"), 1u);
    EXPECT_EQ(log.CountExact(std::string(PagedGrid::kNoPageText) + "30"), 1u);
    EXPECT_FLOAT_EQ(PageX(grid, 0), 0.0f) << "laid out all the same";
}

TEST_F(PagedGridTest, NextAndPrevSlideOnePageAtATimeAndStopAtTheEnds)
{
    NewCatalogue(25);
    PagedGrid* grid = NewGrid(3);
    world.Frame();
    EXPECT_FLOAT_EQ(grid->slideTime, 0.5f);
    // A refused step must leave busy false as well as the page unchanged, or the Next that follows
    // would be ignored.
    grid->Prev();
    EXPECT_EQ(grid->currentPage, 0) << "nothing before the first page";
    EXPECT_FALSE(grid->busy);

    grid->Next();
    EXPECT_EQ(grid->currentPage, 1);
    EXPECT_TRUE(grid->busy);
    // The page number and the dots change when the slide starts, not when it ends.
    EXPECT_EQ(Dots(grid), (std::vector<bool>{false, true, false}));
    grid->Next();
    EXPECT_EQ(grid->currentPage, 1) << "not during a slide";
    // A frame lasts 0.02 s, so this is 0.2 s into a slide of 0.5 s and the old page is somewhere
    // between the centre and the left anchor.
    world.Frames(10);
    EXPECT_LT(PageX(grid, 0), 0.0f);
    EXPECT_GT(PageX(grid, 0), -10.0f);
    // Together with the 10 frames before, 30 frames make 0.6 s, enough for the slide to end and
    // clear busy.
    world.Frames(20);
    EXPECT_FALSE(grid->busy);
    EXPECT_FLOAT_EQ(PageX(grid, 0), -10.0f);
    EXPECT_FLOAT_EQ(PageX(grid, 1), 0.0f);
    // The Next made during the slide was dropped, not queued: the third page has not left the
    // right anchor.
    EXPECT_FLOAT_EQ(PageX(grid, 2), 10.0f);

    grid->Next();
    world.Frames(30);
    EXPECT_EQ(grid->currentPage, 2);
    grid->Next();
    EXPECT_EQ(grid->currentPage, 2) << "nothing after the last page";
    EXPECT_FALSE(grid->busy);

    // A sideways swipe to the right goes back; a mostly upward one does nothing.
    auto* swipe =
        static_cast<VE::UI::PointerEventRecord*>(ambrel::NewObject(VE::ManagedClassOf<VE::UI::PointerEventRecord>()));
    // The move is 5 across and 30 up, so the vertical part is larger and the grid ignores the
    // swipe. With the two numbers exchanged it counts as sideways, and its positive x leads to the
    // previous page.
    swipe->m_MoveDelta = VE::Vector2{5.0f, 30.0f};
    grid->OnEndDrag(swipe);
    EXPECT_EQ(grid->currentPage, 2);
    swipe->m_MoveDelta = VE::Vector2{30.0f, 5.0f};
    grid->OnEndDrag(swipe);
    EXPECT_EQ(grid->currentPage, 1);
    EXPECT_EQ(Dots(grid), (std::vector<bool>{false, true, false}));
    world.Frames(30);
    // Going back slides the other way: the page that was current returns to the right anchor, and
    // the previous one comes in to the centre.
    EXPECT_FLOAT_EQ(PageX(grid, 2), 10.0f);
    EXPECT_FLOAT_EQ(PageX(grid, 1), 0.0f);
}

TEST_F(PagedGridTest, AViewSelectsItsOwnedSkinAndShowsWhetherItIsCurrent)
{
    NewCatalogue(4);
    PagedGrid* grid = NewGrid(1);
    world.Frames(2);
    ASSERT_NE(SkinCollection::current, nullptr);
    CatalogItemView* first = View(grid, 0, 0);  // skin0, current after awake
    CatalogItemView* second = View(grid, 0, 1); // skin1, owned
    CatalogItemView* locked = View(grid, 0, 2); // skin2, not owned
    // The marker and the select button are opposites for an owned skin: the current one shows the
    // marker, another one offers the button.
    EXPECT_TRUE(first->selectedMarker->get_activeSelf());
    EXPECT_FALSE(first->selectButtonObject->get_activeSelf());
    EXPECT_FALSE(second->selectedMarker->get_activeSelf());
    EXPECT_TRUE(second->selectButtonObject->get_activeSelf());

    // Clicks through the button's own event, which also proves that the view attached its handler.
    // The current skin changes within the call, while the markers are checked after a further
    // frame.
    second->button->get_onClick()->Invoke();
    EXPECT_EQ(SkinCollection::current, second->record);
    world.Frame();
    EXPECT_TRUE(second->selectedMarker->get_activeSelf());
    EXPECT_FALSE(first->selectedMarker->get_activeSelf());

    // The view of a locked skin still receives the click, but must leave the current skin as it
    // was.
    locked->button->get_onClick()->Invoke();
    EXPECT_EQ(SkinCollection::current, second->record) << "a skin not owned is not chosen";
}
} // namespace
