// The built play scene on the player: the hud and its menu, the button that
// clears the bodies in play, the level table's comment bubbles, a group's
// first tutorial, the burst a hit target leaves, the launcher that brings
// and throws the bodies, and the result panel over the stopped level.
#include "managed/kits/localization/LanguageManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PreloadManager.h"
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Audio.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Particles.h"
#include "managed/engine-api/Resources.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/common/ShaderProperties.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/LevelTable.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/screens/GameHud.h"
#include "managed/game/screens/GameSceneUI.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/screens/TapSpawner.h"
#include "managed/game/screens/Tutorial.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/services/PrefabRegistry.h"
#include "managed/game/ui/LocalizedText.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/Image.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/managed/game/content/BuiltGameTest.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/GameContent.h"
#include "tools/databuild/SampleContent.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
namespace VE = VeltoEngine;

std::string Utf8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string();
}

ambrel::String* Str(const std::string& s)
{
    return ambrel::NewString(s.c_str());
}

template <typename T> T* FindOne()
{
    return VE::EngineObject::FindObjectOfType<T>();
}

template <typename T> int32_t CountOf()
{
    auto* found = VE::EngineObject::FindObjectsOfType(VE::TypeOf<T>());
    return found != nullptr ? int32_t(found->length) : 0;
}

class BuiltPlayScene : public BuiltGameTest
{
protected:
    void EnterGame()
    {
        ASSERT_TRUE(RunUntilScene(1, 300)) << m_Console.ConsoleText();
        Game::SceneLoader::Load(Str(Game::SceneNames::kGame));
        ASSERT_TRUE(RunUntilScene(2, 300)) << m_Console.ConsoleText();
        Frames(3);
        m_Controller = FindOne<Game::TargetLevelController>();
        ASSERT_NE(m_Controller, nullptr) << m_Console.ConsoleText();
    }

    // The button's stored click listeners, as a click calls them.
    static void Click(VE::GameObject* button)
    {
        ASSERT_NE(button, nullptr);
        auto* b = button->GetComponent<VE::UI::Button>();
        ASSERT_NE(b, nullptr);
        b->get_onClick()->Invoke();
    }

    static VE::GameObject* ObjectAt(const char* path)
    {
        ::Transform* t = FindGameObjectByPath(path);
        return t != nullptr ? reinterpret_cast<VE::GameObject*>(databuild::ManagedWrapperOf(&t->GetGameObject()))
                            : nullptr;
    }

    void ExpectNoScriptErrors()
    {
        EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
        EXPECT_FALSE(m_Console.ConsoleContains("Script error")) << m_Console.ConsoleText();
        EXPECT_FALSE(m_Console.ConsoleContains("was not loaded")) << m_Console.ConsoleText();
    }

    // A pointer record at a screen point, its current raycast the first hit
    // of the scene's raycasters there (and, given one, the press's raycast).
    static VE::UI::PointerEventRecord* PointerAt(VE::Vector3 screen, const VE::UI::RaycastHitInfo* press = nullptr)
    {
        auto* events = FindOne<VE::UI::EventSystem>();
        auto* record = static_cast<VE::UI::PointerEventRecord*>(
            ambrel::NewObject(VE::ManagedClassOf<VE::UI::PointerEventRecord>()));
        record->Ctor(events);
        record->m_PointerPosition = VE::Vector2{screen.x, screen.y};
        ambrel::List* hits = VE::UI::HitList::New();
        events->RaycastAll(record, hits);
        if (hits->size > 0)
            record->m_PointerCurrentRaycast = VE::UI::HitList::At(hits, 0);
        if (press != nullptr)
            record->m_PointerPressRaycast = *press;
        return record;
    }

    // Whether a press at the screen point lands on something that brings a body.
    static bool PressBringsABody(VE::Vector3 screen, VE::UI::RaycastHitInfo* hit = nullptr)
    {
        auto* events = FindOne<VE::UI::EventSystem>();
        auto* record = PointerAt(screen);
        ambrel::List* hits = VE::UI::HitList::New();
        events->RaycastAll(record, hits);
        for (int32_t i = 0; i < hits->size; ++i)
        {
            VE::GameObject* over = VE::UI::HitList::At(hits, i).m_HitObject;
            if (over != nullptr && over->GetComponent<Game::TapSpawner>() != nullptr)
            {
                if (hit != nullptr)
                    *hit = VE::UI::HitList::At(hits, i);
                return true;
            }
        }
        return false;
    }

    VE::Vector3 LauncherOnScreen()
    {
        return VE::Camera::get_main()->WorldToScreenPoint(m_Controller->character->get_transform()->get_position());
    }

    Game::TargetLevelController* m_Controller = nullptr;
};

