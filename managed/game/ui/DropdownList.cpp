/*
 * Builds and runs a drop-down list out of prefabs. Build makes the panel, AddItem makes one row
 * per data object, and Select copies a row into the caption. Clicking the caption toggles the
 * panel; a chosen row goes through OnItemClicked, which selects, toggles and then notifies
 * onSelected. The panel has to be built before rows are added or the list is toggled, and the rows
 * in items stay in the order of their indices. Item methods are called through the managed class
 * table, so other item classes can supply their own.
 */
#include "managed/game/ui/DropdownList.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/Textures.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/services/GameSettings.h"
#include "managed/ui/UIComponentBase.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
// The name shown for a system-language value.
String* LanguageName(int32_t language)
{
    switch (language)
    {
        case GameSettings::kLanguageEnglish:
            return ambrel::NewString("English");
        case GameSettings::kLanguageRussian:
            return ambrel::NewString("Russian");
        case GameSettings::kLanguageSpanish:
            return ambrel::NewString("Spanish");
        case GameSettings::kLanguageChineseSimplified:
            return ambrel::NewString("ChineseSimplified");
        case GameSettings::kLanguageChineseTraditional:
            return ambrel::NewString("ChineseTraditional");
        default:
            // A language without a name here is shown as its number, for example 999 as "999".
            return ambrel::Concat(language);
    }
}

// Fills its parent's rectangle.
void Stretch(RectTransform* rect)
{
    VELTO_ASSERT(rect != nullptr);
    rect->set_pivot(Vector2{0.5f, 0.5f});
    rect->set_anchorMin(Vector2{0.0f, 0.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
    // Offsets are measured from the anchors. With the anchors on the parent's corners, zero
    // offsets put the edges exactly on the parent's edges.
    rect->set_offsetMin(Vector2::get_zero());
    rect->set_offsetMax(Vector2::get_zero());
}

RectTransform* RectOf(Component* component)
{
    VELTO_ASSERT(component != nullptr);
    return CastTo<RectTransform>(component->get_transform());
}

void OnClick(UI::Button* button, Object* target, const char* method)
{
    // The method is found by its registered name and must take no parameters, so "ToggleOpen" and
    // "Invoke" have to stay in the class definitions below.
    const ambrel::Method* m = UI::DeclaredMethod(target->klass, method, 0);
    button->get_onClick()->AddListener(
        static_cast<Events::EventAction*>(ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), target, m)));
}
} // namespace

// ---- DropdownItem -------------------------------------------------------------------------------

void DropdownItemView::Setup(Object* data)
{
    // The class of the data decides what is shown: a texture goes to the image, a boxed int
    // becomes Value and its language name the label. Null or data of another class leaves the view
    // as it was.
    if (data == nullptr)
        return;
    if (ambrel::IsSubclassOf(data->klass, ManagedClassOf<Texture>()))
    {
        image->set_texture(static_cast<Texture*>(data));
        return;
    }
    if (data->klass == ambrel::ClassOf<int32_t>())
    {
        Value = *static_cast<int32_t*>(ambrel::Unbox(data));
        labelText->set_text(LanguageName(Value));
    }
}

void DropdownItemView::CopyFrom(DropdownItem* other)
{
    auto* view = static_cast<DropdownItemView*>(other);
    // The cast above checks nothing, so view is not read until the class is known to fit.
    if (other == nullptr || !ambrel::IsSubclassOf(other->klass, ManagedClassOf<DropdownItemView>()))
        return;
    // Boxed and sent through Setup, so that Value and the label change together.
    int32_t value = view->Value;
    Setup(ambrel::Box(ambrel::ClassOf<int32_t>(), &value));
}

UI::Graphic* DropdownItemView::get_image()
{
    return image;
}

// ---- DropdownList -------------------------------------------------------------------------------

