/*
 * Shows the result of a level, records a win and chooses where the player goes next; two helpers
 * save drawing while a blurred, kept picture of the level lies behind the overlay. LevelComplete
 * and LevelFailed start coroutines that open the panel, and the win's coroutine ends in RecordWin,
 * which raises progress and saves. The buttons then leave through LeaveSceneRoutine or NextLevel,
 * passing the choice on in GameSettings. HeldPictureBox paints its box into the kept picture, and
 * HeldOverlay replaces picture and overlay by one copy of the screen; both follow
 * blur->heldPicture and fall back to normal drawing when it changes.
 */
#include "managed/game/screens/GameSceneUI.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/utility/HashFunctions.h"
#include "managed/kits/localization/LanguageManager.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/image-effects/ImageEffectBases.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameSettings.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
// The level-end sounds: 21 won, 22 lost.
constexpr SoundId kWonSound = SoundId::MenuScreen;
constexpr SoundId kLostSound = SoundId::LevelEndScreen;
// The enumerator names speak of screens and not of winning or losing, so the numbers are pinned
// here: renumbering SoundId stops the build instead of swapping sounds.
static_assert(int32_t(kWonSound) == 21 && int32_t(kLostSound) == 22, "level-end sound numbers");

// Without a language manager the key itself is returned and shown as the text.
String* Localized(const char* key)
{
    String* k = ambrel::NewString(key);
    if (!SmartLocalization::LanguageManager::get_HasInstance())
        return k;
    return SmartLocalization::LanguageManager::get_Instance()->GetTextValue(k);
}

// The number of level prefabs the scene's spawner lists for the group, or
// -1 when the scene has no spawner to ask.
int32_t PrefabCount(int32_t group)
{
    Ref<LevelSpawner> spawner = EngineObject::FindObjectOfType<LevelSpawner>();
    // Group numbers start at 1 and list indices at 0, hence group - 1 below. A group outside the
    // list also gives -1, while a listed group with no level list gives 0.
    if (!spawner || spawner->groups == nullptr || group < 1 || group > spawner->groups->size)
        return -1;
    auto* list = static_cast<ambrel::List*>(ambrel::ListGet(spawner->groups, group - 1));
    return list != nullptr ? list->size : 0;
}

// A destroyed settings object raises too, before its fields are used.
Ref<GameSettings> RequiredSettings()
{
    Ref<GameSettings> settings = GameSettings::Instance;
    if (!settings)
        ambrel::RaiseNullReference();
    return settings;
}
} // namespace

// Both lists exist from construction on, so Start can add to shownOnWin even when nothing was
// assigned.
void GameSceneUI::Ctor()
{
    shownOnWin = ambrel::NewList(ambrel::ClassOf<GameObject>());
    shownOnFail = ambrel::NewList(ambrel::ClassOf<GameObject>());
}

void GameSceneUI::Start()
{
    SetState(kStateIdle);
    // The result canvas stays off until a result routine turns it on.
    if (auto* canvas = GetComponent<Canvas>())
        canvas->set_enabled(false);
    // The result text joins the win list, so SetActive shows it on a win and hides it on a failure
    // together with the rest.
    if (resultText)
        ambrel::ListAdd(shownOnWin, resultText->get_gameObject());
}

// Drives the animator's integer parameter: a win passes its star count as the state, while idle
// and lost have constants of their own.
void GameSceneUI::SetState(int32_t value)
{
    static String* const name = ambrel::NewString(kStateParameter);
    if (auto* animator = GetComponent<Animator>())
        animator->SetInteger(name, value);
}

void GameSceneUI::SetActive(ambrel::List* objects, bool active)
{
    // Accepts a null list and skips entries that are null or destroyed.
    for (int32_t i = 0; objects != nullptr && i < objects->size; ++i)
        if (Ref<GameObject> go = static_cast<GameObject*>(ambrel::ListGet(objects, i)))
            go->SetActive(active);
}

void GameSceneUI::ShowPanel()
{
    if (!resultPanel)
        return;
    // Activated before Play, because an animation does not play on an inactive object.
    resultPanel->get_gameObject()->SetActive(true);
    resultPanel->Play(ambrel::NewString(kPanelShowAnimation));
}