TEST_F(BuiltPlayScene, ABodyComesOnlyFromTheLauncherAndOnePressPullAndReleaseThrowsIt)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    SetRenderingSizeFromSurface(640, 960);
    Frames(2);
    EXPECT_EQ(ObjectAt("Background"), nullptr) << "no cover over the level brings bodies";
    auto* pad = FindOne<Game::TapSpawner>();
    ASSERT_NE(pad, nullptr);
    const VE::Vector3 launcher = m_Controller->character->get_transform()->get_position();
    EXPECT_FLOAT_EQ(pad->get_transform()->get_position().x, launcher.x) << "the pad stands at the launcher";
    EXPECT_NEAR(pad->get_transform()->get_position().y, launcher.y + Game::kBodyAboveLauncher / 2.0f, 1e-4f);
    // The body waits where the levels' hints throw from.
    const VE::Vector3 start = launcher + VE::Vector3{0.0f, Game::kBodyAboveLauncher, 0.0f};

    // Presses just above the target or far from the launcher bring nothing;
    // the launcher's own place does.
    auto* target = FindOne<Game::Target>();
    ASSERT_NE(target, nullptr);
    VE::Camera* camera = VE::Camera::get_main();
    const VE::Vector3 aboveTarget =
        camera->WorldToScreenPoint(target->get_transform()->get_position() + VE::Vector3{0.0f, 1.0f, 0.0f});
    const VE::Vector3 farAway = camera->WorldToScreenPoint(launcher + VE::Vector3{0.0f, 6.0f, 0.0f});
    EXPECT_FALSE(PressBringsABody(aboveTarget));
    EXPECT_FALSE(PressBringsABody(farAway));
    VE::UI::RaycastHitInfo padHit{};
    ASSERT_TRUE(PressBringsABody(LauncherOnScreen(), &padHit));

    // One gesture on the launcher: the body appears there, follows the pull
    // and is thrown on release.
    pad->OnPointerDown(PointerAt(LauncherOnScreen(), &padHit));
    ASSERT_TRUE(m_Controller->HasBodies() || m_Controller->currentBody != nullptr);
    VE::GameObject* body = m_Controller->currentBody;
    ASSERT_NE(body, nullptr);
    auto* thrown = body->GetComponent<Game::ThrownBody>();
    EXPECT_FLOAT_EQ(body->get_transform()->get_position().x, start.x);
    EXPECT_FLOAT_EQ(body->get_transform()->get_position().y, start.y);
    EXPECT_TRUE(thrown->aiming);
    EXPECT_FLOAT_EQ(thrown->pull.get_magnitude(), 0.0f) << "the press is on the body itself";
    const VE::Vector3 pulled = camera->WorldToScreenPoint(start + VE::Vector3{-1.0f, -2.0f, 0.0f});
    pad->OnDrag(PointerAt(pulled, &padHit));
    EXPECT_NEAR(thrown->pull.x, 1.0f, 1e-3f);
    EXPECT_NEAR(thrown->pull.y, 2.0f, 1e-3f);
    pad->OnPointerUp(PointerAt(pulled, &padHit));
    EXPECT_TRUE(thrown->thrown);
    EXPECT_FALSE(thrown->aiming);
    Frames(5);
    EXPECT_GT(body->get_transform()->get_position().y, start.y) << "the throw goes up and away";

    // While the thrown body is in play the launcher brings no other.
    pad->OnPointerDown(PointerAt(LauncherOnScreen(), &padHit));
    pad->OnPointerUp(PointerAt(LauncherOnScreen(), &padHit));
    EXPECT_EQ(m_Controller->bodies->size, 1);
    ExpectNoScriptErrors();
}

TEST_F(BuiltPlayScene, AShortPullSpringsTheBodyBackAndTellsThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    SetRenderingSizeFromSurface(640, 960);
    Frames(2);
    auto* pad = FindOne<Game::TapSpawner>();
    ASSERT_NE(pad, nullptr);
    VE::UI::RaycastHitInfo padHit{};
    ASSERT_TRUE(PressBringsABody(LauncherOnScreen(), &padHit));
    ASSERT_NE(Game::ShortPullNotice::instance, nullptr);
    VE::GameObject* notice = Game::ShortPullNotice::instance->get_gameObject();
    EXPECT_FALSE(notice->get_activeSelf()) << "hidden until a pull falls short";

    // A pull of 0.3 units is dragged, turns the body, and is let go.
    VE::Camera* camera = VE::Camera::get_main();
    const VE::Vector3 launcher = m_Controller->character->get_transform()->get_position();
    const VE::Vector3 start = launcher + VE::Vector3{0.0f, Game::kBodyAboveLauncher, 0.0f};
    const VE::Vector3 near = camera->WorldToScreenPoint(start + VE::Vector3{-0.3f, 0.0f, 0.0f});
    pad->OnPointerDown(PointerAt(LauncherOnScreen(), &padHit));
    VE::GameObject* body = m_Controller->currentBody;
    ASSERT_NE(body, nullptr);
    auto* thrown = body->GetComponent<Game::ThrownBody>();
    body->get_transform()->set_up(VE::Vector3{1.0f, 0.0f, 0.0f});
    pad->OnDrag(PointerAt(near, &padHit));
    pad->OnPointerUp(PointerAt(near, &padHit));
    EXPECT_FALSE(thrown->thrown);
    EXPECT_FLOAT_EQ(thrown->pull.get_magnitude(), 0.0f) << "sprung back";
    EXPECT_NEAR(body->get_transform()->get_up().y, 1.0f, 1e-4f) << "upright again";
    EXPECT_TRUE(notice->get_activeSelf()) << "the player is told why nothing flew";
    Frames(1);
    auto* label = notice->get_transform()->Find(Str("Label"))->GetComponent<VE::UI::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Utf8(label->get_text()), "Pull further back to throw");
    Frames(90);
    EXPECT_FALSE(notice->get_activeSelf()) << "the word goes after a moment";
    EXPECT_FLOAT_EQ(body->get_transform()->get_position().y, start.y) << "the body waits on the launcher";

    // The next press on the launcher takes the same waiting body and throws it.
    const VE::Vector3 far = camera->WorldToScreenPoint(start + VE::Vector3{-1.5f, -1.5f, 0.0f});
    pad->OnPointerDown(PointerAt(LauncherOnScreen(), &padHit));
    pad->OnDrag(PointerAt(far, &padHit));
    pad->OnPointerUp(PointerAt(far, &padHit));
    EXPECT_EQ(m_Controller->currentBody, body);
    EXPECT_EQ(m_Controller->bodies->size, 1);
    EXPECT_TRUE(thrown->thrown);
    EXPECT_FALSE(notice->get_activeSelf());
    ExpectNoScriptErrors();
}