void DropdownList::Build()
{
    // The old panel is dropped first, and the reference is cleared so that nothing below uses it
    // if there is no prefab for a new one.
    if (panel)
        EngineObject::Destroy(panel->get_gameObject());
    panel = nullptr;
    if (ambrel::IsAlive(panelPrefab))
    {
        Transform* own = get_transform();
        panel = CastTo<DropdownPanel>(EngineObject::Instantiate(panelPrefab, own->get_position(), own->get_rotation()));
        RectTransform* rect = RectOf(panel);
        rect->SetParent(own);
        rect->set_localScale(Vector3::get_one());
        Stretch(rect);
        // Alpha 0 is the closed state that ToggleOpen flips.
        panel->canvasGroup->set_alpha(0.0f);
    }
    // Before a row is selected, the caption is filled from the prefab itself.
    ShowCaption(ambrel::IsAlive(captionPrefab) ? captionPrefab : itemPrefab);
}

void DropdownList::ShowCaption(DropdownItem* item)
{
    // Old captions are removed even if the new item turns out not to be alive, so no outdated
    // choice stays on show.
    if (panel)
    {
        Transform* parent = panel->captionParent;
        for (int32_t i = parent->get_childCount() - 1; i >= 0; --i)
            EngineObject::Destroy(parent->GetChild(i)->get_gameObject());
    }
    if (!ambrel::IsAlive(item) || !panel)
        return;
    // Without a caption prefab the caption is an item view.
    auto* caption = EngineObject::Instantiate(ambrel::IsAlive(captionPrefab) ? captionPrefab : itemPrefab);
    // The virtual call runs the version of the caption's own class.
    ambrel::CallVirtual<&DropdownItem::CopyFrom>(caption, item);
    RectTransform* rect = RectOf(caption);
    rect->SetParent(panel->captionParent);
    rect->set_localScale(Vector3::get_one());
    Stretch(rect);
    // A caption without a live button still shows the choice but gets no click handler.
    if (UI::Button* button = ambrel::CallVirtual<&DropdownItem::GetButton>(caption); ambrel::IsAlive(button))
        OnClick(button, this, "ToggleOpen");
}

void DropdownList::AddItem(Object* data)
{
    if (items == nullptr)
        items = ambrel::NewList(ManagedClassOf<DropdownItem>());
    const Rect prefabRect = RectOf(itemPrefab)->get_rect();
    // Minimum minus maximum, so h is the negative row height. With rows 40 high, h is -40, and the
    // third row (n = 2) starts at y = -80 and ends at -120.
    const float h = prefabRect.get_yMin() - prefabRect.get_yMax();
    // Read before the row is added, so it is the row's own index; the click object stores it too.
    const int32_t n = items->size;
    const float y = h * float(n);
    const Vector3 at{prefabRect.get_xMin(), y, itemPrefab->get_transform()->get_localPosition().z};
    RectTransform* content = panel->content;
    auto* item = CastTo<DropdownItem>(EngineObject::Instantiate(itemPrefab, at, content->get_rotation()));
    ambrel::CallVirtual<&DropdownItem::Setup>(item, data);
    RectTransform* rect = RectOf(item);
    rect->SetParent(content);
    rect->set_localScale(Vector3::get_one());
    rect->set_pivot(Vector2{0.0f, 1.0f});
    // Both anchors lie on the top edge of the content, from left to right: the row takes the
    // content's width, and its y counts down from the top.
    rect->set_anchorMin(Vector2{0.0f, 1.0f});
    rect->set_anchorMax(Vector2{1.0f, 1.0f});
    rect->set_anchoredPosition(Vector2{0.0f, y});
    // Added before the content is resized, because the new size uses the count including this row:
    // 3 rows of 40 put the lower offset at -120.
    ambrel::ListAdd(items, item);
    // With zero x offsets the row spans the full width; the y offsets set its bottom to y + h and
    // its top to y.
    rect->set_offsetMin(Vector2{0.0f, y + h});
    rect->set_offsetMax(Vector2{0.0f, y});
    // The content grows downwards with each row.
    content->set_offsetMin(Vector2{content->get_offsetMin().x, h * float(items->size)});
    if (UI::Button* button = ambrel::CallVirtual<&DropdownItem::GetButton>(item); ambrel::IsAlive(button))
    {
        // The handler takes no arguments, so each row gets its own object that carries the list,
        // the item and the index.
        auto* click = New<DropdownItemClick>();
        click->list = this;
        click->item = item;
        click->index = n;
        OnClick(button, click, "Invoke");
    }
}