void GameSceneUI::EnableImageEffect()
{
    if (Ref<ImageEffects::CameraImageEffect> effect = EngineObject::FindObjectOfType<ImageEffects::CameraImageEffect>())
        effect->set_enabled(true);
}

void GameSceneUI::LevelComplete(int32_t stars)
{
    StartCoroutine_Auto(LevelCompleteRoutine(stars).ToEnumerator());
}

void GameSceneUI::LevelFailed()
{
    StartCoroutine_Auto(LevelFailedRoutine().ToEnumerator());
}

// The result is 1 plus 2 * left / (levelThrows - 1) rounded up, so it depends on the share of
// spare throws. With 5 throws, 4 or 3 left give 3 stars, 2 or 1 left give 2, and 0 left gives 1.
int32_t GameSceneUI::StarsFor(int32_t throwsLeft, int32_t levelThrows)
{
    // A level of one throw has no spare throws to grade, and the division below would be by zero.
    if (levelThrows <= 1)
        return 3;
    // Winning takes at least one throw, so at most levelThrows - 1 can be left; a negative count
    // is taken as 0.
    const int32_t left = throwsLeft < 0 ? 0 : (throwsLeft >= levelThrows ? levelThrows - 1 : throwsLeft);
    // Adding levelThrows - 2, one less than the divisor, turns the integer division into rounding
    // up: for 1 left of 5 it is (2 + 3) / 4 = 1, so 2 stars.
    const int32_t stars = 1 + (2 * left + levelThrows - 2) / (levelThrows - 1);
    return stars > 3 ? 3 : stars;
}

// Works in three steps: the states of this level and the next, the groups opened by stars, and the
// level that Continue starts. They are saved together at the end.
void GameSceneUI::RecordWin(Ref<GameSettings> settings, int32_t stars)
{
    const int32_t group = settings->selectedGroup->number;
    const int32_t level = settings->selectedLevel->number;
    // The states with stars follow kOpen directly, so 2 stars store kOpen + 2. Any count outside 1
    // to 3 leaves this level's state alone, though the next level still opens.
    if (stars >= 1 && stars <= 3)
        settings->RaiseLevelState(group, level, LevelProgress::kOpen + stars);
    // The last level of a group has no successor here; the next group's first level is opened by
    // the star check below.
    if (level < GameSettings::kLevelsPerGroup)
        settings->RaiseLevelState(group, level + 1, LevelProgress::kOpen);
    // A group opens by its stars alone, as the group select announces it.
    if (settings->OpenGroupsByStars())
        for (int32_t g = 2; g <= settings->GroupCount(); ++g)
            if (settings->GetGroup(g)->unlocked)
                settings->RaiseLevelState(g, 1, LevelProgress::kOpen);

    // Continue moves one level on from its own stored position, not from the level just selected.
    // Past the end of a group it goes to level 1 of the next one, and past the last group it stays
    // on the very last level.
    int32_t lastGroup = settings->lastGroupNumber;
    int32_t lastLevel = settings->lastLevelNumber + 1;
    if (lastLevel > GameSettings::kLevelsPerGroup)
    {
        lastLevel = 1;
        ++lastGroup;
        if (lastGroup > GameSettings::kGroupCount)
        {
            lastGroup = GameSettings::kGroupCount;
            lastLevel = GameSettings::kLevelsPerGroup;
        }
        else if (!settings->GetGroup(lastGroup)->unlocked)
        {
            // Continue must never start a locked group.
            lastGroup = settings->lastGroupNumber;
            lastLevel = GameSettings::kLevelsPerGroup;
        }
    }
    // Never a level the group has no prefab for.
    const int32_t prefabs = PrefabCount(lastGroup);
    // A count of 0 or -1 means there is no limit to apply. With 8 prefabs in the group, a
    // lastLevel of 9 becomes 8.
    if (prefabs > 0 && lastLevel > prefabs)
        lastLevel = prefabs;
    settings->lastGroupNumber = lastGroup;
    settings->lastLevelNumber = lastLevel;
    settings->Save();
}

