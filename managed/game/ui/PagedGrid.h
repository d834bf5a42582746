#pragma once
// The skin screen's grid: one view per skin, laid out in pages (the first
// page holds 9, every later one 10), with a dot per page. Next and Prev slide
// the pages past three anchors; the arrow keys and a sideways swipe call
// them. A skin beyond the last page is placed nowhere, with a warning.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/TweenTypes.h"
#include "managed/game/services/Skins.h"
#include "managed/game/ui/Widgets.h"
#include "managed/ui/Button.h"
#include "managed/ui/EventData.h"
#include "managed/ui/Image.h"

#include <cstdint>

namespace Game
{
using ambrel::Ref;
// One skin of the grid: its picture, a lock while not owned, and which of
// the selected marker and the select button shows.
struct CatalogItemView : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Button> button;
    Ref<VeltoEngine::UI::Image> image;
    Ref<VeltoEngine::GameObject> selectedMarker;
    Ref<VeltoEngine::GameObject> selectButtonObject;
    Ref<VeltoEngine::GameObject> lockMarker;
    SkinItem* record;
    VeltoEngine::Events::EventAction* Changed;

    void Setup(SkinItem* item);
    void Start();
    void Update() { Refresh(); }
    void Refresh();
    // The button's click: an owned skin becomes the current one.
    void OnClicked();
};

struct PagedGrid : VeltoEngine::MonoBehaviour
{
    CatalogItemView* itemPrefab;
    ambrel::ArrayOf<VeltoEngine::Transform*>* pages;
    ambrel::ArrayOf<TwoStateSwitch*>* pageDots;
    int32_t currentPage;
    Ref<VeltoEngine::Transform> leftAnchor;
    Ref<VeltoEngine::Transform> rightAnchor;
    Ref<VeltoEngine::Transform> centreAnchor;
    float slideTime;
    bool busy;

    static constexpr int32_t kLeftArrow = 276;
    static constexpr int32_t kRightArrow = 275;
    static constexpr int32_t kItemsPerPage = 10;
    static constexpr const char* kNoPageText = "No page for skin ";

    void Ctor() { slideTime = 0.5f; }
    void Start() { Build(); }
    void Build();
    // The page of the i-th skin, counting from 0.
    static int32_t PageOf(int32_t index) { return (index + 1) / kItemsPerPage; }
    void Layout();
    void Next();
    void Prev();
    void OnSlideComplete(Tween::TweenBase* tween);
    void Update();
    void OnEndDrag(VeltoEngine::UI::PointerEventRecord* eventData);

private:
    void Slide(int32_t to, VeltoEngine::Transform* away);
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::CatalogItemView, "Game", "CatalogItemView")
AMBREL_MANAGED_NAME(Game::PagedGrid, "Game", "PagedGrid")
