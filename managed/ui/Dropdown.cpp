/*
 * Shows the selected option as a caption and opens a list cloned from a template on click or
 * submit. Open validates the template, makes an entry per option, lays them out, fades the list in
 * and puts an invisible full-canvas button behind it. A choice goes from an entry's toggle through
 * DropdownEntryChoice to OnEntryChosen, which stores the index, raises the change event and calls
 * Close. Close starts a fade and a coroutine that destroys the list later; m_OpenList stays set
 * until then, which keeps Open from building a second list.
 */
#include "managed/ui/Dropdown.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/RectTransformUtility.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/GraphicRaycaster.h"
#include "managed/ui/PooledCollections.h"
#include "managed/ui/PropertySetter.h"

#include <string>

namespace VeltoEngine::UI
{
namespace
{

// Finds a method for a delegate by the name it has in the class table at the end, so the two must
// agree.
const ambrel::Method* DropdownMethod(const char* name, size_t parameterCount)
{
    return DeclaredMethod(ManagedClassOf<Dropdown>(), name, parameterCount);
}

ambrel::Class* CorlibClass(const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", name);
}

// A null list counts as empty, so callers need no null test of their own.
int32_t Count(ambrel::List* list)
{
    return list != nullptr ? list->size : 0;
}

// Below the minimum gives the minimum, else above the maximum the maximum:
// with no options (maximum -1) a non-negative value gives -1.
int32_t ClampIndex(int32_t value, int32_t minimum, int32_t maximum)
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

void LogError(const char* message, EngineObject* context)
{
    Debug::LogError(ambrel::NewString(message), context);
}

// Explicit navigation, keeping the links the record already has.
NavigationRecord ExplicitFrom(NavigationRecord record)
{
    record.m_Mode = NavigationMode::Explicit;
    return record;
}
} // namespace

// ---- the records -------------------------------------------------------------------------------------
void DropdownOptionList::Ctor()
{
    m_Options = ambrel::NewList(ManagedClassOf<DropdownOption>());
}

DropdownValueEvent* DropdownValueEvent::New()
{
    auto* e = static_cast<DropdownValueEvent*>(ambrel::NewObject(ManagedClassOf<DropdownValueEvent>()));
    e->Ctor();
    return e;
}

// ---- DropdownEntry ----------------------------------------------------------------------------------
void DropdownEntry::HandlePointerEnter(PointerEventRecord*)
{
    // Hovering moves the selection here, so keyboard or pad navigation goes on from the entry
    // under the pointer.
    EventSystem* system = EventSystem::get_activeSystem();
    if (!ambrel::IsAlive(system))
        return;
    system->SetSelection(get_gameObject(), system->get_sharedEventData());
}

void DropdownEntry::HandleCancel(UIEventData*)
{
    // The owner is found by searching upwards. That works when the template lies below the
    // dropdown, because the shown list is placed under the template's parent.
    if (Dropdown* owner = GetComponentInParent<Dropdown>(); ambrel::IsAlive(owner))
        owner->Close();
}

// The toggle event carries only a bool, so one of these objects per entry remembers which option
// it stands for. The bool is ignored, since switching an entry off counts as choosing it.
void DropdownEntryChoice::OnToggleChanged(bool)
{
    if (ambrel::IsAlive(m_Owner))
        m_Owner->OnEntryChosen(m_Toggle, m_OptionIndex);
}

// ---- construction and properties ---------------------------------------------------------------------
void Dropdown::Ctor()
{
    m_Options = New<DropdownOptionList>();
    m_OnSelectionChanged = DropdownValueEvent::New();
    m_Entries = ambrel::NewList(ManagedClassOf<DropdownEntry>());
    m_EntryListeners = ambrel::NewList(ManagedClassOf<DropdownEntryChoice>());
    Selectable::Ctor();
}

void Dropdown::set_listTemplate(RectTransform* value)
{
    if (!PropertySetter::SetReference(m_ListTemplate, value))
        return;
    // Another template is checked before it is shown.
    m_TemplateValid = false;
    RefreshCaption();
}

void Dropdown::set_captionLabel(Text* value)
{
    if (PropertySetter::SetReference(m_CaptionLabel, value))
        RefreshCaption();
}

void Dropdown::set_captionIcon(Image* value)
{
    if (PropertySetter::SetReference(m_CaptionIcon, value))
        RefreshCaption();
}

void Dropdown::set_entryLabel(Text* value)
{
    if (PropertySetter::SetReference(m_EntryLabel, value))
        RefreshCaption();
}

void Dropdown::set_entryIcon(Image* value)
{
    if (PropertySetter::SetReference(m_EntryIcon, value))
        RefreshCaption();
}

// Returns the list itself, not a copy. Editing it in place does not update the caption; call
// RefreshCaption afterwards.
ambrel::List* Dropdown::get_options()
{
    return m_Options != nullptr ? m_Options->m_Options : nullptr;
}

// Adopts the given list and leaves m_SelectedIndex alone. With index 5 and a new list of 3
// options, the caption shows option 2 while the stored index stays 5.
void Dropdown::set_options(ambrel::List* value)
{
    if (m_Options == nullptr)
        m_Options = New<DropdownOptionList>();
    m_Options->m_Options = value;
    RefreshCaption();
}

void Dropdown::SetSelectedIndex(int32_t value)
{
    const int32_t count = Count(get_options());
    // Compared before clamping: with 3 options and index 2 selected, a value of 7 passes this
    // test, is stored as 2 and raises the event. Outside play the test is skipped, and with no
    // options the index becomes -1 for any value from 0 up.
    if (Application::get_isPlaying() && (value == m_SelectedIndex || count == 0))
        return;
    m_SelectedIndex = ClampIndex(value, 0, count - 1);
    // The caption is updated first, so listeners already see the new text and icon.
    RefreshCaption();
    if (m_OnSelectionChanged != nullptr)
        Events::Invoke(m_OnSelectionChanged, m_SelectedIndex);
}

void Dropdown::RefreshCaption()
{
    ambrel::List* options = get_options();
    const int32_t count = Count(options);
    // With no options the caption keeps its last text and icon.
    if (count == 0)
        return;
    // Clamped for display only, since the stored index may lie outside a list that was replaced or
    // shortened.
    auto* option = static_cast<DropdownOption*>(ambrel::ListGet(options, ClampIndex(m_SelectedIndex, 0, count - 1)));
    if (ambrel::IsAlive(m_CaptionLabel))
        m_CaptionLabel->set_text(option != nullptr && option->m_Text != nullptr ? option->m_Text
                                                                                : ambrel::NewString(""));
    if (ambrel::IsAlive(m_CaptionIcon))
    {
        Sprite* image = option != nullptr ? option->m_Image : nullptr;
        m_CaptionIcon->set_sprite(image);
        // An option without an image switches the icon off, so no empty image is drawn.
        m_CaptionIcon->set_enabled(ambrel::IsAlive(image));
    }
}

// ---- the template -------------------------------------------------------------------------------------
bool Dropdown::PrepareTemplate()
{
    // Stays false on every refusal, so the next Open checks the template again.
    m_TemplateValid = false;
    if (!ambrel::IsAlive(m_ListTemplate))
    {
        LogError("The dropdown has no list template.", this);
        return false;
    }
    GameObject* templateObject = m_ListTemplate->get_gameObject();
    // Active only for the search and the setup; each exit below switches it off again.
    templateObject->SetActive(true);
    Toggle* toggle = m_ListTemplate->GetComponentInChildren<Toggle>();
    // The tests run in order and the first failure is the one reported. Later tests rely on
    // earlier ones: the toggle's transform is read only once the toggle is known to be alive.
    const char* refusal = nullptr;
    // The search can also yield a Toggle on the template object itself. That one cannot serve as
    // the entry, which has to be a child that can be copied inside the list.
    if (!ambrel::IsAlive(toggle) || Ref<Transform>(toggle->get_transform()) == m_ListTemplate)
        refusal = "The dropdown list template needs a child object with a Toggle: the entry.";
    else if (As<RectTransform>(toggle->get_transform()->get_parent()) == nullptr)
        refusal = "The parent of the dropdown list template's entry needs a RectTransform.";
    else if (ambrel::IsAlive(m_EntryLabel) && !m_EntryLabel->get_transform()->IsChildOf(toggle->get_transform()))
        refusal = "The dropdown's entry label must be the entry object or inside it.";
    else if (ambrel::IsAlive(m_EntryIcon) && !m_EntryIcon->get_transform()->IsChildOf(toggle->get_transform()))
        refusal = "The dropdown's entry icon must be the entry object or inside it.";
    if (refusal != nullptr)
    {
        LogError(refusal, m_ListTemplate);
        templateObject->SetActive(false);
        return false;
    }

    // Cloning the template copies this component as well. Open then finds it in the clone, and
    // AddEntry fills each entry through its label, icon and toggle.
    auto* entry = toggle->get_gameObject()->AddComponent<DropdownEntry>();
    entry->m_Label = m_EntryLabel;
    entry->m_Icon = m_EntryIcon;
    entry->m_Toggle = toggle;
    entry->m_RectTransform = As<RectTransform>(toggle->get_transform());

    // The shown list draws above the rest, takes its own pointer hits and
    // fades as one.
    auto* canvas = GetOrAddComponent<Canvas>(templateObject);
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    GetOrAddComponent<GraphicRaycaster>(templateObject);
    GetOrAddComponent<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    m_TemplateValid = true;
    return true;
}

// ---- opening ------------------------------------------------------------------------------------------------
void Dropdown::Open()
{
    if (!ambrel::CallVirtual<&UIComponentBase::IsOperational>(this) ||
        !ambrel::CallVirtual<&Selectable::IsInteractable>(this) || ambrel::IsAlive(m_OpenList))
        return;
    // A template that has passed is not checked again while it lives, unless another is assigned.
    if ((!m_TemplateValid || !ambrel::IsAlive(m_ListTemplate)) && !PrepareTemplate())
        return;

    ambrel::List* canvases = SharedListPool::Take(ManagedClassOf<Canvas>());
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    Canvas* rootCanvas = canvases->size > 0 ? static_cast<Canvas*>(ambrel::ListGet(canvases, 0)) : nullptr;
    // The pooled list goes back before the null test, so the early return cannot leave it out of
    // the pool.
    SharedListPool::Give(canvases);
    if (rootCanvas == nullptr)
        return;

    GameObject* templateObject = m_ListTemplate->get_gameObject();
    // The copy is made from an active template, which is hidden again at the end of this method.
    templateObject->SetActive(true);
    m_OpenList = ambrel::CallVirtual<&Dropdown::CreateListInstance>(this, templateObject);
    // CreateListInstance can be overridden and may give nothing. The template has to be hidden
    // here too, because the line that normally does so is not reached.
    if (!ambrel::IsAlive(m_OpenList))
    {
        templateObject->SetActive(false);
        m_OpenList = nullptr;
        return;
    }
    m_OpenList->set_name(ambrel::NewString(kListName));
    m_OpenList->SetActive(true);
    auto* listRect = m_OpenList->GetComponent<RectTransform>();
    // Passing false keeps the local placement, so under the same parent the copy lands where the
    // template sits.
    listRect->SetParent(m_ListTemplate->get_parent(), false);

    // This is the entry inside the cloned list, not the one in the template. Its parent is the
    // content object that receives the entries.
    auto* entryTemplate = m_OpenList->GetComponentInChildren<DropdownEntry>();
    RectTransform* entryTemplateRect = entryTemplate->m_RectTransform;
    auto* content = As<RectTransform>(entryTemplateRect->get_parent());
    entryTemplate->get_gameObject()->SetActive(true);

    // Where the entry template sits in the content, kept for every entry.
    const Rect contentRect = content->get_rect();
    const Rect itemRect = entryTemplateRect->get_rect();
    const Vector3 local = entryTemplateRect->get_localPosition();
    const Vector2 at{local.x, local.y};
    // The gaps between the edges of the entry and those of the content. With centred pivots, a
    // content 28 high, an entry 20 high and a local y of 0, offsetMin.y is -10 + 14 = 4 and
    // offsetMax.y is 10 - 14 = -4.
    const Vector2 offsetMin = itemRect.get_min() - contentRect.get_min() + at;
    const Vector2 offsetMax = itemRect.get_max() - contentRect.get_max() + at;
    const Vector2 itemSize = itemRect.get_size();

    ambrel::ListClear(m_Entries);
    ambrel::ListClear(m_EntryListeners);
    ambrel::List* options = get_options();
    static const ambrel::Method* const chosen =
        DeclaredMethod(ManagedClassOf<DropdownEntryChoice>(), "OnToggleChanged", 1);
    ambrel::Class* choiceAction = Events::EventActionClass({CorlibClass("Boolean")});
    Toggle* previous = nullptr;
    for (int32_t i = 0; i < Count(options); ++i)
    {
        auto* option = static_cast<DropdownOption*>(ambrel::ListGet(options, i));
        DropdownEntry* entry = AddEntry(option, entryTemplate, m_Entries);
        // A skipped option still uses up its index, so m_OptionIndex refers to the options and not
        // to the position in m_Entries.
        if (entry == nullptr)
            continue;
        Toggle* toggle = entry->m_Toggle;
        if (!ambrel::IsAlive(toggle))
            continue;
        // Set before the listener is added; otherwise marking the selected entry would count as a
        // choice and close the list while it is being built.
        toggle->set_isOn(i == m_SelectedIndex);
        auto* choice = New<DropdownEntryChoice>();
        choice->m_Owner = this;
        choice->m_Toggle = toggle;
        choice->m_OptionIndex = i;
        ambrel::ListAdd(m_EntryListeners, choice);
        toggle->onValueChanged->AddListener(Events::NewEventAction(choiceAction, choice, chosen));
        // The selected option's entry takes the selection, so navigation starts from it.
        if (toggle->get_isOn())
            ambrel::CallVirtual<&Selectable::Select>(toggle);
        // Links neighbours both ways: down and right lead to the new toggle, up and left lead
        // back. ExplicitFrom keeps the existing links, so for entries A, B, C the step that gives
        // B its link down to C does not lose its link up to A. The records are copies and take
        // effect only through set_navigation.
        if (previous != nullptr)
        {
            NavigationRecord before = ExplicitFrom(previous->get_navigation());
            before.m_SelectOnDown = toggle;
            before.m_SelectOnRight = toggle;
            previous->set_navigation(before);
            NavigationRecord after = ExplicitFrom(toggle->get_navigation());
            after.m_SelectOnUp = previous;
            after.m_SelectOnLeft = previous;
            toggle->set_navigation(after);
        }
        // Entries skipped above never become previous, so the chain joins the toggles on either
        // side of them.
        previous = toggle;
    }

    const int32_t shown = m_Entries->size;
    Vector2 contentSize = content->get_sizeDelta();
    // Room for all entries plus the template's margins at both ends. With the gaps 4 and -4 and
    // three entries 20 high, this is 4 + 60 + 4 = 68.
    contentSize.y = offsetMin.y + itemSize.y * float(shown) - offsetMax.y;
    content->set_sizeDelta(contentSize);
    // A list taller than its content shrinks to fit: 150 against 68 loses 82. A shorter list keeps
    // its height, and the content reaches beyond it.
    const float extra = listRect->get_rect().get_height() - content->get_rect().get_height();
    if (extra > 0.0f)
    {
        Vector2 size = listRect->get_sizeDelta();
        size.y -= extra;
        listRect->set_sizeDelta(size);
    }

    // A list that would leave the canvas opens on the other side.
    auto* corners = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ManagedClassOf<Vector3>(), 4));
    listRect->GetWorldCorners(corners);
    auto* rootRect = As<RectTransform>(rootCanvas->get_transform());
    for (int32_t i = 0; i < 4 && rootRect != nullptr; ++i)
    {
        // The corners are brought into the root canvas's local space, where its rect is measured.
        // One corner outside is enough to flip both axes, and the break keeps another corner from
        // flipping them back.
        const Vector3 corner = rootRect->InverseTransformPoint((*corners)[i]);
        if (!rootRect->get_rect().Contains(corner))
        {
            RectTransformUtility::FlipLayoutOnAxis(listRect, 0, false, false);
            RectTransformUtility::FlipLayoutOnAxis(listRect, 1, false, false);
            break;
        }
    }

    for (int32_t i = 0; i < shown; ++i)
    {
        auto* entry = static_cast<DropdownEntry*>(ambrel::ListGet(m_Entries, i));
        RectTransform* rect = entry->m_RectTransform;
        // Both vertical anchors go to the content's bottom edge, so y counts upwards from there
        // and sizeDelta.y is the plain height.
        rect->set_anchorMin(Vector2{rect->get_anchorMin().x, 0.0f});
        rect->set_anchorMax(Vector2{rect->get_anchorMax().x, 0.0f});
        // The number of entries under this one, which puts the first option on top. With three
        // entries 20 high, a gap of 4 and a pivot of 0.5, the first sits at 4 + 40 + 10 = 54 and
        // the last at 4 + 0 + 10 = 14.
        const float below = float(shown - 1 - i);
        rect->set_anchoredPosition(Vector2{rect->get_anchoredPosition().x,
                                           offsetMin.y + itemSize.y * below + itemSize.y * rect->get_pivot().y});
        rect->set_sizeDelta(Vector2{rect->get_sizeDelta().x, itemSize.y});
    }

    FadeList(kFadeSeconds, 0.0f, 1.0f);
    // The template and the clone's own entry template are hidden only now, because both had to be
    // active while copies were made from them.
    templateObject->SetActive(false);
    entryTemplate->get_gameObject()->SetActive(false);
    // Comes last because CreateBlocker reads the sorting of the open list to place itself just
    // below it.
    m_Blocker = ambrel::CallVirtual<&Dropdown::CreateBlocker>(this, rootCanvas);
}

