// The immediate-mode GUI on a debug-menu-sized frame: a script's OnGUI
// declares a window whose contents are laid out automatically, five rows of
// four buttons and a label in nested groups, a slider and a scroll view of
// twenty labels (about 50 controls); one frame is the input hook with a
// press and a release on a button (measuring pass, input pass, twice) and
// the repaint hook (measuring pass, paint pass). The skin's styles carry
// DejaVu Sans through FreeType and no background textures, and no GUI
// shader is loaded, so the frame is the GUI's own work: IDs, layout, text
// generation, hit tests and style selection, not the draw calls.
//
// The peer is the same controls made with the canvas UI (an image and a
// text per button, a text per label, a slider's track and handle, in
// layout groups under an overlay canvas) on the recording device: a frame in
// which one button's colour changes (its press look), and a frame in which
// the screen size changes (every control laid out and rebuilt, as the
// immediate-mode GUI does every frame). The counters give native
// allocations and managed bytes per frame.
#include "bench/AllocationCounter.h"
#include "bench/ManagedUIScene.h"
#include "bench/support/BenchMain.h"

#include "Platform/ambrel/New.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/objects/GUIStyleData.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasModule.h"
#include "managed/engine-api/imgui/GUIControls.h"
#include "managed/engine-api/imgui/GUIEvent.h"
#include "managed/ui/CanvasScaler.h"
#include "managed/ui/Image.h"
#include "managed/ui/LayoutGroupBase.h"
#include "managed/ui/Text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace benchimgui
{
namespace VE = VeltoEngine;

VE::GUISkin* gSkin = nullptr; // a C++ global is a root
ambrel::ArrayOf<ambrel::String*>* gTexts = nullptr;
int64_t gClicks = 0;

constexpr int kRows = 5, kButtonsPerRow = 4, kLabels = 20;

struct DebugMenu : VE::MonoBehaviour
{
    VE::Rect windowRect;
    float slider;
    VE::Vector2 scroll;

    void OnGUI()
    {
        VE::GUI::set_skin(gSkin);
        windowRect = VE::GUIAutoLayout::Window(1, windowRect, Contents(), (*gTexts)[0], nullptr);
    }
    void DoWindow(int32_t)
    {
        VE::GUIAutoLayout::BeginVertical(nullptr);
        for (int r = 0; r < kRows; ++r)
        {
            VE::GUIAutoLayout::BeginHorizontal(nullptr);
            VE::GUIAutoLayout::Label((*gTexts)[1 + r], nullptr);
            for (int b = 0; b < kButtonsPerRow; ++b)
                if (VE::GUIAutoLayout::Button((*gTexts)[1 + kRows + r * kButtonsPerRow + b], nullptr))
                    ++gClicks;
            VE::GUIAutoLayout::EndHorizontal();
        }
        VE::GUIAutoLayout::EndVertical();
        VE::GUIStyle* track = gSkin->get_horizontalSlider();
        const VE::Rect r = VE::GUILayoutUtility::GetRect(VE::GUIContent::none(), track, nullptr);
        slider = VE::GUI::Slider(r, slider, 0, 0, 1, track, gSkin->get_horizontalSliderThumb(), true,
                                 VE::GUIUtility::GetControlID(77, VE::FocusType::NonFocusable, r));
        scroll = VE::GUIAutoLayout::BeginScrollView(scroll, VE::GUIAutoLayout::Requests(VE::GUIAutoLayout::Height(160)));
        for (int i = 0; i < kLabels; ++i)
            VE::GUIAutoLayout::Label((*gTexts)[1 + kRows + kRows * kButtonsPerRow + i], nullptr);
        VE::GUIAutoLayout::EndScrollView();
    }
    VE::GUIWindowFunction* Contents()
    {
        static const ambrel::Method* method = nullptr;
        if (method == nullptr)
            for (const ambrel::Method* m : ambrel::ClassOf<DebugMenu>()->methods)
                if (m->name == "DoWindow")
                    method = m;
        return static_cast<VE::GUIWindowFunction*>(
            ambrel::NewDelegate(ambrel::ClassOf<VE::GUIWindowFunction>(), this, method));
    }
};
} // namespace benchimgui

AMBREL_MANAGED_NAME(benchimgui::DebugMenu, "Bench", "DebugMenu")

AMBREL_REGISTER(BenchIMGUI)
{
    using benchimgui::DebugMenu;
    // The UI assembly is one the benchmark's script manager lists.
    ambrel::DefineClass<DebugMenu>("VeltoEngine.UI.dll", "Bench", "DebugMenu")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("windowRect", &DebugMenu::windowRect)
        .Field("slider", &DebugMenu::slider)
        .Field("scroll", &DebugMenu::scroll)
        .Method<&DebugMenu::DoWindow>("DoWindow");
}