ambrel::Iterator GameSceneUI::LevelCompleteRoutine(int32_t stars)
{
    // Waits until the next frame before anything of the result is shown.
    co_yield nullptr;
    ShowPanel();
    EnableImageEffect();
    SetState(stars);
    SoundPlayer::Play(kWonSound);
    if (auto* canvas = GetComponent<Canvas>())
        canvas->set_enabled(true);
    SetActive(shownOnWin, true);
    SetActive(shownOnFail, false);
    // Star counts other than 1 to 3 have no message, and the text is then left as it was.
    const char* message = stars == 3 ? kThreeStarsKey : stars == 2 ? kTwoStarsKey : stars == 1 ? kOneStarKey : nullptr;
    if (message != nullptr && resultText)
        resultText->set_text(Localized(message));
    // Clearing the override brings back the image's own sprite, which stands for the win;
    // LevelFailedRoutine puts failSprite over it.
    if (resultImage)
        resultImage->set_overrideSprite(nullptr);
    // Comes last, so the result is already on the screen if missing settings raise here.
    RecordWin(RequiredSettings(), stars);
}

// Mirrors the win routine with the two lists swapped, but records nothing: progress and the
// Continue position stay as they were.
ambrel::Iterator GameSceneUI::LevelFailedRoutine()
{
    co_yield nullptr;
    ShowPanel();
    EnableImageEffect();
    SetState(kStateLost);
    SoundPlayer::Play(kLostSound);
    SetActive(shownOnWin, false);
    SetActive(shownOnFail, true);
    if (auto* canvas = GetComponent<Canvas>())
        canvas->set_enabled(true);
    if (resultImage)
        resultImage->set_overrideSprite(failSprite);
}

// Plays the way out before the load: back to idle, a fixed pause, the panel's hide animation, then
// a wait as long as the clip the animator is playing.
ambrel::Iterator GameSceneUI::LeaveSceneRoutine(String* sceneName)
{
    SetState(kStateIdle);
    co_yield New<WaitForSeconds>(kLeaveDelay);
    if (resultPanel)
        resultPanel->Play(ambrel::NewString(kPanelHideAnimation));
    // Stays 0 when there is no animator, no current clip on layer 0 or no live clip object, and
    // the scene then loads without a further clip's wait.
    float clipLength = 0.0f;
    if (auto* animator = GetComponent<Animator>())
        if (ambrel::ArrayOf<AnimatorClipInfo>* clips = animator->GetCurrentAnimatorClipInfo(0);
            clips != nullptr && clips->length > 0)
            if (Ref<AnimationClip> clip = (*clips)[0].get_clip())
                clipLength = clip->get_length();
    co_yield New<WaitForSeconds>(clipLength);
    SceneLoader::Load(sceneName);
}

void GameSceneUI::BackToLevelSelect()
{
    // Written before the routine starts, so the mode is in place when the menu scene loads at its
    // end.
    RequiredSettings()->menuEntryMode = GameSceneUI::kEntryLevelSelect;
    StartCoroutine_Auto(LeaveSceneRoutine(ambrel::NewString(SceneNames::kMenu)).ToEnumerator());
}

void GameSceneUI::Replay()
{
    StartCoroutine_Auto(LeaveSceneRoutine(ambrel::NewString(SceneNames::kGame)).ToEnumerator());
}

// Returns true when the selection now names the next level, so the game scene can be loaded again.
// Returns false when the menu has to take over; menuEntryMode then says which page it opens, and
// the selection is unchanged.
bool GameSceneUI::AdvanceToNextLevel(Ref<GameSettings> settings)
{
    const int32_t group = settings->selectedGroup->number;
    const int32_t level = settings->selectedLevel->number;
    if (level < GameSettings::kLevelsPerGroup)
    {
        settings->selectedLevel = settings->GetLevel(group, level + 1);
        return true;
    }
    // The last level of the last group has been played: there is no next level in any group.
    if (group >= GameSettings::kGroupCount)
    {
        settings->menuEntryMode = GameSceneUI::kEntryAllDone;
        return false;
    }
    // Short of the next group's stars: back to this group's levels, to
    // earn them.
    if (!settings->GetGroup(group + 1)->unlocked)
    {
        settings->menuEntryMode = GameSceneUI::kEntryLevelSelect;
        return false;
    }
    // Group and level are moved together, as RecordWin reads its numbers from both.
    settings->selectedGroup = settings->GetGroup(group + 1);
    settings->selectedLevel = settings->GetLevel(group + 1, 1);
    return true;
}