// Copies the entry template, places the copy beside it and appends it to entries. Returns null,
// with nothing appended, when CreateEntryInstance gives nothing. A null option still makes an
// entry, without text or icon.
DropdownEntry* Dropdown::AddEntry(DropdownOption* option, DropdownEntry* entryTemplate, ambrel::List* entries)
{
    DropdownEntry* entry = ambrel::CallVirtual<&Dropdown::CreateEntryInstance>(this, entryTemplate);
    if (!ambrel::IsAlive(entry))
        return nullptr;
    entry->m_RectTransform->SetParent(entryTemplate->m_RectTransform->get_parent(), false);
    GameObject* go = entry->get_gameObject();
    go->SetActive(true);
    // The number is the list size before this entry is added, so names start at "Entry 0".
    if (option != nullptr && option->m_Text != nullptr)
        go->set_name(ambrel::Concat("Entry ", entries->size, ": ", option->m_Text));
    else
        go->set_name(ambrel::Concat("Entry ", entries->size));

    // Clears whatever state the template had; Open sets the real one before it attaches its
    // listener.
    if (ambrel::IsAlive(entry->m_Toggle))
        entry->m_Toggle->set_isOn(false);
    if (ambrel::IsAlive(entry->m_Label))
        entry->m_Label->set_text(option != nullptr ? option->m_Text : nullptr);
    if (ambrel::IsAlive(entry->m_Icon))
    {
        Sprite* image = option != nullptr ? option->m_Image : nullptr;
        entry->m_Icon->set_sprite(image);
        entry->m_Icon->set_enabled(ambrel::IsAlive(image));
    }
    ambrel::ListAdd(entries, entry);
    return entry;
}