// The short pull's word answers that pull only: a good throw right after it
// takes it away at once.
TEST_F(BuiltPlayScene, TheShortPullNoticeGoesWithTheNextGoodThrow)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    SetRenderingSizeFromSurface(640, 960);
    Frames(2);
    auto* pad = FindOne<Game::TapSpawner>();
    ASSERT_NE(pad, nullptr);
    VE::UI::RaycastHitInfo padHit{};
    ASSERT_TRUE(PressBringsABody(LauncherOnScreen(), &padHit));
    VE::GameObject* notice = Game::ShortPullNotice::instance->get_gameObject();
    VE::Camera* camera = VE::Camera::get_main();
    const VE::Vector3 start =
        m_Controller->character->get_transform()->get_position() + VE::Vector3{0.0f, Game::kBodyAboveLauncher, 0.0f};
    const struct
    {
        float pull;
        bool noticed;
    } gestures[] = {{0.3f, true}, {1.5f, false}};
    for (const auto& g : gestures)
    {
        const VE::Vector3 to = camera->WorldToScreenPoint(start + VE::Vector3{-g.pull, -g.pull, 0.0f});
        pad->OnPointerDown(PointerAt(LauncherOnScreen(), &padHit));
        pad->OnDrag(PointerAt(to, &padHit));
        pad->OnPointerUp(PointerAt(to, &padHit));
        Frames(1);
        EXPECT_EQ(notice->get_activeSelf(), g.noticed) << g.pull;
    }
    ExpectNoScriptErrors();
}

TEST_F(BuiltPlayScene, TheHudShowsHintsAndCoinsAndItsMenuSlidesDownAndBack)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    Game::GameHud* hud = FindOne<Game::GameHud>();
    ASSERT_NE(hud, nullptr);
    Game::GameSettings* settings = Game::GameSettings::Instance;
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(hud->hintsText, nullptr);
    ASSERT_NE(hud->coinsText, nullptr);
    EXPECT_EQ(Utf8(hud->hintsText->get_text()), std::to_string(settings->hints));
    EXPECT_EQ(Utf8(hud->coinsText->get_text()), "x " + std::to_string(settings->coins));
    EXPECT_EQ(hud->spawnCamera, VE::Camera::get_main());
    // The sounds the force areas and targets place need a listener.
    EXPECT_NE(FindOne<VE::AudioListener>(), nullptr);

    ASSERT_NE(hud->menuAnimator, nullptr);
    EXPECT_FALSE(hud->MenuShown()) << "closed at the start";
    EXPECT_FALSE(hud->menuBlocker->get_activeSelf());
    // The tab opens it: the slide ends with the menu's top at the screen's.
    Click(ObjectAt("Hud/Menu tab"));
    EXPECT_TRUE(hud->menuBlocker->get_activeSelf());
    Frames(20);
    EXPECT_TRUE(hud->MenuShown());
    Click(ObjectAt("Hud/Menu/Bar/Close"));
    Frames(20);
    EXPECT_FALSE(hud->MenuShown());
    EXPECT_FALSE(hud->menuBlocker->get_activeSelf());

    // The palette drops its pebble in front of the level, where it was let go
    // (on a screen of the run's size: the player here has none).
    SetRenderingSizeFromSurface(640, 960);
    VE::GameObject* pebble = hud->SpawnAt(VE::Vector2{320.0f, 700.0f});
    ASSERT_NE(pebble, nullptr);
    const VE::Vector3 at = pebble->get_transform()->get_position();
    const VE::Vector3 expected = VE::Camera::get_main()->ScreenToWorldPoint(VE::Vector3{320.0f, 700.0f, 0.0f});
    EXPECT_FLOAT_EQ(at.x, expected.x);
    EXPECT_FLOAT_EQ(at.y, expected.y);
    EXPECT_FLOAT_EQ(at.z, Game::GameHud::kSpawnDepth);
    EXPECT_NE(pebble->GetComponent<VE::Renderer>(), nullptr);

    // A hint spent from the menu leaves one less.
    const int32_t hints = settings->hints;
    ASSERT_GT(hints, 0);
    Click(ObjectAt("Hud/Menu/Bar/Hint"));
    Frames(1);
    EXPECT_EQ(settings->hints, hints - 1);
    EXPECT_EQ(Utf8(hud->hintsText->get_text()), std::to_string(hints - 1));
    // Without hints the panel says so; a press on it puts it away.
    settings->hints = 0;
    Click(ObjectAt("Hud/Menu/Bar/Hint"));
    ASSERT_TRUE(hud->noHintsPanel->get_activeSelf());
    Click(hud->noHintsPanel);
    EXPECT_FALSE(hud->noHintsPanel->get_activeSelf());
    ExpectNoScriptErrors();
}

