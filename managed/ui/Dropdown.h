#pragma once
// Dropdown: a selectable control that shows the chosen option in a caption
// and, when clicked or submitted, opens a list of every option, built by
// cloning a template hierarchy (the template holds one entry: a toggle with
// an optional label and icon). The list draws above the rest of its canvas
// through an overriding canvas, fades in and out, and is backed by a
// full-screen blocker that closes it when the pointer lands outside it.
// Choosing an entry stores that option's index and raises the value event.
//
// Entries are made fresh on every opening; the template is checked once and
// again only after it was found wrong. While the list fades out after
// closing, the dropdown does not open again.
#include "managed/engine-api/Events.h"
#include "managed/ui/Text.h"
#include "managed/ui/Toggle.h"
#include "managed/ui/Tweens.h"

namespace VeltoEngine::UI
{
// One option: a text and an image, either may be null.
struct DropdownOption : Object
{
    String* m_Text;
    Sprite* m_Image;

    void Ctor() {}
    void CtorWithText(String* text) { m_Text = text; }
    void CtorWithImage(Sprite* image) { m_Image = image; }
    void CtorWithTextAndImage(String* text, Sprite* image)
    {
        m_Text = text;
        m_Image = image;
    }
    String* get_text() { return m_Text; }
    void set_text(String* value) { m_Text = value; }
    Sprite* get_image() { return m_Image; }
    void set_image(Sprite* value) { m_Image = value; }
};

// The stored options: one list, empty when made.
struct DropdownOptionList : Object
{
    ambrel::List* m_Options; // List`1 of DropdownOption

    void Ctor();
    ambrel::List* get_options() { return m_Options; }
    void set_options(ambrel::List* value) { m_Options = value; }
};

// Raised with the new selected index.
struct DropdownValueEvent : Events::PersistentEventN
{
    static DropdownValueEvent* New();
};

// The component of each shown entry (and of the template's entry).
struct DropdownEntry : MonoBehaviour
{
    Text* m_Label;
    Image* m_Icon;
    RectTransform* m_RectTransform;
    Toggle* m_Toggle;

    Text* get_label() { return m_Label; }
    void set_label(Text* value) { m_Label = value; }
    Image* get_icon() { return m_Icon; }
    void set_icon(Image* value) { m_Icon = value; }
    RectTransform* get_rectTransform() { return m_RectTransform; }
    void set_rectTransform(RectTransform* value) { m_RectTransform = value; }
    Toggle* get_toggle() { return m_Toggle; }
    void set_toggle(Toggle* value) { m_Toggle = value; }

    // The pointer over an entry selects it.
    void HandlePointerEnter(PointerEventRecord* record);
    // Closes the dropdown the entry belongs to.
    void HandleCancel(UIEventData* record);
};

struct Dropdown : Selectable
{
    // Serialized.
    RectTransform* m_ListTemplate;
    Text* m_CaptionLabel;
    Image* m_CaptionIcon;
    Text* m_EntryLabel; // inside the template
    Image* m_EntryIcon; // inside the template
    int32_t m_SelectedIndex;
    DropdownOptionList* m_Options;
    DropdownValueEvent* m_OnSelectionChanged;
    // Run-time.
    GameObject* m_OpenList; // the shown clone of the template
    GameObject* m_Blocker;
    ambrel::List* m_Entries; // List`1 of DropdownEntry, in option order
    // The shown entries' toggle listeners. A delegate's target is no
    // reference the collector follows, so they are kept alive here.
    ambrel::List* m_EntryListeners; // List`1 of DropdownEntryChoice
    TweenDriver* m_FadeDriver;      // over FloatTweenSpec
    bool m_TemplateValid;

    static constexpr float kFadeSeconds = 0.15f;
    // Above every ordinary canvas; the blocker sits one below.
    static constexpr int32_t kListSortingOrder = 30000;
    static constexpr const char* kListName = "Dropdown List";
    static constexpr const char* kBlockerName = "Blocker";

    void Ctor();

    RectTransform* get_listTemplate() { return m_ListTemplate; }
    void set_listTemplate(RectTransform* value);
    Text* get_captionLabel() { return m_CaptionLabel; }
    void set_captionLabel(Text* value);
    Image* get_captionIcon() { return m_CaptionIcon; }
    void set_captionIcon(Image* value);
    Text* get_entryLabel() { return m_EntryLabel; }
    void set_entryLabel(Text* value);
    Image* get_entryIcon() { return m_EntryIcon; }
    void set_entryIcon(Image* value);
    // The stored list itself (List`1 of DropdownOption); the setter replaces
    // it and shows the caption again, also for the list it already holds.
    ambrel::List* get_options();
    void set_options(ambrel::List* value);
    DropdownValueEvent* get_onSelectionChanged() { return m_OnSelectionChanged; }
    void set_onSelectionChanged(DropdownValueEvent* value) { m_OnSelectionChanged = value; }
    int32_t get_selectedIndex() { return m_SelectedIndex; }
    void set_selectedIndex(int32_t value) { SetSelectedIndex(value); }

    // Clamped into the options; while playing, the current index or an empty
    // list changes nothing.
    void SetSelectedIndex(int32_t value);
    // Shows the selected option in the caption; nothing without options.
    void RefreshCaption();

    void Open();
    void Close();

    void HandlePointerClick(PointerEventRecord* record);
    void HandleSubmit(UIEventData* record);
    void HandleCancel(UIEventData* record);

    // Overridable.
    GameObject* CreateBlocker(Canvas* rootCanvas);
    void DestroyBlocker(GameObject* blocker);
    GameObject* CreateListInstance(GameObject* listTemplate);
    void DestroyListInstance(GameObject* list);
    DropdownEntry* CreateEntryInstance(DropdownEntry* entryTemplate);
    void DestroyEntryInstance(DropdownEntry* entry) { (void)entry; }

    // Checks the template and gives it what a shown list needs; false, with
    // an error logged, when it cannot serve.
    bool PrepareTemplate();
    DropdownEntry* AddEntry(DropdownOption* option, DropdownEntry* entryTemplate, ambrel::List* entries);
    // A shown entry's toggle changed: that entry's option is chosen. The
    // index is the one the entry was made for, whatever else the content
    // holds.
    void OnEntryChosen(Toggle* toggle, int32_t optionIndex);
    void FadeList(float duration, float start, float end);
    void FadeList(float duration, float end);
    void SetListAlpha(float alpha);
    ambrel::Iterator DestroyListAfter(float delay);

    // Hooks.
    void Awake();
};

// The listener a shown entry's toggle calls: the dropdown and the option
// the entry shows.
struct DropdownEntryChoice : Object
{
    Dropdown* m_Owner;
    Toggle* m_Toggle;
    int32_t m_OptionIndex;

    void OnToggleChanged(bool on);
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::DropdownOption, "VeltoEngine.UI", "DropdownOption")
AMBREL_MANAGED_NAME(VeltoEngine::UI::DropdownOptionList, "VeltoEngine.UI", "DropdownOptionList")
AMBREL_MANAGED_NAME(VeltoEngine::UI::DropdownValueEvent, "VeltoEngine.UI", "DropdownValueEvent")
AMBREL_MANAGED_NAME(VeltoEngine::UI::DropdownEntry, "VeltoEngine.UI", "DropdownEntry")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Dropdown, "VeltoEngine.UI", "Dropdown")
AMBREL_MANAGED_NAME(VeltoEngine::UI::DropdownEntryChoice, "VeltoEngine.UI", "DropdownEntryChoice")
