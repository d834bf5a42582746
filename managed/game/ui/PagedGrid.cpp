/*
 * Fills the pages with one view per skin and slides between them. Start leads to Build, which
 * creates the views and ends in Layout, where pages and dots take their resting places. Arrow keys
 * and swipes both go through Next and Prev, which check the ends and the busy flag before Slide
 * starts two tweens; OnSlideComplete then frees the grid for the next move. The views need no
 * message when the selection changes, since each compares its own record with
 * SkinCollection::current every frame.
 */
#include "managed/game/ui/PagedGrid.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/Tweener.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/ui/UIComponentBase.h"

#include <string>
#include <string_view>

namespace Game
{
using namespace VeltoEngine;

namespace
{
// String == String: both null, or the same text.
bool SameText(const ambrel::String* a, const ambrel::String* b)
{
    // With a null on either side the pointers are equal only if both are null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::u16string_view(a->Chars(), size_t(a->length)) == std::u16string_view(b->Chars(), size_t(b->length));
}
} // namespace

// ---- CatalogItemView ----------------------------------------------------------------------------

void CatalogItemView::Setup(SkinItem* item)
{
    // The record is kept, not copied, and item must not be null. Refresh does not touch
    // lockMarker, so a change of owned shows on the lock only after another Setup.
    record = item;
    image->set_sprite(item->sprite);
    lockMarker->SetActive(!item->owned);
}

void CatalogItemView::Start()
{
    // Looked up once and shared by all views; the delegate below ties it to this one. The name and
    // the parameter count must match the registration of OnClicked.
    static const ambrel::Method* const clicked = UI::DeclaredMethod(ManagedClassOf<CatalogItemView>(), "OnClicked", 0);
    button->get_onClick()->AddListener(
        static_cast<Events::EventAction*>(ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), this, clicked)));
}

void CatalogItemView::OnClicked()
{
    // A click does nothing before Setup has given a record, or while the skin is not owned.
    if (record != nullptr && record->owned)
        SkinCollection::SelectSkin(record);
}

void CatalogItemView::Refresh()
{
    SkinItem* current = SkinCollection::current;
    // Skins are matched by id, not by pointer, so two records with the same id count as one skin.
    // With no current skin the select button shows.
    const bool selected = current != nullptr && record != nullptr && SameText(current->id, record->id);
    selectedMarker->SetActive(selected);
    selectButtonObject->SetActive(!selected);
}

// ---- PagedGrid ----------------------------------------------------------------------------------

void PagedGrid::Build()
{
    Ref<SkinCollection> catalogue = SkinCollection::Instance;
    if (catalogue && catalogue->skins != nullptr)
    {
        // Missing pages count as none, so each skin then ends in the warning below.
        const int32_t pageCount = pages != nullptr ? int32_t(pages->length) : 0;
        for (int32_t i = 0; i < int32_t(catalogue->skins->length); ++i)
        {
            // More skins than the pages hold: the rest are not shown.
            const int32_t page = PageOf(i);
            // With two pages, skins 0 to 8 go to page 0 and 9 to 18 to page 1; skin 19 gives page
            // 2 and is skipped.
            if (page >= pageCount)
            {
                Debug::LogWarning(ambrel::Concat(kNoPageText, i));
                continue;
            }
            CatalogItemView* view = EngineObject::Instantiate(itemPrefab);
            // False keeps the prefab's local placement relative to the page instead of its world
            // position.
            view->get_transform()->SetParent((*pages)[size_t(page)], false);
            view->Setup((*catalogue->skins)[size_t(i)]);
        }
    }
    // Runs even when no view was made, so pages and dots still get their starting state.
    Layout();
}

void PagedGrid::Layout()
{
    const int32_t pageCount = pages != nullptr ? int32_t(pages->length) : 0;
    for (int32_t i = 0; i < pageCount; ++i)
    {
        // With currentPage 1 of four pages, page 0 waits on the left, page 1 is in the centre, and
        // pages 2 and 3 share the right anchor. A neighbour is thus already on the side it slides
        // in from.
        Transform* anchor = i < currentPage ? leftAnchor : i == currentPage ? centreAnchor : rightAnchor;
        (*pages)[size_t(i)]->set_position(anchor->get_position());
    }
    if (pageDots != nullptr)
        for (int32_t i = 0; i < int32_t(pageDots->length); ++i)
            (*pageDots)[size_t(i)]->Set(i == currentPage, true);
}

