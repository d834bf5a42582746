/*
 * Builds the language rows, passes slider values to the settings and the audio, and registers the
 * four classes with the runtime. Start makes a row for each configured entry and listens to it; a
 * tap then runs from the button through the row's Clicked to OnLanguageChosen, which stores the
 * language and toggles the selector. Rows hold no selected state of their own but compare their
 * number with the settings. GameSettings::Instance is the shared state: reading or changing it
 * raises when it is not alive, while OnEnable checks first.
 */
#include "managed/game/screens/SettingsScreen.h"

#include "managed/game/common/GameAssembly.h"
#include "managed/game/screens/LanguageSelector.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/kits/localization/LanguageManager.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
// A destroyed settings object raises too, before its fields are used.
GameSettings& Settings()
{
    if (!ambrel::IsAlive(GameSettings::Instance))
        RaiseNullReference();
    return *GameSettings::Instance;
}

} // namespace

// ---- LanguageItem ----------------------------------------------------------------------

void LanguageItem::add_Clicked(LanguageItemHandler* value)
{
    // Combining returns the delegate to keep, so the result has to be stored back; with Clicked
    // still null it is the new handler alone.
    Clicked = static_cast<LanguageItemHandler*>(ambrel::CombineDelegates(Clicked, value));
}

void LanguageItem::remove_Clicked(LanguageItemHandler* value)
{
    // Removing the last handler leaves null, the case OnButtonClicked returns on.
    Clicked = static_cast<LanguageItemHandler*>(ambrel::RemoveDelegate(Clicked, value));
}

void LanguageItem::Start()
{
    // Looked up once and shared by all rows; each row then binds it to itself in its own delegate.
    static const ambrel::Method* const clicked =
        ambrel::DeclaredMethod(ManagedClassOf<LanguageItem>(), "OnButtonClicked", 0);
    ambrel::RequireAlive(button).get_onClick()->AddListener(
        static_cast<Events::EventAction*>(ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), this, clicked)));
}

void LanguageItem::Update()
{
    // Compared every frame, so a language change from anywhere reaches the rows without an event.
    // With settings.language at 10, the row numbered 10 is switched off and the one chosen before
    // can be tapped again.
    ambrel::RequireAlive(button).set_interactable(languageNumber != Settings().language);
}

void LanguageItem::Setup(Ref<LanguageEntry> entry)
{
    languageNumber = entry->LanguageNumber;
    ambrel::RequireAlive(label).set_text(entry->DisplayName);
}