void DropdownList::SetItems(ambrel::List* list)
{
    // The old rows go first, so that numbering and positions start again at 0.
    ClearViews();
    if (list != nullptr)
        for (int32_t i = 0; i < list->size; ++i)
            AddItem(ambrel::ListGet(list, i));
    // For an empty list this changes nothing: selectedIndex keeps its old value, and
    // get_SelectedItem returns null by its own range check.
    Select(0);
}

void DropdownList::ClearViews()
{
    if (items == nullptr)
        return;
    // The game objects are destroyed while the list still refers to them; rows that are already
    // gone are skipped.
    for (int32_t i = items->size - 1; i >= 0; --i)
        if (auto* item = static_cast<DropdownItem*>(ambrel::ListGet(items, i)); ambrel::IsAlive(item))
            EngineObject::Destroy(item->get_gameObject());
    ambrel::ListClear(items);
}

void DropdownList::Select(int32_t index)
{
    // An index out of range is ignored and the earlier selection stays. This method does not call
    // onSelected, so code can set the choice without a notification.
    if (items == nullptr || index < 0 || index >= items->size)
        return;
    selectedIndex = index;
    ShowCaption(static_cast<DropdownItem*>(ambrel::ListGet(items, index)));
}

void DropdownList::SelectById(int32_t value)
{
    if (items == nullptr)
        return;
    for (int32_t i = 0; i < items->size; ++i)
    {
        auto* item = static_cast<DropdownItem*>(ambrel::ListGet(items, i));
        // Value exists just on this view class, so other items are passed over. The first match
        // wins, and a value that is not found leaves the selection alone.
        if (ambrel::IsSubclassOf(item->klass, ManagedClassOf<DropdownItemView>()) &&
            static_cast<DropdownItemView*>(item)->Value == value)
        {
            Select(i);
            return;
        }
    }
}

DropdownItem* DropdownList::get_SelectedItem()
{
    // The stored index can outlast the rows it was chosen from, so it is checked again here.
    if (items == nullptr || selectedIndex < 0 || selectedIndex >= items->size)
        return nullptr;
    return static_cast<DropdownItem*>(ambrel::ListGet(items, selectedIndex));
}

void DropdownList::ToggleOpen()
{
    CanvasGroup* group = panel->canvasGroup;
    // Flips between the two states: alpha 0 gives 1 and alpha 1 gives 0. A value in between is
    // mirrored, so 0.25 becomes 0.75 and counts as open.
    const float alpha = Mathf::Abs(group->get_alpha() - 1.0f);
    group->set_alpha(alpha);
    const bool open = alpha > 0.5f;
    panel->blocker->set_enabled(open);
    // The caption hides under the open list. The newest caption is the last
    // child: the ones it replaced go at the end of the frame.
    Transform* parent = panel->captionParent;
    // The panel has already been switched by now; without a caption there is nothing further to
    // hide or show.
    if (parent->get_childCount() == 0)
        return;
    auto* caption = parent->GetChild(parent->get_childCount() - 1)->GetComponent<DropdownItem>();
    if (!ambrel::IsAlive(caption))
        return;
    // Changes the colour's alpha and leaves the object in place, so it remains the last child for
    // the next toggle.
    if (UI::Graphic* image = ambrel::CallVirtual<&DropdownItem::get_image>(caption); ambrel::IsAlive(image))
        image->set_color(Color{1.0f, 1.0f, 1.0f, open ? 0.0f : 1.0f});
}

void DropdownList::OnItemClicked(DropdownItem* item, int32_t index)
{
    // Selecting comes first because it makes a new caption, and ToggleOpen then sets the image
    // colour of that one. In the other order the toggle would act on the caption about to be
    // replaced.
    Select(index);
    ToggleOpen();
    // The callback passes an int, so it runs for items that have a Value. It comes last, when the
    // selection and the panel are already up to date.
    if (onSelected != nullptr && ambrel::IsAlive(item) &&
        ambrel::IsSubclassOf(item->klass, ManagedClassOf<DropdownItemView>()))
    {
        int32_t value = static_cast<DropdownItemView*>(item)->Value;
        // The array holds addresses, so value must live until the call returns.
        void* args[] = {&value};
        Object* exception = nullptr;
        ambrel::InvokeDelegate(onSelected, args, &exception);
        // An exception from a listener is collected by the call and raised again here, so it
        // reaches the caller of this method.
        if (exception != nullptr)
            ambrel::Raise(exception);
    }
}
} // namespace Game