// Loads at once, without the leaving animation that Replay and BackToLevelSelect go through.
void GameSceneUI::NextLevel()
{
    if (AdvanceToNextLevel(RequiredSettings()))
        SceneLoader::Load(Application::get_loadedLevel());
    else
        SceneLoader::Load(ambrel::NewString(SceneNames::kMenu));
}

// ---- the box over the kept picture ----------------------------------------------------------------
void HeldPictureBox::OnEnable()
{
    // Forgets the earlier picture, so the box is drawn normally until it has been painted into the
    // current one.
    drawnInto = nullptr;
    if (box)
        box->set_enabled(true);
    StartCoroutine_Auto(DrawRoutine().ToEnumerator());
}

void HeldPictureBox::OnDisable()
{
    // The box must not stay hidden when nobody is left to turn it on again in LateUpdate.
    drawnInto = nullptr;
    if (box)
        box->set_enabled(true);
}

void HeldPictureBox::LateUpdate()
{
    if (!box)
        return;
    // Left out only while the picture the camera will show holds the box.
    const bool held = blur && drawnInto && blur->heldPicture.Get() == drawnInto.Get() && blur->WillShowHeldPicture();
    // A new kept picture differs from drawnInto, so the box comes back for that frame;
    // DrawIntoHeldPicture needs it enabled to paint it in at the frame's end.
    box->set_enabled(!held);
}

ambrel::Iterator HeldPictureBox::DrawRoutine()
{
    for (;;)
    {
        // At the end of the frame the normal drawing is over, so changing the active render target
        // here does not disturb it.
        co_yield New<WaitForEndOfFrame>();
        DrawIntoHeldPicture();
    }
}

void HeldPictureBox::DrawIntoHeldPicture()
{
    if (!box || !blur || !box->get_isActiveAndEnabled() || !blur->get_isActiveAndEnabled())
        return;
    RenderTexture* held = blur->heldPicture.Get();
    // Each picture gets the box once: painting a translucent box a second time would darken or
    // tint it further.
    if (held == nullptr || held == drawnInto.Get())
        return;
    // Only an overlay's box over a picture of the whole screen has its
    // corners where the picture's texels are.
    Canvas* canvas = box->get_canvas();
    if (canvas == nullptr || canvas->get_renderMode() != RenderMode::ScreenSpaceOverlay ||
        held->get_width() != Screen::get_width() || held->get_height() != Screen::get_height())
        return;
    // The box's corners on the screen, which the kept picture covers texel for texel.
    auto* corners = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), 4));
    box->get_rectTransform()->GetWorldCorners(corners);
    const float w = float(held->get_width()), h = float(held->get_height());
    // The canvas's vertices carry the colour in bytes: the same bytes here.
    const Color32 c = Color32::op_Implicit(box->get_color());
    Material* material = box->get_materialForRendering();
    RenderTexture::set_active(held);
    GL::PushMatrix();
    // The orthographic setup spans 0 to 1 in both directions, so the pixel corners are divided by
    // the picture's size: x = 480 in a width of 1920 becomes 0.25.
    GL::LoadOrtho();
    if (material != nullptr && material->SetPass(0))
    {
        GL::Begin(GL::QUADS);
        GL::Color(Color{float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f});
        for (uintptr_t i = 0; i < 4; ++i)
            GL::Vertex3((*corners)[i].x / w, (*corners)[i].y / h, 0.0f);
        GL::End();
        // Noted only after the box was really drawn. If the pass could not be set, LateUpdate
        // keeps the box visible and the next frame tries again.
        drawnInto = held;
    }
    GL::PopMatrix();
    // Sends later drawing back to the screen instead of into the kept picture.
    RenderTexture::set_active(nullptr);
}
// ---- the whole overlay over the kept picture ------------------------------------------------------
void HeldOverlay::OnEnable()
{
    holding = false;
    refused = false;
    lastLook = 0;
    ReleaseCopy();
    // Found by its registered name, so the string must match the entry for BeforeCanvases in the
    // class block below. The lookup is done once for all instances.
    static const ambrel::Method* const method = DeclaredMethod(ManagedClassOf<HeldOverlay>(), "BeforeCanvases", 0);
    beforeCanvases = static_cast<WillRenderCanvasesHandler*>(
        ambrel::NewDelegate(ManagedClassOf<WillRenderCanvasesHandler>(), this, method));
    // The delegate is kept in a field because OnDisable has to remove the same one.
    Canvas::add_willRenderCanvases(beforeCanvases.Get());
    StartCoroutine_Auto(CopyRoutine().ToEnumerator());
}

