// The level chooser of the authoring scene in a playing world: one numbered
// button per level, a click carrying its number towards the game scene, one
// list per scene, and the carrier's choice lasting until the next carrier
// wakes.
#include "Runtime/camera/ScreenManager.h"
#include "managed/engine-api/Canvas.h"
#include "managed/game/screens/LevelNumberList.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/ui/Button.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/settings/SettingsTestWorld.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace settingstest;
using Game::LevelChoiceCarrier;
using Game::LevelNumberList;
namespace UI = VeltoEngine::UI;

// A list clones its button prefab once per level, and a click puts the button's number into the
// carrier's static Index before asking for the game scene. The list and the carrier both keep
// static state that outlives a test's world, so SetUp resets it. NewButtonPrefab and NewList
// supply the scene, with the count and prefab set before the list wakes. The tests then follow the
// number from label to Index, the single live list per scene, and how long a choice lasts.
class LevelNumberListTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        LevelNumberList::Instance = nullptr;
        LevelChoiceCarrier::Index = LevelChoiceCarrier::kNoChoice;
        Game::SceneLoader::Instance = nullptr;
        InitializeScreenManager();
        // A known starting value, so the first test can tell that the waking list changed the
        // timeout.
        GetScreenManager().SetSleepTimeout(-1);
    }
    void TearDown() override
    {
        LevelNumberList::Instance = nullptr;
        SettingsTest::TearDown();
    }
    // A button with a label child, under an inactive holder.
    VE::GameObject* NewButtonPrefab()
    {
        VE::GameObject* holder = world->NewGameObject("Prefabs");
        // An inactive parent keeps the prefab itself out of play while its own active flag stays
        // set, so clones placed under the list are live.
        holder->SetActive(false);
        VE::GameObject* button = world->NewGameObject("Number button");
        button->get_transform()->SetParent(holder->get_transform(), false);
        button->AddComponent<UI::Button>();
        VE::GameObject* label = world->NewGameObject("Label");
        // The label has to be the button's first child, because the test finds it with
        // GetChild(0).
        label->get_transform()->SetParent(button->get_transform(), false);
        label->AddComponent<VE::CanvasRenderer>();
        label->AddComponent<UI::Text>();
        return button;
    }
    LevelNumberList* NewList(int32_t count, VE::GameObject* prefab)
    {
        return AddScript<LevelNumberList>("Levels", [&](LevelNumberList* l) {
            l->count = count;
            l->buttonPrefab = prefab;
        });
    }
};

TEST_F(LevelNumberListTest, OneNumberedButtonPerLevelAndAClickCarriesItsNumberToTheGameScene)
{
    AddScript<LevelChoiceCarrier>("Carrier");
    LevelNumberList* list = NewList(3, NewButtonPrefab());
    // Read before any frame, so the change must come from the list waking.
    EXPECT_NE(GetScreenManager().GetSleepTimeout(), -1) << "the system's idle timer again";
    world->Frame();
    VE::Transform* buttons = list->get_transform();
    ASSERT_EQ(buttons->get_childCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        UI::Text* label = buttons->GetChild(i)->GetChild(0)->get_gameObject()->GetComponent<UI::Text>();
        // Labels count from 1 while children count from 0: child 0 shows "1" and child 2 shows
        // "3".
        EXPECT_EQ(kittest::Utf8(label->get_text()), std::to_string(i + 1));
    }
    // Opened just before the click, so only messages caused by the click are counted.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kCallback,
                                      velto::test::ScopedLogCapture::Console::kSilence);
    buttons->GetChild(1)->get_gameObject()->GetComponent<UI::Button>()->Activate();
    // Child 1 is labelled "2", and that number is carried, not the child's index.
    EXPECT_EQ(LevelChoiceCarrier::Index, 2);
    EXPECT_EQ(log.Count(std::string("Scene '") + Game::SceneNames::kGame + "'"), 1u) << "the game scene is asked for";
}

TEST_F(LevelNumberListTest, ASecondListInTheSceneDestroysItself)
{
    VE::GameObject* prefab = NewButtonPrefab();
    LevelNumberList* first = NewList(2, prefab);
    LevelNumberList* second = NewList(2, prefab);
    // The surplus list is gone only after a frame has run.
    world->Frame();
    EXPECT_EQ(LevelNumberList::Instance, first);
    EXPECT_FALSE(VE::EngineObject::op_Implicit(second));
    EXPECT_TRUE(VE::EngineObject::op_Implicit(first));

    // The list of a later scene takes over once the first is gone.
    VE::EngineObject::DestroyImmediate(first->get_gameObject());
    LevelNumberList* later = NewList(1, prefab);
    // No frame is needed: the new list claims the empty place as it wakes.
    EXPECT_EQ(LevelNumberList::Instance, later);
}

TEST_F(LevelNumberListTest, TheChoiceLastsUntilTheNextCarrierWakes)
{
    auto* carrier = AddScript<LevelChoiceCarrier>("Carrier");
    // SetUp already left this value, so the real proof of the reset is the last check, where Index
    // goes from 3 back to kNoChoice.
    EXPECT_EQ(LevelChoiceCarrier::Index, LevelChoiceCarrier::kNoChoice);
    LevelChoiceCarrier::Index = 3;
    // Destroyed at once, not at the end of a frame, so the next line reads Index with no carrier
    // left.
    VE::EngineObject::DestroyImmediate(carrier->get_gameObject()); // the menu scene goes
    EXPECT_EQ(LevelChoiceCarrier::Index, 3) << "the game scene still reads it";
    AddScript<LevelChoiceCarrier>("Next carrier");
    EXPECT_EQ(LevelChoiceCarrier::Index, LevelChoiceCarrier::kNoChoice);
}
} // namespace