void Dropdown::OnEntryChosen(Toggle* toggle, int32_t optionIndex)
{
    // Switching the chosen entry off chooses it too.
    if (ambrel::IsAlive(toggle) && !toggle->get_isOn())
        toggle->set_isOn(true);
    // The options may have changed while the list was open, so the index is checked against the
    // current ones. A stale index changes nothing and leaves the list open.
    if (optionIndex < 0 || optionIndex >= Count(get_options()))
        return;
    // Choosing the option that is already selected raises no event while playing, but the list
    // still closes.
    SetSelectedIndex(optionIndex);
    Close();
}

// ---- closing ------------------------------------------------------------------------------------------------
void Dropdown::Close()
{
    // With neither list nor blocker present, a call only selects the dropdown again.
    if (ambrel::IsAlive(m_OpenList))
    {
        FadeList(kFadeSeconds, 0.0f);
        // The delay equals the fade's duration, so the list is kept while it fades. The entries
        // remain in m_Entries during that time.
        StartCoroutine_Auto(DestroyListAfter(kFadeSeconds).ToEnumerator());
    }
    // The blocker goes now and not with the list, so it does not hold back clicks for the length
    // of the fade.
    if (ambrel::IsAlive(m_Blocker))
        ambrel::CallVirtual<&Dropdown::DestroyBlocker>(this, m_Blocker);
    m_Blocker = nullptr;
    // Gives the selection back to the dropdown, since the entry that held it is about to be
    // destroyed.
    ambrel::CallVirtual<&Selectable::Select>(this);
}