void HeldOverlay::OnDisable()
{
    if (beforeCanvases)
        Canvas::remove_willRenderCanvases(beforeCanvases.Get());
    beforeCanvases = nullptr;
    // Must come before ReleaseCopy: it clears blur->shownInstead and shows the renderers again
    // while the copy still exists.
    SetHolding(false);
    ReleaseCopy();
}

// Boils everything that affects the overlay's appearance down to one number, so that two frames
// can be compared cheaply. Each hash seeds the next, which makes the order of the graphics count
// too. Culling is left out on purpose of the comparison: SetHolding changes it, and a look that
// changed with it would drop the copy at once.
uint64_t HeldOverlay::Look()
{
    // Hashed as raw bytes, any padding included. Pointers stand for identity: another sprite,
    // material or string object changes the look, but a change inside the same texture does not.
    struct Part
    {
        const void* graphic;
        const void* material;
        const void* texture;
        const void* extra; // an image's sprite, a text's string
        Color color, rendererColor;
        Matrix4x4 place;
        Rect rect;
        float fill;
        int32_t enabled;
    };
    const int32_t screen[2] = {Screen::get_width(), Screen::get_height()};
    // The screen size goes in first, so a resize alone changes the look.
    uint64_t look = MurmurHash64A(screen, sizeof(screen), 0x4f1u);
    // With false, objects that are inactive are left out, so switching one on or off changes the
    // result.
    for (UI::Graphic* g : *GetComponentsInChildren<UI::Graphic>(false))
    {
        Part part{};
        part.graphic = g;
        part.enabled = g->get_isActiveAndEnabled() ? 1 : 0;
        part.material = g->get_materialForRendering();
        part.texture = g->get_mainTexture();
        part.color = g->get_color();
        // Fades and tints can act on the renderer's colour while the graphic's own colour stays
        // the same, so both are recorded.
        if (CanvasRenderer* renderer = g->get_canvasRenderer())
            part.rendererColor = renderer->GetColor();
        if (RectTransform* rect = g->get_rectTransform())
        {
            part.place = rect->get_localToWorldMatrix();
            part.rect = rect->get_rect();
        }
        if (ambrel::IsSubclassOf(g->klass, ManagedClassOf<UI::Image>()))
        {
            auto* image = static_cast<UI::Image*>(g);
            part.extra = image->get_overrideSprite();
            // A filled image counts with its fraction, so a moving progress bar is noticed; the
            // other types count with their type number.
            part.fill = image->m_Type == UI::ImageType::Filled ? image->m_FillFraction : float(image->m_Type);
        }
        else if (ambrel::IsSubclassOf(g->klass, ManagedClassOf<UI::Text>()))
        {
            part.extra = static_cast<UI::Text*>(g)->get_text();
        }
        look = MurmurHash64A(&part, sizeof(part), look);
    }
    for (CanvasGroup* group : *GetComponentsInChildren<CanvasGroup>(false))
    {
        // A group's alpha fades its children without touching their own colours, so it is hashed
        // separately.
        const float alpha[2] = {group->get_alpha(), group->get_isActiveAndEnabled() ? 1.0f : 0.0f};
        look = MurmurHash64A(alpha, sizeof(alpha), look);
    }
    return look;
}