TEST_F(BuiltPlayScene, ClearBodiesAfterAThrowTakesTheBodiesAndTheThrowWithThem)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    ASSERT_NE(Game::ClearBodiesButton::instance, nullptr);
    VE::GameObject* button = Game::ClearBodiesButton::instance->get_gameObject();
    EXPECT_EQ(Utf8(button->get_name()), "Clear bodies");
    EXPECT_FALSE(button->get_activeSelf()) << "hidden until a body is thrown";
    // A throw away from the target, so that the body stays in play.
    VE::GameObject* body = m_Controller->Spawn(VE::Vector3{-3.0f, -5.0f, 0.0f});
    ASSERT_NE(body, nullptr);
    body->GetComponent<Game::ThrownBody>()->Throw(VE::Vector3{0.2f, 0.3f, 0.0f});
    Frames(5);
    ASSERT_TRUE(m_Controller->HasBodies()) << m_Console.ConsoleText();
    EXPECT_TRUE(button->get_activeSelf()) << "shown by the throw";
    const int32_t throwsBefore = m_Controller->throwsLeft;

    // The button woke before the spawner made the level: a press still
    // reaches the level in play.
    Click(button);
    Frames(2);
    EXPECT_FALSE(m_Controller->HasBodies());
    EXPECT_FALSE(VE::EngineObject::op_Implicit(body)) << "the body is gone";
    EXPECT_FALSE(button->get_activeSelf());
    EXPECT_EQ(m_Controller->throwsLeft, throwsBefore - 1) << "the next body spends a throw";
    ExpectNoScriptErrors();
}

TEST_F(BuiltPlayScene, TheFirstLevelsTutorialShowsItsStepsOneAfterAnother)
{
    // Each group's first level teaches the group's idea first; the others
    // have no tutorial.
    Game::PrefabRegistry* registry = Game::PrefabRegistry::Instance;
    ASSERT_NE(registry, nullptr) << m_Console.ConsoleText();
    for (int group = 1; group <= 5; ++group)
        for (int level : {1, 2})
        {
            const std::string name = "G" + std::to_string(group) + "_" + std::to_string(level);
            VE::GameObject* prefab = registry->FindPrefab(Str(name));
            ASSERT_NE(prefab, nullptr) << name;
            // The prefab lies in an inactive holder: its parts count as inactive.
            auto* sequences = prefab->GetComponentsInChildren<Game::TutorialSequence>(true);
            const uintptr_t count = sequences != nullptr ? sequences->length : 0;
            if (level != 1)
            {
                EXPECT_EQ(count, 0u) << name;
                continue;
            }
            ASSERT_EQ(count, 1u) << name;
            Game::TutorialSequence* sequence = (*sequences)[0];
            ASSERT_EQ(sequence->steps->size, 2) << name;
            auto* first = static_cast<Game::CanvasGroupStep*>(ambrel::ListGet(sequence->steps, 0));
            auto* key = first->get_transform()->Find(Str("Text"))->GetComponent<Game::LocalizedText>();
            ASSERT_NE(key, nullptr) << name;
            EXPECT_EQ(Utf8(key->key), "Tutorial.Group" + std::to_string(group));
        }

    ASSERT_NO_FATAL_FAILURE(EnterGame());
    Game::TutorialSequence* sequence = FindOne<Game::TutorialSequence>();
    ASSERT_NE(sequence, nullptr) << "G1_1 teaches its idea";
    ASSERT_EQ(sequence->steps->size, 2);
    auto* first = static_cast<Game::CanvasGroupStep*>(ambrel::ListGet(sequence->steps, 0));
    auto* second = static_cast<Game::CanvasGroupStep*>(ambrel::ListGet(sequence->steps, 1));
    Game::TutorialSuspended* suspended = FindOne<Game::TutorialSuspended>();
    ASSERT_NE(suspended, nullptr);
    Frames(15);
    EXPECT_FLOAT_EQ(first->group->get_alpha(), 1.0f) << "the first step faded in";
    EXPECT_FLOAT_EQ(second->group->get_alpha(), 0.0f);
    EXPECT_FALSE(suspended->get_enabled()) << "held back while the tutorial runs";
    auto* text = first->get_transform()->Find(Str("Text"))->GetComponent<VE::UI::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(Utf8(text->get_text()).find("Pull the ball"), std::string::npos) << Utf8(text->get_text());

    // Its button asks for the next: the first fades out, a pause, the second in.
    Click(ObjectAt("G1_1(Clone)/Tutorial/Step 1/Next"));
    Frames(35);
    EXPECT_FLOAT_EQ(first->group->get_alpha(), 0.0f);
    EXPECT_FLOAT_EQ(second->group->get_alpha(), 1.0f);
    EXPECT_FALSE(suspended->get_enabled());
    // The hud's pebble is met here first: the step says what it is for.
    const std::string secondText =
        Utf8(second->get_transform()->Find(Str("Text"))->GetComponent<VE::UI::Text>()->get_text());
    EXPECT_NE(secondText.find("pebble"), std::string::npos) << secondText;
    EXPECT_NE(ObjectAt("Hud/Pebble"), nullptr) << "the palette item the step speaks of";
    Click(ObjectAt("G1_1(Clone)/Tutorial/Step 2/Next"));
    Frames(35);
    EXPECT_FLOAT_EQ(second->group->get_alpha(), 0.0f);
    EXPECT_TRUE(suspended->get_enabled()) << "released after the last step";
    ExpectNoScriptErrors();
}

