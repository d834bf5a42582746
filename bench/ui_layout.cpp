// The managed UI's frame on a 200-element menu: an overlay canvas with a
// canvas scaler (screen-size relative, width and height blended), a content
// rect stretched across its top with a vertical layout group and a content
// size fitter, and 100 rows, each a sliced image with a layout element and a
// text label stretched over it (DejaVu Sans through FreeType, as the
// built-in font).
//
// One iteration is one UI frame as the player loop runs it: the root
// canvases' rects, the scaler's per-frame update, then the canvas hooks (the
// rebuild registry's pass of layout and graphics, then every canvas's update
// up to its batch being ready to draw). The cases: nothing changes (the
// frame's floor), one row's colour changes, one label's text changes, one
// row's preferred height changes (a relayout of the list), and the screen
// switches between a
// landscape and a portrait size (a new scale factor and canvas size: every
// row is laid out and every graphic rebuilt). The counters give native
// allocations and managed bytes per frame, after warm-up frames.
#include "bench/AllocationCounter.h"
#include "bench/ManagedUIScene.h"
#include "bench/support/BenchMain.h"

#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasModule.h"
#include "managed/ui/CanvasScaler.h"
#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/Image.h"
#include "managed/ui/LayoutElement.h"
#include "managed/ui/LayoutFitters.h"
#include "managed/ui/LayoutGroupBase.h"
#include "managed/ui/Text.h"


#include <benchmark/benchmark.h>