// Expects a neighbouring page in range and no slide under way; Next and Prev check this, Slide
// itself does not.
void PagedGrid::Slide(int32_t to, Transform* away)
{
    busy = true;
    // If either page has no dot, both dots are left alone and the slide still runs.
    if (pageDots != nullptr && currentPage < int32_t(pageDots->length) && to < int32_t(pageDots->length))
    {
        (*pageDots)[size_t(currentPage)]->Set(false, false);
        (*pageDots)[size_t(to)]->Set(true, false);
    }
    static const ambrel::Method* const complete = UI::DeclaredMethod(ManagedClassOf<PagedGrid>(), "OnSlideComplete", 1);
    // The outgoing page moves to away and the incoming one to the centre. Going from page 1 to 2
    // moves only those two; the rest already stand where Layout would put them.
    for (auto [page, anchor] :
         {std::pair{(*pages)[size_t(currentPage)], away}, std::pair{(*pages)[size_t(to)], centreAnchor.Get()}})
    {
        // The goal is read once here, so an anchor that moves during the slide is not followed.
        const Vector3 goal = anchor->get_position();
        auto* callback = static_cast<Tween::TweenCallback*>(
            ambrel::NewDelegate(ManagedClassOf<Tween::TweenCallback>(), this, complete));
        auto* tween =
            New<Tween::Tweener>(static_cast<ambrel::Object*>(page), slideTime,
                                New<Tween::TweenParameters>()->AddPosition(goal.x, goal.y, goal.z, false), callback);
        Tween::TweenEngine::Add(tween);
        tween->Play();
    }
    // Set last because the dots and the page pairs above need the old value. It names the new page
    // while the tweens are still running.
    currentPage = to;
}

void PagedGrid::Next()
{
    const int32_t pageCount = pages != nullptr ? int32_t(pages->length) : 0;
    // Page pageCount - 2 is the last that has a successor: with three pages, page 1 may advance
    // and page 2 may not. With no pages the limit is -2, so page 0 returns too.
    if (currentPage > pageCount - 2 || busy)
        return;
    Slide(currentPage + 1, leftAnchor);
}

void PagedGrid::Prev()
{
    if (currentPage < 1 || busy)
        return;
    Slide(currentPage - 1, rightAnchor);
}

// Called once for each of the two tweens of a slide. Each call removes its own tween, matching the
// Add in Slide, and the first one already clears busy.
void PagedGrid::OnSlideComplete(Tween::TweenBase* tween)
{
    Tween::TweenEngine::Remove(tween);
    busy = false;
}

void PagedGrid::Update()
{
    // If both keys go down in one frame, Prev is tried first; once its slide has set busy, Next
    // returns. On page 0 Prev does nothing and Next goes ahead.
    if (Input::GetKeyDown(kLeftArrow))
        Prev();
    if (Input::GetKeyDown(kRightArrow))
        Next();
}

void PagedGrid::OnEndDrag(UI::PointerEventRecord* eventData)
{
    const Vector2 delta = eventData->m_MoveDelta;
    // Only a mostly sideways drag turns the page. A tie such as (30, -30) is ignored, and so is no
    // movement at all.
    if (Mathf::Abs(delta.x) <= Mathf::Abs(delta.y))
        return;
    // The pages follow the drag: (40, 10) brings in the previous page, (-40, 10) the next.
    if (delta.x > 0.0f)
        Prev();
    else if (delta.x < 0.0f)
        Next();
}
} // namespace Game

AMBREL_CLASSES(GamePagedGrid)
{
    using namespace ambrel;
    using namespace Game;
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    // OnClicked has to stay registered under this name, because Start looks it up to build the
    // button's listener.
    DefineClass<CatalogItemView>(kGameAssembly, kGameNamespace, "CatalogItemView")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("button", &CatalogItemView::button)
        .Field("image", &CatalogItemView::image)
        .Field("selectedMarker", &CatalogItemView::selectedMarker)
        .Field("selectButtonObject", &CatalogItemView::selectButtonObject)
        .Field("lockMarker", &CatalogItemView::lockMarker)
        .Field("record", &CatalogItemView::record)
        .Field("Changed", &CatalogItemView::Changed, kFieldPrivate | kFieldNotSerialized)
        .Method<&CatalogItemView::Setup>("Setup")
        .Method<&CatalogItemView::Refresh>("Refresh")
        .Method<&CatalogItemView::OnClicked>("OnClicked", kMethodPrivate);
    // OnSlideComplete is likewise looked up by name, in Slide. OnEndDrag is registered as the
    // virtual HandleEndDrag, so managed code knows it by that name.
    DefineClass<PagedGrid>(kGameAssembly, kGameNamespace, "PagedGrid")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "IEndDragTarget")
        .Field("itemPrefab", &PagedGrid::itemPrefab)
        .Field("pages", &PagedGrid::pages)
        .Field("pageDots", &PagedGrid::pageDots)
        .Field("currentPage", &PagedGrid::currentPage)
        .Field("leftAnchor", &PagedGrid::leftAnchor)
        .Field("rightAnchor", &PagedGrid::rightAnchor)
        .Field("centreAnchor", &PagedGrid::centreAnchor)
        .Field("slideTime", &PagedGrid::slideTime)
        .Field("busy", &PagedGrid::busy)
        .Method<&PagedGrid::Ctor>(".ctor")
        .Method<&PagedGrid::Build>("Build")
        .Method<&PagedGrid::Layout>("Layout")
        .Method<&PagedGrid::Next>("Next")
        .Method<&PagedGrid::Prev>("Prev")
        .Method<&PagedGrid::OnSlideComplete>("OnSlideComplete", kMethodPrivate)
        .Method<&PagedGrid::OnEndDrag>("HandleEndDrag", kHandler);
}