TEST_F(BuiltPlayScene, AHitTargetBreaksIntoTheBurstInItsColoursAndTheTableComments)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    // The burst is the resource the break loads, with its material, read
    // again once nobody holds it.
    VE::Resources::UnloadUnusedAssets();
    Frames(3);
    auto* prefab = VE::Resources::Load<VE::GameObject>(Str(Game::TargetBreak::kBurstPrefabPath));
    ASSERT_NE(prefab, nullptr) << m_Console.ConsoleText();
    ASSERT_NE(prefab->GetComponent<VE::ParticleSystem>(), nullptr);
    auto* shared = prefab->GetComponent<VE::Renderer>()->get_sharedMaterials();
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->length, 1u);
    EXPECT_NE((*shared)[0], nullptr) << "the burst's material loads with it\n" << m_Console.ConsoleText();
    EXPECT_FALSE(m_Console.ConsoleContains("Recursive Serialization")) << m_Console.ConsoleText();

    // The level table comments at a target of the level.
    Game::LevelTable* table = FindOne<Game::LevelTable>();
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->textAsset, nullptr) << "the comment file of the language";
    Frames(5);
    ASSERT_GT(table->targets->size, 0);
    table->SpawnComment();
    Frames(1);
    auto* bubble = FindOne<Game::CommentBubble>();
    ASSERT_NE(bubble, nullptr);
    int32_t shown = 0;
    for (Game::BubbleText* holder :
         {bubble->holderRightLow, bubble->holderLeftLow, bubble->holderRightHigh, bubble->holderLeftHigh})
        if (holder->get_gameObject()->get_activeSelf())
        {
            ++shown;
            EXPECT_FALSE(Utf8(holder->label->get_text()).empty());
        }
    EXPECT_EQ(shown, 1) << "one holder shows the line";

    // The target is drawn, and a hit breaks it into the burst.
    auto* target = FindOne<Game::Target>();
    ASSERT_NE(target, nullptr);
    VE::Renderer* look = target->GetComponentInChildren<VE::Renderer>();
    ASSERT_NE(look, nullptr) << "a target is visible";
    const VE::Color ring = look->get_material()->GetColor(Str(Game::kSecondColorProperty));
    const VE::Vector3 above = target->get_transform()->get_position() + VE::Vector3{0.0f, 1.5f, 0.0f};
    VE::GameObject* body = m_Controller->Spawn(above);
    ASSERT_NE(body, nullptr);
    body->GetComponent<Game::ThrownBody>()->Throw(VE::Vector3{0.0f, -0.5f, 0.0f});
    VE::ParticleSystem* burst = nullptr;
    for (int i = 0; i < 60 && burst == nullptr; ++i)
    {
        Frames(1);
        for (VE::EngineObject* o : *VE::EngineObject::FindObjectsOfType(VE::TypeOf<VE::ParticleSystem>()))
            if (Utf8(static_cast<VE::ParticleSystem*>(o)->get_gameObject()->get_name()).find("Target burst") == 0)
                burst = static_cast<VE::ParticleSystem*>(o);
    }
    ASSERT_NE(burst, nullptr) << m_Console.ConsoleText();
    const VE::Color copied =
        burst->GetComponent<VE::Renderer>()->get_material()->GetColor(Str(Game::kSecondColorProperty));
    EXPECT_FLOAT_EQ(copied.r, ring.r);
    EXPECT_FLOAT_EQ(copied.g, ring.g);
    EXPECT_FLOAT_EQ(copied.b, ring.b);
    Frames(20);
    EXPECT_FALSE(VE::EngineObject::op_Implicit(target)) << "the broken target goes";
    EXPECT_FALSE(m_Controller->playing) << "and the level is won";
    ExpectNoScriptErrors();
}
TEST_F(BuiltPlayScene, TheMenusRetryStartsTheLevelAgainAndLevelsGoesBackToTheLevelSelect)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    // The buttons' stored actions reach the hud's commands.
    const int32_t first = m_Controller->GetInstanceID();
    Click(ObjectAt("Hud/Menu/Bar/Retry"));
    Game::TargetLevelController* again = nullptr;
    for (int i = 0; i < 120 && again == nullptr; ++i)
    {
        Frames(1);
        auto* c = FindOne<Game::TargetLevelController>();
        if (c != nullptr && c->GetInstanceID() != first && c->playing)
            again = c;
    }
    ASSERT_NE(again, nullptr) << "a new start of the level\n" << m_Console.ConsoleText();
    EXPECT_EQ(GetLevelLoadingState().loadedLevel, 2);

    Frames(3);
    Click(ObjectAt("Hud/Menu/Bar/Levels"));
    EXPECT_EQ(Game::GameSettings::Instance->menuEntryMode, Game::GameSceneUI::kEntryLevelSelect);
    EXPECT_TRUE(RunUntilScene(1, 120)) << m_Console.ConsoleText();
    Frames(3);
    // The menu opens on the level select, over no level of its own.
    VE::GameObject* levels = ObjectAt("Menu canvas/Levels");
    ASSERT_NE(levels, nullptr);
    EXPECT_TRUE(levels->get_activeSelf());
    EXPECT_EQ(Game::GameSettings::Instance->menuEntryMode, 0);
    EXPECT_EQ(FindOne<Game::TargetLevelController>(), nullptr) << "the backdrop plays no level";
    ExpectNoScriptErrors();
}
} // namespace

namespace
{
class BuiltPlaySceneEnd : public BuiltPlayScene
{
protected:
    // A throw away from the targets, so that its body is still in flight
    // when the level ends.
    VE::GameObject* ThrowAway()
    {
        VE::GameObject* body = m_Controller->Spawn(VE::Vector3{-3.0f, -5.0f, 0.0f});
        if (body != nullptr)
            body->GetComponent<Game::ThrownBody>()->Throw(VE::Vector3{0.3f, 0.4f, 0.0f});
        Frames(3);
        return body;
    }