ambrel::Iterator Dropdown::DestroyListAfter(float delay)
{
    // Everything below runs after the wait and reads the fields as they are then. They still
    // describe the same list, because Open refuses to start while m_OpenList is alive.
    co_yield New<WaitForSeconds>(delay);
    // The entries are handed over before the list that contains them, so an override of
    // DestroyEntryInstance still finds them intact.
    for (int32_t i = 0; i < m_Entries->size; ++i)
        if (auto* entry = static_cast<DropdownEntry*>(ambrel::ListGet(m_Entries, i)); entry != nullptr)
            ambrel::CallVirtual<&Dropdown::DestroyEntryInstance>(this, entry);
    ambrel::ListClear(m_Entries);
    ambrel::ListClear(m_EntryListeners);
    if (ambrel::IsAlive(m_OpenList))
        ambrel::CallVirtual<&Dropdown::DestroyListInstance>(this, m_OpenList);
    // From here on Open can build a new list.
    m_OpenList = nullptr;
}

void Dropdown::FadeList(float duration, float start, float end)
{
    // Equal ends leave nothing to animate, so no tween is started and the alpha is not written.
    if (end == start)
        return;
    FloatTweenSpec tween{};
    tween.m_StartValue = start;
    tween.m_TargetValue = end;
    tween.m_Duration = duration;
    // Unscaled time lets the fade run while the game's time scale is 0, as in a pause menu.
    tween.m_UseUnscaledTime = true;
    static const ambrel::Method* const receiver = DropdownMethod("SetListAlpha", 1);
    tween.AddReceiver(Events::NewEventAction(Events::EventActionClass({CorlibClass("Single")}), this, receiver));
    // The driver is created in Awake, so a fade needs Awake to have run.
    m_FadeDriver->Start(tween);
}