AMBREL_CLASSES(GameDropdownList)
{
    using namespace ambrel;
    using namespace Game;
    // The base class and the view register the same names with this flag, which lets a virtual
    // call on a DropdownItem reach the view's version.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // The single Int32 parameter must agree with the argument array that OnItemClicked builds.
    DefineClass<DropdownSelected>(kGameAssembly, kGameNamespace, "DropdownSelected")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRef{"System", "Void"}, {TypeRef{"System", "Int32"}}, InvokeDelegateInvoker);
    DefineClass<DropdownItem>(kGameAssembly, kGameNamespace, "DropdownItem")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&DropdownItem::Setup>("Setup", kVirtual)
        .Method<&DropdownItem::CopyFrom>("CopyFrom", kVirtual)
        .Method<&DropdownItem::get_label>("get_label", kVirtual)
        .Method<&DropdownItem::GetButton>("GetButton", kVirtual)
        .Method<&DropdownItem::get_image>("get_image", kVirtual);
    DefineClass<DropdownItemView>(kGameAssembly, kGameNamespace, "DropdownItemView")
        .Parent(kGameNamespace, "DropdownItem")
        .Field("image", &DropdownItemView::image)
        .Field("labelText", &DropdownItemView::labelText)
        .Field("button", &DropdownItemView::button)
        .Field("Value", &DropdownItemView::Value)
        .Method<&DropdownItemView::Setup>("Setup", kVirtual)
        .Method<&DropdownItemView::CopyFrom>("CopyFrom", kVirtual)
        .Method<&DropdownItemView::get_label>("get_label", kVirtual)
        .Method<&DropdownItemView::GetButton>("GetButton", kVirtual)
        .Method<&DropdownItemView::get_image>("get_image", kVirtual);
    DefineClass<DropdownPanel>(kGameAssembly, kGameNamespace, "DropdownPanel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("captionParent", &DropdownPanel::captionParent)
        .Field("content", &DropdownPanel::content)
        .Field("canvasGroup", &DropdownPanel::canvasGroup)
        .Field("blocker", &DropdownPanel::blocker);
    // The panel and the rows are made at run time, so both fields are marked as not serialized.
    DefineClass<DropdownList>(kGameAssembly, kGameNamespace, "DropdownList")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("onSelected", &DropdownList::onSelected)
        .Field("panelPrefab", &DropdownList::panelPrefab)
        .Field("itemPrefab", &DropdownList::itemPrefab)
        .Field("captionPrefab", &DropdownList::captionPrefab)
        .Field("panel", &DropdownList::panel, kFieldPublic | kFieldNotSerialized)
        .FieldOfGenericType("items", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{kGameNamespace, "DropdownItem"}}, detail::MemberOffset(&DropdownList::items),
                            kFieldPublic | kFieldNotSerialized)
        .Field("selectedIndex", &DropdownList::selectedIndex)
        .Method<&DropdownList::Build>("Build")
        .Method<&DropdownList::ShowCaption>("ShowCaption")
        .Method<&DropdownList::AddItem>("AddItem")
        .Method<&DropdownList::SetItems>("SetItems")
        .Method<&DropdownList::ClearViews>("ClearViews")
        .Method<&DropdownList::Select>("Select")
        .Method<&DropdownList::SelectById>("SelectById")
        .Method<&DropdownList::get_SelectedItem>("get_SelectedItem")
        .Method<&DropdownList::ToggleOpen>("ToggleOpen")
        .Method<&DropdownList::OnItemClicked>("OnItemClicked");
    // AddItem looks up "Invoke" by this name when it connects a row's button.
    DefineClass<DropdownItemClick>(kGameAssembly, kGameNamespace, "DropdownItemClick")
        .Field("list", &DropdownItemClick::list)
        .Field("item", &DropdownItemClick::item)
        .Field("index", &DropdownItemClick::index)
        .Method<&DropdownItemClick::Invoke>("Invoke");
}