// Holding culls the overlay's renderers and has the blur show the copy in their place; letting go
// reverses both. A request to hold may be turned down, so holding and not the argument tells the
// outcome.
void HeldOverlay::SetHolding(bool value)
{
    if (value != holding)
    {
        // With true, inactive children are included, so one activated later does not keep a stale
        // cull flag.
        ambrel::ArrayOf<UI::Graphic*>* graphics = GetComponentsInChildren<UI::Graphic>(true);
        // A renderer culled by something else (a mask) would show again once
        // the copy goes: such an overlay is not held.
        for (UI::Graphic* g : *graphics)
            if (CanvasRenderer* renderer = g->get_canvasRenderer(); value && renderer && renderer->get_cull())
                value = false;
        if (value != holding)
            for (UI::Graphic* g : *graphics)
                if (CanvasRenderer* renderer = g->get_canvasRenderer())
                    renderer->set_cull(value);
        holding = value;
    }
    // Written on every call, even without a change of state, so the blur never keeps pointing at a
    // copy that BeforeCanvases has just released.
    if (blur)
        blur->shownInstead = holding ? copy.Get() : nullptr;
}

// Leaves blur->shownInstead alone; where the copy may be on show, the caller pairs this with
// SetHolding.
void HeldOverlay::ReleaseCopy()
{
    if (copy)
        EngineObject::DestroyImmediate(copy.Get(), false);
    copy = nullptr;
    copiedOver = nullptr;
    copiedLook = 0;
}

// Runs just before the canvases are drawn and decides for this frame whether the copy still stands
// for the overlay. A changed look, another kept picture or a new screen size releases it, and the
// overlay is drawn normally again.
void HeldOverlay::BeforeCanvases()
{
    RenderTexture* held = blur ? blur->heldPicture.Get() : nullptr;
    const bool over = held != nullptr && blur->get_isActiveAndEnabled() && blur->WillShowHeldPicture();
    // Not over a kept picture (the level in play): nothing to hold or look at.
    const uint64_t look = over ? Look() : 0;
    if (copy && (!over || look != copiedLook || held != copiedOver.Get() || copy->get_width() != Screen::get_width() ||
                 copy->get_height() != Screen::get_height()))
        ReleaseCopy();
    // A copy taken at the end of one frame takes effect here in the next one.
    SetHolding(bool(copy));
    // Left for CopyRoutine, which reads it at the end of this frame; 0 means the overlay was not
    // over a kept picture.
    lastLook = look;
}

ambrel::Iterator HeldOverlay::CopyRoutine()
{
    uint64_t before = 0;
    for (;;)
    {
        co_yield New<WaitForEndOfFrame>();
        // Taken once the overlay drew the same look two frames running over
        // the kept picture.
        const bool drawnOverHeld = !holding && !refused && blur && blur->showsHeldPicture && blur->heldPicture;
        // If the looks of frames 5 and 6 agree, the copy is taken at the end of frame 6 and shown
        // from frame 7. An overlay that is still animating differs from frame to frame and is not
        // copied.
        if (drawnOverHeld && !copy && lastLook != 0 && lastLook == before)
        {
            copy = New<RenderTexture>(Screen::get_width(), Screen::get_height(), 0, blur->heldPicture->get_format());
            // The engine neither saves such an object nor removes it with the scene, so
            // ReleaseCopy has to destroy it.
            copy->set_hideFlags(HideFlags::HideAndDontSave);
            // The copy has the screen's size and is shown texel for pixel, so no filtering should
            // soften it.
            copy->set_filterMode(FilterMode::Point);
            RenderTexture::set_active(nullptr);
            Graphics::Blit(nullptr, copy.Get());
            copiedOver = blur->heldPicture;
            copiedLook = lastLook;
            // A copy the other way up (a device that inverts its projection
            // into render textures) would need a draw to show: not held.
            if (copy->get_texelSize().y < 0.0f)
            {
                ReleaseCopy();
                // Stops further attempts until the next OnEnable, as the same device would give
                // the same result in each frame.
                refused = true;
            }
        }
        // Updated in every frame, also when nothing was copied, so the comparison always concerns
        // two neighbouring frames.
        before = lastLook;
    }
}
} // namespace Game