// Starts from the alpha the list has now. Closing during the fade-in at 0.4 goes from 0.4 to the
// end value instead of jumping to 1 first.
void Dropdown::FadeList(float duration, float end)
{
    if (!ambrel::IsAlive(m_OpenList))
        return;
    auto* group = m_OpenList->GetComponent<CanvasGroup>();
    FadeList(duration, ambrel::IsAlive(group) ? group->get_alpha() : 1.0f, end);
}

void Dropdown::SetListAlpha(float alpha)
{
    // Called by the tween through a delegate, possibly after the list has gone, so both the list
    // and its group are checked each time.
    if (!ambrel::IsAlive(m_OpenList))
        return;
    if (auto* group = m_OpenList->GetComponent<CanvasGroup>(); ambrel::IsAlive(group))
        group->set_alpha(alpha);
}

// ---- the overridable parts ------------------------------------------------------------------------------------
GameObject* Dropdown::CreateBlocker(Canvas* rootCanvas)
{
    auto* blocker = New<GameObject, &GameObject::CtorWithName>(ambrel::NewString(kBlockerName));
    auto* rect = blocker->AddComponent<RectTransform>();
    rect->SetParent(rootCanvas->get_transform(), false);
    // Anchors at opposite corners with a zero size delta make the blocker cover the whole root
    // canvas, whatever its size.
    rect->set_anchorMin(Vector2{0.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
    rect->set_sizeDelta(Vector2{0.0f, 0.0f});

    auto* canvas = blocker->AddComponent<Canvas>();
    canvas->set_overrideSorting(true);
    // One step below the list in the same sorting layer: clicks on the list reach the entries, and
    // clicks beside it land on the blocker.
    Canvas* listCanvas = ambrel::IsAlive(m_OpenList) ? m_OpenList->GetComponent<Canvas>() : nullptr;
    if (ambrel::IsAlive(listCanvas))
    {
        canvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
        canvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);
    }
    blocker->AddComponent<GraphicRaycaster>();
    // An image draws through a canvas renderer, which nothing adds for it.
    blocker->AddComponent<CanvasRenderer>();
    auto* image = blocker->AddComponent<Image>();
    // Fully transparent, so the image is there to receive clicks and not to be seen.
    image->set_color(Color{0.0f, 0.0f, 0.0f, 0.0f});
    auto* button = blocker->AddComponent<Button>();
    // A click anywhere on the blocker runs Close on this dropdown, which is the delegate's target.
    static const ambrel::Method* const close = DropdownMethod("Close", 0);
    button->get_onClick()->AddListener(
        static_cast<Events::EventAction*>(ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), this, close)));
    return blocker;
}