namespace
{
using namespace benchui;
using namespace benchimgui;
namespace UIM = VE::UI;

// ---- the immediate-mode frame ----------------------------------------------------------------------------------
DebugMenu* gMenu = nullptr;

EventData Press(int64_t type, float x, float y)
{
    EventData e;
    e.type = type;
    e.mousePositionX = x;
    e.mousePositionY = y;
    return e;
}

void GUIFrame(float x, float y)
{
    GUIEventManager& queue = GetGUIEventManager();
    queue.QueueEvent(Press(kGUIEventMouseDown, x, y));
    queue.QueueEvent(Press(kGUIEventMouseUp, x, y));
    GetGUIManagerPtr()->ProcessInputEvents();
    GetGUIManagerPtr()->RepaintAll();
    queue.Clear();
}

template <typename Frame> void Run(benchmark::State& state, Frame frame, const char* label)
{
    for (int i = 0; i < 32; ++i)
        frame();
    g_Allocations = 0;
    const int64_t managed = ambrel::GetTotalAllocatedBytes();
    for (auto _ : state)
    {
        StartCounting();
        frame();
        StopCounting();
    }
    const double n = double(state.iterations());
    state.counters["native_allocs/frame"] = double(g_Allocations.load()) / n;
    state.counters["managed_bytes/frame"] = double(ambrel::GetTotalAllocatedBytes() - managed) / n;
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations());
}

void BM_IMGUIDebugMenuFrame(benchmark::State& state)
{
    // The press lands on the first button of the first row.
    const VE::Rect w = gMenu->windowRect;
    Run(state, [w] { GUIFrame(w.x + 160, w.y + 34); }, "imgui: input + repaint");
}
BENCHMARK(BM_IMGUIDebugMenuFrame)->Unit(benchmark::kMicrosecond);

// ---- the canvas peer -------------------------------------------------------------------------------------------
struct CanvasMenu
{
    VE::Canvas* canvas;
    UIM::CanvasScaler* scaler;
    ambrel::ArrayOf<UIM::Image*>* buttons;
};
CanvasMenu gCanvas{};

UIM::Text* AddText(VE::GameObject* parent, const std::string& name, VE::Font* font, ambrel::String* text)
{
    VE::RectTransform* rect = NewUIObject(name, parent, true);
    auto* t = rect->get_gameObject()->AddComponent<UIM::Text>();
    t->set_font(font);
    t->set_fontSize(16);
    t->set_text(text);
    return t;
}

void BuildCanvasMenu(VE::Font* font)
{
    VE::Sprite* panel = NewSprite(NewTexture(32, 32), 32, 32, VE::Vector4{8, 8, 8, 8});
    gCanvas.buttons = KeptArray<UIM::Image>(kRows * kButtonsPerRow);
    gCanvas.canvas = NewCanvas("Debug menu");
    VE::GameObject* root = gCanvas.canvas->get_gameObject();
    gCanvas.scaler = root->AddComponent<UIM::CanvasScaler>();
    gCanvas.scaler->set_scaleMode(UIM::CanvasScaleMode::ScreenSizeRelative);
    gCanvas.scaler->set_designResolution(VE::Vector2{800, 600});
    VE::RectTransform* window = NewUIObject("Window", root, true);
    window->get_gameObject()->AddComponent<UIM::Image>()->set_sprite(panel);
    auto* column = window->get_gameObject()->AddComponent<UIM::VerticalLayoutGroup>();
    column->set_insets(UIM::LayoutInsets::New(8, 8, 20, 8));
    for (int r = 0; r < kRows; ++r)
    {
        VE::RectTransform* row = NewUIObject("Row" + std::to_string(r), window->get_gameObject(), false);
        row->get_gameObject()->AddComponent<UIM::HorizontalLayoutGroup>();
        AddText(row->get_gameObject(), "Label", font, (*gTexts)[1 + r]);
        for (int b = 0; b < kButtonsPerRow; ++b)
        {
            VE::RectTransform* button = NewUIObject("Button" + std::to_string(b), row->get_gameObject(), true);
            auto* image = button->get_gameObject()->AddComponent<UIM::Image>();
            image->set_sprite(panel);
            image->set_type(UIM::ImageType::Sliced);
            AddText(button->get_gameObject(), "Text", font, (*gTexts)[1 + kRows + r * kButtonsPerRow + b]);
            (*gCanvas.buttons)[size_t(r * kButtonsPerRow + b)] = image;
        }
    }
    VE::RectTransform* track = NewUIObject("Slider", window->get_gameObject(), true);
    track->get_gameObject()->AddComponent<UIM::Image>()->set_sprite(panel);
    NewUIObject("Handle", track->get_gameObject(), true)->get_gameObject()->AddComponent<UIM::Image>()->set_sprite(panel);
    VE::RectTransform* list = NewUIObject("List", window->get_gameObject(), false);
    list->get_gameObject()->AddComponent<UIM::VerticalLayoutGroup>();
    for (int i = 0; i < kLabels; ++i)
        AddText(list->get_gameObject(), "Item" + std::to_string(i), font, (*gTexts)[1 + kRows + kRows * kButtonsPerRow + i]);
}