AMBREL_CLASSES(GameSceneUI)
{
    using namespace ambrel;
    using Game::GameSceneUI;
    // The two object lists are generic, so their type is given as List`1 with GameObject as its
    // argument.
    const TypeRef list{"System.Collections.Generic", "List`1"};
    const TypeRef gameObject{"VeltoEngine", "GameObject"};
    DefineClass<Game::HeldPictureBox>(Game::kGameAssembly, Game::kGameNamespace, "HeldPictureBox")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("blur", &Game::HeldPictureBox::blur)
        .Field("box", &Game::HeldPictureBox::box)
        .Field("drawnInto", &Game::HeldPictureBox::drawnInto, kFieldPrivate | kFieldNotSerialized);
    // Only the blur reference is set up in the scene; the copy, the looks and the flags are
    // rebuilt at run time and not serialized. BeforeCanvases is listed because OnEnable binds its
    // delegate through this entry.
    DefineClass<Game::HeldOverlay>(Game::kGameAssembly, Game::kGameNamespace, "HeldOverlay")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("blur", &Game::HeldOverlay::blur)
        .Field("copy", &Game::HeldOverlay::copy, kFieldPrivate | kFieldNotSerialized)
        .Field("copiedOver", &Game::HeldOverlay::copiedOver, kFieldPrivate | kFieldNotSerialized)
        .Field("beforeCanvases", &Game::HeldOverlay::beforeCanvases, kFieldPrivate | kFieldNotSerialized)
        .Field("lastLook", &Game::HeldOverlay::lastLook, kFieldPrivate | kFieldNotSerialized)
        .Field("copiedLook", &Game::HeldOverlay::copiedLook, kFieldPrivate | kFieldNotSerialized)
        .Field("holding", &Game::HeldOverlay::holding, kFieldPrivate | kFieldNotSerialized)
        .Field("refused", &Game::HeldOverlay::refused, kFieldPrivate | kFieldNotSerialized)
        .Method<&Game::HeldOverlay::BeforeCanvases>("BeforeCanvases");
    DefineClass<GameSceneUI>(Game::kGameAssembly, Game::kGameNamespace, "GameSceneUI")
        .Parent("VeltoEngine", "MonoBehaviour")
        .FieldOfGenericType("shownOnWin", list, {gameObject}, detail::MemberOffset(&GameSceneUI::shownOnWin))
        .FieldOfGenericType("shownOnFail", list, {gameObject}, detail::MemberOffset(&GameSceneUI::shownOnFail))
        .Field("resultImage", &GameSceneUI::resultImage)
        .Field("resultPanel", &GameSceneUI::resultPanel)
        .Field("failSprite", &GameSceneUI::failSprite)
        .Field("resultText", &GameSceneUI::resultText)
        .Method<&GameSceneUI::Ctor>(".ctor")
        .Method<&GameSceneUI::LevelComplete>("LevelComplete")
        .Method<&GameSceneUI::LevelFailed>("LevelFailed")
        .Method<&GameSceneUI::BackToLevelSelect>("BackToLevelSelect")
        .Method<&GameSceneUI::Replay>("Replay")
        .Method<&GameSceneUI::NextLevel>("NextLevel")
        .Method<&GameSceneUI::NextLevelButton>("NextLevelButton")
        .Method<&GameSceneUI::LevelCompleteRoutine>("LevelCompleteRoutine", kMethodPrivate)
        .Method<&GameSceneUI::LevelFailedRoutine>("LevelFailedRoutine", kMethodPrivate)
        .Method<&GameSceneUI::LeaveSceneRoutine>("LeaveSceneRoutine", kMethodPrivate)
        .Method<&GameSceneUI::StarsFor>("StarsFor")
        .Method<&GameSceneUI::RecordWin>("RecordWin")
        .Method<&GameSceneUI::AdvanceToNextLevel>("AdvanceToNextLevel")
        .Method<&GameSceneUI::EnableImageEffect>("EnableImageEffect");
}
