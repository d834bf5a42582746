#pragma once
// The game's own drop-down: a caption showing the selected item, and a list
// panel that opens and closes by its canvas group's alpha. The list builds
// its item views from prefabs, one row under the other from the top of the
// panel's content; choosing one selects it, closes the list and calls back
// with its value (a system-language number).
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Objects.h"
#include "managed/ui/Button.h"
#include "managed/ui/Image.h"
#include "managed/ui/RawImage.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

// The callback with the chosen item's value.
struct DropdownSelected : ambrel::Delegate
{
};

// The base of the item views. Setup, CopyFrom, get_label, GetButton and
// get_image are virtual; the base does nothing and answers null.
struct DropdownItem : VeltoEngine::MonoBehaviour
{
    void Setup(Object*) {}
    void CopyFrom(DropdownItem*) {}
    VeltoEngine::UI::Text* get_label() { return nullptr; }
    VeltoEngine::UI::Button* GetButton() { return nullptr; }
    VeltoEngine::UI::Graphic* get_image() { return nullptr; }
};

struct DropdownItemView : DropdownItem
{
    Ref<VeltoEngine::UI::RawImage> image;
    Ref<VeltoEngine::UI::Text> labelText;
    Ref<VeltoEngine::UI::Button> button;
    int32_t Value;

    // A texture shows in image; a system-language value writes its name and
    // is kept; other data is ignored.
    void Setup(Object* data);
    void CopyFrom(DropdownItem* other);
    VeltoEngine::UI::Text* get_label() { return labelText; }
    VeltoEngine::UI::Button* GetButton() { return button; }
    VeltoEngine::UI::Graphic* get_image();
};

struct DropdownPanel : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Transform> captionParent;
    Ref<VeltoEngine::RectTransform> content;
    Ref<VeltoEngine::CanvasGroup> canvasGroup;
    Ref<VeltoEngine::Behaviour> blocker; // catches touches outside the open list
};

struct DropdownList : VeltoEngine::MonoBehaviour
{
    DropdownSelected* onSelected;
    DropdownPanel* panelPrefab;
    DropdownItem* itemPrefab;
    DropdownItem* captionPrefab;
    Ref<DropdownPanel> panel;
    ambrel::List* items; // of DropdownItem, in order
    int32_t selectedIndex;

    void Start() { Build(); }
    void Build();
    void ShowCaption(DropdownItem* item);
    void AddItem(Object* data);
    void SetItems(ambrel::List* list);
    void ClearViews();
    void Select(int32_t index);
    void SelectById(int32_t value);
    DropdownItem* get_SelectedItem();
    void ToggleOpen();
    void OnItemClicked(DropdownItem* item, int32_t index);
};

// The click of one row: the list, the row's view and its index.
struct DropdownItemClick : Object
{
    Ref<DropdownList> list;
    Ref<DropdownItem> item;
    int32_t index;

    void Invoke() { list->OnItemClicked(item, index); }
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::DropdownSelected, "Game", "DropdownSelected")
AMBREL_MANAGED_NAME(Game::DropdownItem, "Game", "DropdownItem")
AMBREL_MANAGED_NAME(Game::DropdownItemView, "Game", "DropdownItemView")
AMBREL_MANAGED_NAME(Game::DropdownPanel, "Game", "DropdownPanel")
AMBREL_MANAGED_NAME(Game::DropdownList, "Game", "DropdownList")
AMBREL_MANAGED_NAME(Game::DropdownItemClick, "Game", "DropdownItemClick")