// An override only has to dispose of the object; Close clears m_Blocker itself.
void Dropdown::DestroyBlocker(GameObject* blocker)
{
    EngineObject::Destroy(blocker);
}

GameObject* Dropdown::CreateListInstance(GameObject* listTemplate)
{
    return EngineObject::Instantiate(listTemplate);
}

void Dropdown::DestroyListInstance(GameObject* list)
{
    EngineObject::Destroy(list);
}

// Cloning the component copies its whole game object and gives back the copy's DropdownEntry,
// which AddEntry uses directly.
DropdownEntry* Dropdown::CreateEntryInstance(DropdownEntry* entryTemplate)
{
    return EngineObject::Instantiate(entryTemplate);
}

// ---- events and hooks -----------------------------------------------------------------------------------------
void Dropdown::HandlePointerClick(PointerEventRecord*)
{
    Open();
}

void Dropdown::HandleSubmit(UIEventData*)
{
    Open();
}

void Dropdown::HandleCancel(UIEventData*)
{
    Close();
}

void Dropdown::Awake()
{
    Selectable::Awake();
    m_FadeDriver = TweenDriver::NewFloat();
    m_FadeDriver->Attach(this);
    // A caption icon without a sprite stays switched off until RefreshCaption gives it one.
    if (ambrel::IsAlive(m_CaptionIcon))
        m_CaptionIcon->set_enabled(ambrel::IsAlive(m_CaptionIcon->get_sprite()));
    // The template is only a pattern to copy, so it is hidden from the start, even if the scene
    // was saved with it showing.
    if (ambrel::IsAlive(m_ListTemplate))
        m_ListTemplate->get_gameObject()->SetActive(false);
}
} // namespace VeltoEngine::UI