    // The overlay's child at path, active or not.
    static VE::GameObject* OverlayPart(const char* path)
    {
        VE::GameObject* overlay = ObjectAt("Overlay");
        if (overlay == nullptr)
            return nullptr;
        VE::Transform* t = overlay->get_transform()->Find(Str(path));
        return t != nullptr ? t->get_gameObject() : nullptr;
    }

    static bool CanvasShown(const char* path)
    {
        VE::GameObject* go = ObjectAt(path);
        auto* canvas = go != nullptr ? go->GetComponent<VE::Canvas>() : nullptr;
        return canvas != nullptr && canvas->get_enabled() && go->get_activeInHierarchy();
    }

    // The level's end switched the camera's blur on; a player without the
    // effect's shader support switches it off again at its start, saying so.
    void ExpectBlurSwitchedOn(ImageEffects::BlurOptimizedEffect* blur)
    {
        ASSERT_NE(blur, nullptr);
        EXPECT_TRUE(blur->get_enabled() ||
                    m_Console.ConsoleContains("(ImageEffects.BlurOptimizedEffect) has been disabled as it's not "
                                              "supported on the current platform"))
            << m_Console.ConsoleText();
    }

    // Frames until a new level controller plays (a reload of the play scene).
    Game::TargetLevelController* RunUntilReplayed(int32_t oldController)
    {
        for (int i = 0; i < 150; ++i)
        {
            Frames(1);
            auto* c = FindOne<Game::TargetLevelController>();
            if (c != nullptr && c->GetInstanceID() != oldController && c->playing)
                return c;
        }
        return nullptr;
    }
};

TEST_F(BuiltPlaySceneEnd, AWinShowsStarsNextReplayAndBackOverTheStoppedBlurredLevel)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    Game::GameSettings* settings = Game::GameSettings::Instance;
    ASSERT_EQ(settings->GetLevel(1, 2)->state, Game::LevelProgress::kLocked);
    EXPECT_FALSE(CanvasShown("Overlay")) << "the result panel waits for the level's end";
    auto* blur = FindOne<ImageEffects::BlurOptimizedEffect>();
    ASSERT_NE(blur, nullptr);
    EXPECT_FALSE(blur->get_enabled());

    // A body in flight and a comment up when the first throw wins.
    VE::GameObject* body = ThrowAway();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(Game::ClearBodiesButton::instance->get_gameObject()->get_activeSelf());
    auto* table = FindOne<Game::LevelTable>();
    ASSERT_NE(table, nullptr);
    table->SpawnComment();
    Frames(1);
    ASSERT_NE(FindOne<Game::CommentBubble>(), nullptr);
    m_Controller->Win();
    Frames(2);

    EXPECT_TRUE(CanvasShown("Overlay"));
    EXPECT_TRUE(OverlayPart("Won panel")->get_activeSelf());
    EXPECT_FALSE(OverlayPart("Lost panel")->get_activeSelf());
    auto* stars = FindOne<Game::ResultStars>();
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->shown, 3) << "won with the first of the level's throws";
    ASSERT_EQ(stars->stars->size, 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        const VE::Color c = static_cast<VE::UI::Image*>(ambrel::ListGet(stars->stars, i))->get_color();
        EXPECT_FLOAT_EQ(c.r, stars->earnedColor.r) << i;
        EXPECT_FLOAT_EQ(c.a, stars->earnedColor.a) << i;
    }
    auto* result = OverlayPart("Result")->GetComponent<VE::UI::Text>();
    EXPECT_EQ(Utf8(result->get_text()), "Perfect");
    ExpectBlurSwitchedOn(blur);

    // The level behind has stopped: the body stays put, the hud, the clear
    // button, the comments and the tutorial are gone and stay gone.
    const VE::Vector3 frozen = body->get_transform()->get_position();
    Frames(60);
    const VE::Vector3 later = body->get_transform()->get_position();
    EXPECT_FLOAT_EQ(later.x, frozen.x);
    EXPECT_FLOAT_EQ(later.y, frozen.y);
    EXPECT_FALSE(CanvasShown("Hud"));
    EXPECT_FALSE(Game::ClearBodiesButton::instance->get_gameObject()->get_activeSelf());
    EXPECT_EQ(FindOne<Game::CommentBubble>(), nullptr) << "no bubble over the panel, none spawned since";
    EXPECT_EQ(FindOne<Game::TutorialSequence>(), nullptr) << "the tutorial is not over the panel";

    // Three stars recorded, the next level open, both saved.
    EXPECT_EQ(settings->GetLevel(1, 1)->state, 5);
    EXPECT_EQ(settings->GetLevel(1, 2)->state, Game::LevelProgress::kOpen);
    settings->Load();
    EXPECT_EQ(settings->GetLevel(1, 1)->state, 5) << "read back from the saved progress";
    EXPECT_EQ(settings->GetLevel(1, 2)->state, Game::LevelProgress::kOpen);
    // The load chose the furthest open level; the player's choice stays G1_1.
    settings->selectedGroup = settings->GetGroup(1);
    settings->selectedLevel = settings->GetLevel(1, 1);

    // Replay plays the same level again.
    const int32_t first = m_Controller->GetInstanceID();
    Click(ObjectAt("Overlay/Won panel/Replay"));
    m_Controller = RunUntilReplayed(first);
    ASSERT_NE(m_Controller, nullptr) << m_Console.ConsoleText();
    EXPECT_EQ(Utf8(Game::LevelSpawner::currentLevelName), "G1_1(Clone)");
    EXPECT_FALSE(CanvasShown("Overlay"));
    EXPECT_TRUE(CanvasShown("Hud"));

    // Next plays the level after it.
    m_Controller->Win();
    Frames(2);
    const int32_t second = m_Controller->GetInstanceID();
    Click(ObjectAt("Overlay/Won panel/Next"));
    m_Controller = RunUntilReplayed(second);
    ASSERT_NE(m_Controller, nullptr) << m_Console.ConsoleText();
    EXPECT_EQ(Utf8(Game::LevelSpawner::currentLevelName), "G1_2(Clone)");

    // Back leaves for the group's level select.
    m_Controller->Win();
    Frames(2);
    Click(ObjectAt("Overlay/Won panel/Back"));
    EXPECT_TRUE(RunUntilScene(1, 150)) << m_Console.ConsoleText();
    Frames(3);
    EXPECT_TRUE(ObjectAt("Menu canvas/Levels")->get_activeSelf());
    ExpectNoScriptErrors();
}