namespace
{
using namespace benchui;
namespace UIM = VE::UI;

// ---- the label ------------------------------------------------------------------------------------------------
using Label = UIM::Text;
constexpr const char* kLabel = "label: Text";

void SetUpLabel(Label* label, VE::Font* font, int row)
{
    label->set_font(font);
    label->set_fontSize(20);
    label->set_alignment(VE::TextAnchor::MiddleLeft);
    label->set_text(ambrel::NewString(("Level " + std::to_string(row + 1)).c_str()));
}

constexpr int kRows = 100;
constexpr float kRowHeight = 48.0f;

struct Menu
{
    VE::Canvas* canvas;
    UIM::CanvasScaler* scaler;
    ambrel::ArrayOf<UIM::Image*>* rows;
    ambrel::ArrayOf<UIM::LayoutElement*>* elements;
    ambrel::ArrayOf<Label*>* labels;
};
Menu gMenu{};

void BuildMenu()
{
    VE::Texture2D* atlas = NewTexture(64, 64);
    VE::Font* font = NewDejaVuFont();
    VE::Sprite* panel = NewSprite(atlas, 32, 32, VE::Vector4{10, 10, 10, 10});
    gMenu.rows = KeptArray<UIM::Image>(kRows);
    gMenu.elements = KeptArray<UIM::LayoutElement>(kRows);
    gMenu.labels = KeptArray<Label>(kRows);

    gMenu.canvas = NewCanvas("Menu");
    VE::GameObject* canvasObject = gMenu.canvas->get_gameObject();
    gMenu.scaler = canvasObject->AddComponent<UIM::CanvasScaler>();
    gMenu.scaler->set_scaleMode(UIM::CanvasScaleMode::ScreenSizeRelative);
    gMenu.scaler->set_designResolution(VE::Vector2{800, 600});
    gMenu.scaler->set_widthHeightBlend(0.5f);

    // The list's content: the canvas's width, as high as its rows.
    VE::RectTransform* content = NewUIObject("Content", canvasObject, false);
    content->set_anchorMin(VE::Vector2{0, 1});
    content->set_anchorMax(VE::Vector2{1, 1});
    content->set_pivot(VE::Vector2{0.5f, 1});
    content->set_sizeDelta(VE::Vector2{0, 0});
    VE::GameObject* contentObject = content->get_gameObject();
    auto* column = contentObject->AddComponent<UIM::VerticalLayoutGroup>();
    column->set_insets(UIM::LayoutInsets::New(12, 12, 12, 12));
    column->set_itemSpacing(4);
    column->set_expandChildHeight(false);
    auto* fitter = contentObject->AddComponent<UIM::ContentSizeFitter>();
    fitter->set_heightFit(UIM::SizeFitMode::Preferred);

    for (int i = 0; i < kRows; ++i)
    {
        VE::RectTransform* row = NewUIObject("Row" + std::to_string(i), contentObject, true);
        auto* image = row->get_gameObject()->AddComponent<UIM::Image>();
        image->set_sprite(panel);
        image->set_type(UIM::ImageType::Sliced);
        auto* element = row->get_gameObject()->AddComponent<UIM::LayoutElement>();
        element->set_heightMin(32);
        element->set_heightPreferred(kRowHeight);

        VE::RectTransform* labelRect = NewUIObject("Label" + std::to_string(i), row->get_gameObject(), true);
        labelRect->set_anchorMin(VE::Vector2{0, 0});
        labelRect->set_anchorMax(VE::Vector2{1, 1});
        labelRect->set_offsetMin(VE::Vector2{16, 8});
        labelRect->set_offsetMax(VE::Vector2{-16, -8});
        auto* label = labelRect->get_gameObject()->AddComponent<Label>();
        SetUpLabel(label, font, i);

        (*gMenu.rows)[size_t(i)] = image;
        (*gMenu.elements)[size_t(i)] = element;
        (*gMenu.labels)[size_t(i)] = label;
    }
}

// One UI frame: the root canvas rects, the scripts' update of the scaler,
// then the canvas hooks up to the batch being ready.
void Frame()
{
    UI::UpdateCanvasRects();
    gMenu.scaler->Update();
    UI::PrepareCanvasesForRendering();
    UI::WaitForCanvasBatch(NativeCanvas(gMenu.canvas).GetBatchData());
}

// Runs change(frame) then a frame, per iteration, after warm-up frames;
// counts native allocations and managed bytes.
template <typename Change> void RunFrames(benchmark::State& state, Change change)
{
    int64_t frame = 0;
    for (; frame < 64; ++frame)
    {
        change(frame);
        Frame();
    }
    g_Allocations = 0;
    const int64_t managed = ambrel::GetTotalAllocatedBytes();
    long framesAllocating = 0;
    for (auto _ : state)
    {
        const long before = g_Allocations.load();
        StartCounting();
        change(frame++);
        Frame();
        StopCounting();
        framesAllocating += g_Allocations.load() != before;
    }
    const double n = double(state.iterations());
    state.counters["native_allocs/frame"] = double(g_Allocations.load()) / n;
    state.counters["frames_allocating"] = double(framesAllocating) / n;
    state.counters["managed_bytes/frame"] = double(ambrel::GetTotalAllocatedBytes() - managed) / n;
    state.counters["draw_ranges"] = double(NativeCanvas(gMenu.canvas).GetBatchData().usedSubBatches);
    state.SetLabel(kLabel);
    state.SetItemsProcessed(state.iterations());
}

void BM_MenuNothingChanges(benchmark::State& state)
{
    RunFrames(state, [](int64_t) {});
}
BENCHMARK(BM_MenuNothingChanges)->Unit(benchmark::kMicrosecond);

// A highlight moving down the list: one row's colour changes a frame.
void BM_MenuOneColourChanges(benchmark::State& state)
{
    RunFrames(state,
              [](int64_t frame)
              {
                  UIM::Image* row = (*gMenu.rows)[size_t((frame * 37) % kRows)];
                  // Each pass over the list swaps the two colours.
                  const bool lit = (frame / kRows) % 2 == 0;
                  row->set_color(lit ? VE::Color{1, 0.8f, 0.6f, 1} : VE::Color{1, 1, 1, 1});
              });
}
BENCHMARK(BM_MenuOneColourChanges)->Unit(benchmark::kMicrosecond);

// A score moving down the list: one label's text changes a frame (a new
// layout of that line, its mesh, and the list's relayout for its size).
void BM_MenuOneTextChanges(benchmark::State& state)
{
    RunFrames(state,
              [](int64_t frame)
              {
                  const int row = int((frame * 37) % kRows);
                  Label* label = (*gMenu.labels)[size_t(row)];
                  const bool marked = (frame / kRows) % 2 == 0;
                  label->set_text(ambrel::NewString(
                      (std::string(marked ? "Level " : "Best ") + std::to_string(row + 1)).c_str()));
              });
}
BENCHMARK(BM_MenuOneTextChanges)->Unit(benchmark::kMicrosecond);

// One row grows or shrinks a frame: the list is laid out again, the rows
// below it move and the row and its label are rebuilt.
void BM_MenuOneRowResizes(benchmark::State& state)
{
    RunFrames(state,
              [](int64_t frame)
              {
                  UIM::LayoutElement* e = (*gMenu.elements)[size_t((frame * 37) % kRows)];
                  e->set_heightPreferred(e->get_heightPreferred() == kRowHeight ? kRowHeight + 12 : kRowHeight);
              });
}
BENCHMARK(BM_MenuOneRowResizes)->Unit(benchmark::kMicrosecond);

// The device turns every frame: landscape 1136 x 640, portrait 768 x 1024.
// The scale factor and the canvas's size change; every row is laid out
// again and all 200 graphics are rebuilt.
void BM_MenuScreenSizeChanges(benchmark::State& state)
{
    RunFrames(state,
              [](int64_t frame)
              {
                  if (frame % 2 == 0)
                      SetRenderingSizeFromSurface(1136, 640);
                  else
                      SetRenderingSizeFromSurface(768, 1024);
              });
    SetRenderingSizeFromSurface(800, 600);
}
BENCHMARK(BM_MenuScreenSizeChanges)->Unit(benchmark::kMicrosecond);

bool SetUp()
{
    if (!StartManagedUI("velto-bench-ui-layout"))
        return false;
    BuildMenu();
    Frame();
    // The set-up frame laid the list out (rows inset by the padding and
    // stacked by height and spacing) and built every graphic.
    VE::RectTransform* row = (*gMenu.rows)[5]->get_rectTransform();
    const VE::Rect r = row->get_rect();
    const VE::Vector2 p = row->get_anchoredPosition();
    if (r.width != 800.0f - 24.0f || r.height != kRowHeight || p.y != -(12.0f + 5 * (kRowHeight + 4) + kRowHeight / 2))
    {
        std::fprintf(stderr, "the menu was not laid out: row 5 is %g x %g at y %g\n", r.width, r.height, p.y);
        return false;
    }
    if (UIM::CanvasRebuildRegistry::get_instance()->m_GraphicQueue->get_Count() != 0 ||
        NativeCanvas(gMenu.canvas).GetBatchData().usedSubBatches == 0)
    {
        std::fprintf(stderr, "the menu's graphics were not built\n");
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.setUp = &SetUp;
    program.tearDown = &StopManagedUI;
    return RunBenchmarkProgram(argc, argv, program);
}