// Registers the dropdown types with the class library. Close, SetListAlpha and OnToggleChanged are
// also looked up by these names when delegates are built, so a rename has to be made in both
// places.
AMBREL_CLASSES(VeltoUIDropdown)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    using D = Dropdown;
    using O = DropdownOption;
    using E = DropdownEntry;
    const char* ns = kUINamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // Protected and virtual, so a managed subclass can replace these steps; the code above
    // therefore reaches them through CallVirtual and not by direct calls.
    constexpr uint16_t kOverridable = kMethodFamily | kMethodVirtual;
    // For state that belongs to one opening or one run, such as the open list and its entries,
    // which must not be saved with the component.
    constexpr uint16_t kRunTime = kFieldPrivate | kFieldNotSerialized;
    DefineClass<O>(kUIAssembly, ns, "DropdownOption")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("m_Text", &O::m_Text, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Image", &O::m_Image, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Method<&O::Ctor>(".ctor")
        .Method<&O::CtorWithText>(".ctor")
        .Method<&O::CtorWithImage>(".ctor")
        .Method<&O::CtorWithTextAndImage>(".ctor")
        .Method<&O::get_text>("get_text")
        .Method<&O::set_text>("set_text")
        .Method<&O::get_image>("get_image")
        .Method<&O::set_image>("set_image");
    // The C++ member is a plain List without an element type, so the managed type List of
    // DropdownOption is spelled out here.
    DefineClass<DropdownOptionList>(kUIAssembly, ns, "DropdownOptionList")
        .Flags(kTypePublic | kTypeSerializable)
        .FieldOfGenericType("m_Options", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "DropdownOption"}}, detail::MemberOffset(&DropdownOptionList::m_Options),
                            kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Method<&DropdownOptionList::Ctor>(".ctor")
        .Method<&DropdownOptionList::get_options>("get_options")
        .Method<&DropdownOptionList::set_options>("set_options");
    DefineClass<DropdownValueEvent>(kUIAssembly, ns, "DropdownValueEvent")
        .Flags(kTypePublic | kTypeSerializable)
        .Parent("VeltoEngine.Events", "PersistentEvent`1", {TypeRef{"System", "Int32"}})
        .Method<&VeltoEngine::Events::PersistentEventN::Ctor>(".ctor");
    DefineClass<E>(kUIAssembly, ns, "DropdownEntry")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ns, "IPointerEnterTarget")
        .Implements(ns, "ICancelTarget")
        .Field("m_Label", &E::m_Label, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Icon", &E::m_Icon, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_RectTransform", &E::m_RectTransform, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Toggle", &E::m_Toggle, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Method<&E::get_label>("get_label")
        .Method<&E::set_label>("set_label")
        .Method<&E::get_icon>("get_icon")
        .Method<&E::set_icon>("set_icon")
        .Method<&E::get_rectTransform>("get_rectTransform")
        .Method<&E::set_rectTransform>("set_rectTransform")
        .Method<&E::get_toggle>("get_toggle")
        .Method<&E::set_toggle>("set_toggle")
        .Method<&E::HandlePointerEnter>("HandlePointerEnter", kVirtual)
        .Method<&E::HandleCancel>("HandleCancel", kVirtual);
    DefineClass<DropdownEntryChoice>(kUIAssembly, ns, "DropdownEntryChoice")
        .Flags(kTypeSealed)
        .Field("m_Owner", &DropdownEntryChoice::m_Owner)
        .Field("m_Toggle", &DropdownEntryChoice::m_Toggle)
        .Field("m_OptionIndex", &DropdownEntryChoice::m_OptionIndex)
        .Method<&DropdownEntryChoice::OnToggleChanged>("OnToggleChanged");

    // Each FieldAttribute applies to the field just before it. FadeList is overloaded, so both
    // registrations cast to the exact signature to pick one.
    DefineClass<D>(kUIAssembly, ns, "Dropdown")
        .Parent(ns, "Selectable")
        .Implements(ns, "IPointerClickTarget")
        .Implements(ns, "ISubmitTarget")
        .Implements(ns, "ICancelTarget")
        .Field("m_ListTemplate", &D::m_ListTemplate, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_CaptionLabel", &D::m_CaptionLabel, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_CaptionIcon", &D::m_CaptionIcon, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_EntryLabel", &D::m_EntryLabel, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_EntryIcon", &D::m_EntryIcon, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_SelectedIndex", &D::m_SelectedIndex, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_Options", &D::m_Options, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_OnSelectionChanged", &D::m_OnSelectionChanged, kFieldPrivate)
        .FieldAttribute("VeltoEngine", "SerializeField")
        .Field("m_OpenList", &D::m_OpenList, kRunTime)
        .Field("m_Blocker", &D::m_Blocker, kRunTime)
        .FieldOfGenericType("m_Entries", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "DropdownEntry"}}, detail::MemberOffset(&D::m_Entries), kRunTime)
        .FieldOfGenericType("m_EntryListeners", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{ns, "DropdownEntryChoice"}}, detail::MemberOffset(&D::m_EntryListeners), kRunTime)
        .Field("m_FadeDriver", &D::m_FadeDriver, kRunTime)
        .Field("m_TemplateValid", &D::m_TemplateValid, kRunTime)
        .Method<&D::Ctor>(".ctor")
        .Method<&D::get_listTemplate>("get_listTemplate")
        .Method<&D::set_listTemplate>("set_listTemplate")
        .Method<&D::get_captionLabel>("get_captionLabel")
        .Method<&D::set_captionLabel>("set_captionLabel")
        .Method<&D::get_captionIcon>("get_captionIcon")
        .Method<&D::set_captionIcon>("set_captionIcon")
        .Method<&D::get_entryLabel>("get_entryLabel")
        .Method<&D::set_entryLabel>("set_entryLabel")
        .Method<&D::get_entryIcon>("get_entryIcon")
        .Method<&D::set_entryIcon>("set_entryIcon")
        .Method<&D::get_options>("get_options")
        .Method<&D::set_options>("set_options")
        .Method<&D::get_onSelectionChanged>("get_onSelectionChanged")
        .Method<&D::set_onSelectionChanged>("set_onSelectionChanged")
        .Method<&D::get_selectedIndex>("get_selectedIndex")
        .Method<&D::set_selectedIndex>("set_selectedIndex")
        .Method<&D::SetSelectedIndex>("SetSelectedIndex", kMethodPrivate)
        .Method<&D::RefreshCaption>("RefreshCaption")
        .Method<&D::Open>("Open")
        .Method<&D::Close>("Close")
        .Method<&D::HandlePointerClick>("HandlePointerClick", kVirtual)
        .Method<&D::HandleSubmit>("HandleSubmit", kVirtual)
        .Method<&D::HandleCancel>("HandleCancel", kVirtual)
        .Method<&D::CreateBlocker>("CreateBlocker", kOverridable)
        .Method<&D::DestroyBlocker>("DestroyBlocker", kOverridable)
        .Method<&D::CreateListInstance>("CreateListInstance", kOverridable)
        .Method<&D::DestroyListInstance>("DestroyListInstance", kOverridable)
        .Method<&D::CreateEntryInstance>("CreateEntryInstance", kOverridable)
        .Method<&D::DestroyEntryInstance>("DestroyEntryInstance", kOverridable)
        .Method<&D::PrepareTemplate>("PrepareTemplate", kMethodPrivate)
        .Method<&D::AddEntry>("AddEntry", kMethodPrivate)
        .Method<&D::OnEntryChosen>("OnEntryChosen", kMethodPrivate)
        .Method<static_cast<void (D::*)(float, float, float)>(&D::FadeList)>("FadeList", kMethodPrivate)
        .Method<static_cast<void (D::*)(float, float)>(&D::FadeList)>("FadeList", kMethodPrivate)
        .Method<&D::SetListAlpha>("SetListAlpha", kMethodPrivate)
        .Method<&D::DestroyListAfter>("DestroyListAfter", kMethodPrivate)
        .Method<&D::Awake>("Awake", kVirtual);
}