void LanguageItem::OnButtonClicked()
{
    if (Clicked == nullptr)
        return;
    void* args[] = {this};
    Object* exception = nullptr;
    // A listener's exception comes back through the last argument instead of passing through the
    // call; it is raised again below so that it is not lost.
    ambrel::InvokeDelegate(Clicked, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// ---- SettingsScreen --------------------------------------------------------------------

void SettingsScreen::Start()
{
    // A null array means no rows; an empty one simply runs no loop below.
    if (languages == nullptr)
        return;
    static const ambrel::Method* const chosen =
        ambrel::DeclaredMethod(ManagedClassOf<SettingsScreen>(), "OnLanguageChosen", 1);
    for (uintptr_t i = 0; i < languages->length; ++i)
    {
        LanguageItem* item = EngineObject::Instantiate(languageItemPrefab);
        // False keeps the prefab's local position and scale under the list rather than its place
        // in the world.
        item->get_transform()->SetParent(languageListParent, false);
        item->Setup((*languages)[i]);
        item->add_Clicked(static_cast<LanguageItemHandler*>(
            ambrel::NewDelegate(ManagedClassOf<LanguageItemHandler>(), this, chosen)));
    }
}

void SettingsScreen::OnEnable()
{
    // A screen enabled before the settings woke keeps its sliders as built.
    if (ambrel::IsAlive(GameSettings::Instance))
        LoadSliders();
}

// The language is stored and applied before the selector toggles; a destroyed row raises before
// anything changes.
void SettingsScreen::OnLanguageChosen(Ref<LanguageItem> item)
{
    SetLanguage(ambrel::RequireAlive(item).get_LanguageNumber());
    ambrel::RequireAlive(languageSelector).Toggle();
}

// This screen goes active before the old one goes away, so nothing is uncovered in between. A null
// back hides nothing, and Close then has nothing to bring back.
void SettingsScreen::Open(Ref<GameObject> back)
{
    backTarget = back;
    get_gameObject()->SetActive(true);
    if (back)
        back->SetActive(false);
}

void SettingsScreen::OpenOn(Ref<GameObject> holder, Ref<GameObject> back)
{
    Ref<SettingsScreen> screen = holder->GetComponent<SettingsScreen>();
    // A destroyed screen raises as well: opening it is managed work.
    if (!screen)
        RaiseNullReference();
    screen->Open(back);
}

void SettingsScreen::Close()
{
    get_gameObject()->SetActive(false);
    if (backTarget)
        backTarget->SetActive(true);
    // Forgotten after use, so a second Close does not switch the screen behind on again.
    backTarget = nullptr;
}

void SettingsScreen::LoadSliders()
{
    GameSettings& settings = Settings();
    // Sliders and settings share one scale: a saved 0.4 puts the slider at 0.4.
    ambrel::RequireAlive(musicSlider).set_value(settings.musicVolume);
    ambrel::RequireAlive(soundSlider).set_value(settings.soundVolume);
}

void SettingsScreen::OnMusicChanged()
{
    Settings().musicVolume = ambrel::RequireAlive(musicSlider).get_value();
    ApplyVolumes();
}

void SettingsScreen::OnSoundChanged()
{
    Settings().soundVolume = ambrel::RequireAlive(soundSlider).get_value();
    ApplyVolumes();
}

// Both volumes go out together whichever slider moved: with music at 0.3 and sound at 0.8 the call
// is SetVolumes(1.0, 0.3, 0.8).
void SettingsScreen::ApplyVolumes()
{
    // Without a live audio manager the volumes wait in the settings: the
    // manager takes them when it wakes.
    if (ambrel::IsAlive(GameAudio::Instance))
        GameAudio::Instance->SetVolumes(1.0f, ambrel::RequireAlive(musicSlider).get_value(),
                                        ambrel::RequireAlive(soundSlider).get_value());
}

void SettingsScreen::SaveSettings()
{
    Settings().Save();
}

// A number without a language code is still stored and saved, but the kit keeps the language it
// had. Saving comes last, so that the new number is part of what is stored.
void SettingsScreen::SetLanguage(int32_t number)
{
    GameSettings& settings = Settings();
    settings.language = number;
    if (const char* code = GameSettings::LanguageCode(number))
        SmartLocalization::LanguageManager::get_Instance()->ChangeLanguage(ambrel::NewString(code));
    settings.Save();
}
} // namespace Game

// The DeclaredMethod lookups above search by these names and parameter counts, so a renamed
// OnButtonClicked or OnLanguageChosen has to change in both places.
AMBREL_CLASSES(GameSettingsScreen)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<LanguageEntry>(kGameAssembly, kGameNamespace, "LanguageEntry")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("DisplayName", &LanguageEntry::DisplayName)
        .Field("LanguageNumber", &LanguageEntry::LanguageNumber);
    DefineClass<LanguageItemHandler>(kGameAssembly, kGameNamespace, "LanguageItemHandler")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRef{kGameNamespace, "LanguageItem"}}, &InvokeDelegateInvoker,
                   kMethodPublic | kMethodVirtual);
    // Clicked is kept out of serialization: its listeners are attached at run time, by
    // SettingsScreen::Start.
    DefineClass<LanguageItem>(kGameAssembly, kGameNamespace, "LanguageItem")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("button", &LanguageItem::button)
        .Field("label", &LanguageItem::label)
        .Field("Clicked", &LanguageItem::Clicked, kFieldPrivate | kFieldNotSerialized)
        .Field("languageNumber", &LanguageItem::languageNumber, kFieldPrivate)
        .Method<&LanguageItem::get_LanguageNumber>("get_LanguageNumber")
        .Method<&LanguageItem::set_LanguageNumber>("set_LanguageNumber")
        .Method<&LanguageItem::add_Clicked>("add_Clicked")
        .Method<&LanguageItem::remove_Clicked>("remove_Clicked")
        .Method<&LanguageItem::Setup>("Setup")
        .Method<&LanguageItem::OnButtonClicked>("OnButtonClicked");
    DefineClass<SettingsScreen>(kGameAssembly, kGameNamespace, "SettingsScreen")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("musicSlider", &SettingsScreen::musicSlider)
        .Field("soundSlider", &SettingsScreen::soundSlider)
        .Field("languageItemPrefab", &SettingsScreen::languageItemPrefab)
        .Field("languageListParent", &SettingsScreen::languageListParent)
        .Field("languages", &SettingsScreen::languages)
        .Field("languageSelector", &SettingsScreen::languageSelector)
        .Field("backTarget", &SettingsScreen::backTarget, kFieldPrivate | kFieldNotSerialized)
        .Method<&SettingsScreen::Open>("Open")
        .Method<&SettingsScreen::Close>("Close")
        .Method<&SettingsScreen::LoadSliders>("LoadSliders")
        .Method<&SettingsScreen::OnMusicChanged>("OnMusicChanged")
        .Method<&SettingsScreen::OnSoundChanged>("OnSoundChanged")
        .Method<&SettingsScreen::SaveSettings>("SaveSettings")
        .Method<&SettingsScreen::OnLanguageChosen>("OnLanguageChosen")
        .Method<&SettingsScreen::SetLanguage>("SetLanguage");
}