// Behind the result panel the level stands still: the launcher's animator
// and the thrown body's face no longer move (the blur keeps one picture of
// it; the game run's test sees the frames held).
TEST_F(BuiltPlaySceneEnd, TheLevelBehindTheResultPanelStandsStill)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    VE::GameObject* body = ThrowAway();
    ASSERT_NE(body, nullptr);
    auto* face = body->GetComponentInChildren<VE::SkinnedMeshRenderer>();
    ASSERT_NE(face, nullptr);
    auto* nativeFace = dynamic_instanceid_cast<::SkinnedMeshRenderer>(::Object::IDToPointer(face->m_InstanceID));
    ASSERT_NE(nativeFace, nullptr);
    VE::Animator* launcher = m_Controller->characterAnimator.Get();
    ASSERT_NE(launcher, nullptr);
    m_Controller->Win();
    Frames(1);
    ASSERT_TRUE(CanvasShown("Overlay"));

    // Four seconds: the launcher breathes once in two, the face blinks
    // every one and a half to three.
    const VE::Vector3 scale = launcher->get_transform()->get_localScale();
    const float blink = nativeFace->GetBlendShapeWeight(0);
    for (int i = 0; i < 120; ++i)
    {
        Frames(1);
        const VE::Vector3 now = launcher->get_transform()->get_localScale();
        ASSERT_EQ(now.x, scale.x) << "the launcher's animator moved on at frame " << i;
        ASSERT_EQ(now.y, scale.y) << "the launcher's animator moved on at frame " << i;
        ASSERT_EQ(nativeFace->GetBlendShapeWeight(0), blink) << "the face blinked at frame " << i;
    }
    ExpectNoScriptErrors();
}

TEST_F(BuiltPlaySceneEnd, AWinWithTheLastThrowShowsOneStarOfThree)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    m_Controller->throwsLeft = 0;
    m_Controller->Win();
    Frames(2);
    auto* stars = FindOne<Game::ResultStars>();
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->shown, 1);
    ASSERT_EQ(stars->stars->size, 3);
    const VE::Color first = static_cast<VE::UI::Image*>(ambrel::ListGet(stars->stars, 0))->get_color();
    EXPECT_FLOAT_EQ(first.r, stars->earnedColor.r);
    for (int32_t i = 1; i < 3; ++i)
    {
        const VE::Color c = static_cast<VE::UI::Image*>(ambrel::ListGet(stars->stars, i))->get_color();
        EXPECT_FLOAT_EQ(c.r, stars->emptyColor.r) << i;
        EXPECT_FLOAT_EQ(c.a, stars->emptyColor.a) << i;
    }
    EXPECT_EQ(Utf8(OverlayPart("Result")->GetComponent<VE::UI::Text>()->get_text()), "Done");
    EXPECT_EQ(Game::GameSettings::Instance->GetLevel(1, 1)->state, 3);
    ExpectNoScriptErrors();
}

TEST_F(BuiltPlaySceneEnd, ALossOffersReplayAndBackAndSavesNothing)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    Game::GameSettings* settings = Game::GameSettings::Instance;
    VE::GameObject* body = ThrowAway();
    ASSERT_NE(body, nullptr);
    m_Controller->Lose();
    Frames(2);
    EXPECT_TRUE(CanvasShown("Overlay"));
    EXPECT_FALSE(OverlayPart("Won panel")->get_activeSelf());
    EXPECT_TRUE(OverlayPart("Lost panel")->get_activeSelf());
    EXPECT_FALSE(OverlayPart("Result")->get_activeSelf()) << "no star message on a loss";
    auto* message = OverlayPart("Lost panel/Message")->GetComponent<VE::UI::Text>();
    EXPECT_EQ(Utf8(message->get_text()), "Out of throws");
    ExpectBlurSwitchedOn(FindOne<ImageEffects::BlurOptimizedEffect>());
    EXPECT_FALSE(CanvasShown("Hud"));
    const VE::Vector3 frozen = body->get_transform()->get_position();
    Frames(30);
    EXPECT_FLOAT_EQ(body->get_transform()->get_position().y, frozen.y) << "the body stops with the level";
    EXPECT_EQ(settings->GetLevel(1, 1)->state, Game::LevelProgress::kOpen);
    EXPECT_EQ(settings->GetLevel(1, 2)->state, Game::LevelProgress::kLocked);

    const int32_t first = m_Controller->GetInstanceID();
    Click(ObjectAt("Overlay/Lost panel/Replay"));
    m_Controller = RunUntilReplayed(first);
    ASSERT_NE(m_Controller, nullptr) << m_Console.ConsoleText();
    EXPECT_EQ(Utf8(Game::LevelSpawner::currentLevelName), "G1_1(Clone)");
    m_Controller->Lose();
    Frames(2);
    Click(ObjectAt("Overlay/Lost panel/Back"));
    EXPECT_TRUE(RunUntilScene(1, 150)) << m_Console.ConsoleText();
    Frames(3);
    EXPECT_TRUE(ObjectAt("Menu canvas/Levels")->get_activeSelf());
    ExpectNoScriptErrors();
}