void CanvasFrame()
{
    UI::UpdateCanvasRects();
    gCanvas.scaler->Update();
    UI::PrepareCanvasesForRendering();
    UI::WaitForCanvasBatch(NativeCanvas(gCanvas.canvas).GetBatchData());
}

void BM_CanvasDebugMenuOneButtonChanges(benchmark::State& state)
{
    int64_t frame = 0;
    Run(state,
        [&frame]
        {
            UIM::Image* button = (*gCanvas.buttons)[size_t(frame % (kRows * kButtonsPerRow))];
            button->set_color((frame++ / (kRows * kButtonsPerRow)) % 2 == 0 ? VE::Color{0.8f, 0.8f, 1, 1}
                                                                              : VE::Color{1, 1, 1, 1});
            CanvasFrame();
        },
        "canvas: one button's look changes");
}
BENCHMARK(BM_CanvasDebugMenuOneButtonChanges)->Unit(benchmark::kMicrosecond);

void BM_CanvasDebugMenuRebuilt(benchmark::State& state)
{
    int64_t frame = 0;
    Run(state,
        [&frame]
        {
            if (frame++ % 2 == 0)
                SetRenderingSizeFromSurface(1136, 640);
            else
                SetRenderingSizeFromSurface(768, 1024);
            CanvasFrame();
        },
        "canvas: every control laid out and rebuilt");
    SetRenderingSizeFromSurface(800, 600);
}
BENCHMARK(BM_CanvasDebugMenuRebuilt)->Unit(benchmark::kMicrosecond);

bool SetUp()
{
    if (!StartManagedUI("velto-bench-imgui"))
        return false;
    VE::Font* font = NewDejaVuFont();
    if (font == nullptr)
        return false;
    const int texts = 1 + kRows + kRows * kButtonsPerRow + kLabels;
    gTexts = KeptArray<ambrel::String>(size_t(texts));
    (*gTexts)[0] = ambrel::NewString("Debug");
    for (int r = 0; r < kRows; ++r)
        (*gTexts)[size_t(1 + r)] = ambrel::NewString(("Group " + std::to_string(r + 1)).c_str());
    for (int i = 0; i < kRows * kButtonsPerRow; ++i)
        (*gTexts)[size_t(1 + kRows + i)] = ambrel::NewString(("Option " + std::to_string(i + 1)).c_str());
    for (int i = 0; i < kLabels; ++i)
        (*gTexts)[size_t(1 + kRows + kRows * kButtonsPerRow + i)] =
            ambrel::NewString(("Entry " + std::to_string(i + 1)).c_str());

    CreateIMGUIModule();
    gSkin = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
    gSkin->set_font(font);
    auto native = [](VE::GUIStyle* s) { return static_cast<::GUIStyle*>(s->m_Ptr); };
    for (int i = 0; i < VE::kGUISkinStyleCount; ++i)
    {
        native(gSkin->m_Styles[i])->padding() = RectOffset{4, 4, 3, 3};
        native(gSkin->m_Styles[i])->margin() = RectOffset{4, 4, 4, 4};
    }
    native(gSkin->get_horizontalSlider())->m_FixedHeight = 10;
    native(gSkin->get_horizontalSliderThumb())->m_FixedWidth = 10;
    native(gSkin->get_verticalScrollbar())->m_FixedWidth = 10;
    native(gSkin->get_horizontalScrollbar())->m_FixedHeight = 10;
    VE::GameObject* go = NewGameObject("Debug menu", nullptr);
    gMenu = go->AddComponent<DebugMenu>();
    if (gMenu == nullptr)
        return false;
    gMenu->windowRect = VE::Rect{20, 20, 420, 520};
    GUIFrame(180, 54);
    if (gClicks != 1)
    {
        std::fprintf(stderr, "the debug menu's first button did not take the press (%lld clicks)\n",
                     static_cast<long long>(gClicks));
        return false;
    }
    BuildCanvasMenu(font);
    CanvasFrame();
    return NativeCanvas(gCanvas.canvas).GetBatchData().usedSubBatches != 0;
}

const BenchPair kPairs[] = {
    {"imgui frame / canvas frame with one change", "BM_IMGUIDebugMenuFrame", "BM_CanvasDebugMenuOneButtonChanges"},
    {"imgui frame / canvas full rebuild", "BM_IMGUIDebugMenuFrame", "BM_CanvasDebugMenuRebuilt"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &StopManagedUI;
    return RunBenchmarkProgram(argc, argv, program);
}