TEST_F(BuiltPlaySceneEnd, TheTutorialShowsOncePerLevelEverInTheOrderOfPlay)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    Game::TutorialSequence* sequence = FindOne<Game::TutorialSequence>();
    ASSERT_NE(sequence, nullptr);
    Frames(15);
    auto* first = static_cast<Game::CanvasGroupStep*>(ambrel::ListGet(sequence->steps, 0));
    EXPECT_FLOAT_EQ(first->group->get_alpha(), 1.0f) << "shown the first time";
    // The launcher first, then the pull and the release.
    const std::string text = Utf8(first->get_transform()->Find(Str("Text"))->GetComponent<VE::UI::Text>()->get_text());
    const size_t launcher = text.find("launcher"), pull = text.find("Pull"), letGo = text.find("let go");
    ASSERT_NE(launcher, std::string::npos) << text;
    ASSERT_NE(pull, std::string::npos) << text;
    ASSERT_NE(letGo, std::string::npos) << text;
    EXPECT_LT(launcher, pull) << text;
    EXPECT_LT(pull, letGo) << text;

    // Remembered in the saved progress, as a restart reads it back.
    Game::GameSettings* settings = Game::GameSettings::Instance;
    settings->Load();
    EXPECT_TRUE(settings->TutorialSeen(Str("G1_1")));
    EXPECT_FALSE(settings->TutorialSeen(Str("G2_1")));
    EXPECT_FALSE(settings->TutorialSeen(Str("G1_")));

    // A retry of the level, not yet won, does not bring it back.
    const int32_t firstController = m_Controller->GetInstanceID();
    Click(ObjectAt("Hud/Menu/Bar/Retry"));
    m_Controller = RunUntilReplayed(firstController);
    ASSERT_NE(m_Controller, nullptr) << m_Console.ConsoleText();
    Frames(15);
    sequence = FindOne<Game::TutorialSequence>();
    ASSERT_NE(sequence, nullptr) << "the level still carries its panels";
    first = static_cast<Game::CanvasGroupStep*>(ambrel::ListGet(sequence->steps, 0));
    EXPECT_FLOAT_EQ(first->group->get_alpha(), 0.0f) << "not shown again";
    EXPECT_TRUE(FindOne<Game::TutorialSuspended>()->get_enabled()) << "nothing held back";
    ExpectNoScriptErrors();
}

// A bought hint is a throw the player watches win: through the hud's Hint
// button, with the menu put away first, on levels of every group (among
// them ones whose hint the bare body prefab missed: low gravity, another
// throw force).
TEST_F(BuiltPlaySceneEnd, TheHudsHintWinsItsLevel)
{
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    frameStep = 0.02; // the frame of the solver that found the hints
    Game::GameSettings* settings = Game::GameSettings::Instance;
    // This process's data path is not the built folder's: the recorder reads the built file.
    Game::HintRecorder* recorder = FindOne<Game::HintRecorder>();
    ASSERT_NE(recorder, nullptr);
    Game::HintRecorder::hintFilePath = Str(m_Player.Data() + "/" + Game::HintRecorder::kFileName);
    ambrel::ListClear(recorder->hintList);
    recorder->LoadHints();
    ASSERT_GT(recorder->hintList->size, 0);
    const struct
    {
        int32_t group, level;
    } levels[] = {{1, 1}, {1, 3}, {2, 5}, {3, 14}, {4, 5}, {5, 10}};
    for (const auto& l : levels)
    {
        SCOPED_TRACE("G" + std::to_string(l.group) + "_" + std::to_string(l.level));
        settings->SetGroupUnlocked(l.group, true);
        settings->RaiseLevelState(l.group, l.level, Game::LevelProgress::kOpen);
        settings->selectedGroup = settings->GetGroup(l.group);
        settings->selectedLevel = settings->GetLevel(l.group, l.level);
        settings->hints = 5;
        const int32_t before = m_Controller->GetInstanceID();
        Game::SceneLoader::Load(Str(Game::SceneNames::kGame));
        m_Controller = RunUntilReplayed(before);
        ASSERT_NE(m_Controller, nullptr) << m_Console.ConsoleText();
        Frames(3);
        Game::GameHud* hud = FindOne<Game::GameHud>();
        ASSERT_NE(hud, nullptr);
        Click(ObjectAt("Hud/Menu tab"));
        Frames(20);
        ASSERT_TRUE(hud->MenuShown());
        Click(ObjectAt("Hud/Menu/Bar/Hint"));
        EXPECT_EQ(settings->hints, 4);
        Frames(20);
        EXPECT_FALSE(hud->MenuShown()) << "the menu is put away for the throw";
        EXPECT_FALSE(hud->menuBlocker->get_activeSelf());
        for (int i = 0; i < 1500 && m_Controller->playing; ++i)
            Frames(1);
        Frames(3); // the result is recorded after a frame
        EXPECT_FALSE(m_Controller->playing) << "the level ended";
        EXPECT_EQ(m_Controller->endScreen->shownResult, 1) << "won with the hint";
        EXPECT_GE(settings->GetLevel(l.group, l.level)->state, 3);
    }
    ExpectNoScriptErrors();
}
} // namespace
