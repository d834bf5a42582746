// The input field: the cost of one typed or deleted character in a
// 1,000-character one-line field, with the label regenerated (the whole text
// laid out again by the field to place the window, then the shown window
// built by the text in the canvas rebuild), editing in place and taking the
// keyboard's text in the late update; against the peer, the same text graphic
// rebuilding the one line the field shows when a character of it changes.
// The layout of the whole 1,000 characters alone shows where the edit's time
// goes. One iteration is one character.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/text/Font.h"
#include "bench/ManagedUIScene.h"
#include "bench/support/BenchMain.h"
#include "managed/engine-api/Objects.h"
#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/InputField.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace VeltoEngine::UI;
namespace VE = VeltoEngine;

constexpr int kLength = 1000;
constexpr int32_t kInPlacePlatform = 2;

// Globals, so the collector sees them.
VE::Font* gFont = nullptr;
VE::GameObject* gCanvas = nullptr;
InputField* gInPlace = nullptr;
InputField* gKeyboard = nullptr;
Text* gLine = nullptr;
ambrel::String* gBase = nullptr;   // the 1,000 characters
ambrel::String* gLonger = nullptr; // and one more
ambrel::String* gWindow = nullptr; // the line the in-place field shows
ambrel::String* gWindowEdited = nullptr;

VE::GameObject* NewUIObject(const char* name, VE::GameObject* parent, VE::Vector2 size, VE::Vector2 position)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    auto* rect = go->AddComponent<VE::RectTransform>();
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), false);
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(position);
    go->AddComponent<VE::CanvasRenderer>();
    return go;
}

Text* NewText(const char* name, VE::GameObject* parent, VE::Vector2 size)
{
    auto* text = NewUIObject(name, parent, size, VE::Vector2{0, 0})->AddComponent<Text>();
    text->set_font(gFont);
    text->set_fontSize(16);
    text->set_richText(false);
    text->set_alignment(VE::TextAnchor::UpperLeft);
    text->set_horizontalWrap(VE::HorizontalWrapMode::Overflow);
    return text;
}

InputField* NewField(const char* name, VE::Vector2 position)
{
    VE::GameObject* go = NewUIObject(name, gCanvas, VE::Vector2{400, 30}, position);
    auto* field = go->AddComponent<InputField>();
    field->set_enabled(false);
    field->set_textGraphic(NewText("Text", go, VE::Vector2{400, 30}));
    field->set_hideMobileInput(true);
    field->set_caretBlinkSpeed(0.0f);
    field->set_enabled(true);
    return field;
}

void Rebuild()
{
    CanvasRebuildRegistry::RunRebuild();
}

bool SetUp()
{
    if (!benchui::StartManagedUI("velto-bench-ui-input"))
        return false;
    gFont = benchui::NewDejaVuFont();
    if (gFont == nullptr)
    {
        std::fprintf(stderr, "input field bench: the DejaVu font is missing (fonts-dejavu-core)\n");
        return false;
    }

    gCanvas = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    gCanvas->CtorWithName(ambrel::NewString("Canvas"));
    gCanvas->AddComponent<VE::RectTransform>()->set_sizeDelta(VE::Vector2{1000, 600});
    gCanvas->AddComponent<VE::Canvas>()->set_renderMode(VE::RenderMode::ScreenSpaceOverlay);

    std::string text;
    static const char kWords[] = "the quick brown fox jumps over the lazy dog ";
    while (text.size() < size_t(kLength))
        text += kWords;
    text.resize(size_t(kLength));
    gBase = ambrel::NewString(text.c_str());
    gLonger = ambrel::NewString((text + "x").c_str());

    // Editing in place, the caret at the end: the window is the text's last line.
    InputField::SetPlatformCode(kInPlacePlatform);
    gInPlace = NewField("In place", VE::Vector2{0, 100});
    gInPlace->set_text(gBase);
    gInPlace->ActivateNow();
    gInPlace->MoveToTextEnd(false);
    Rebuild();
    const std::string shown = ambrel::StringToUTF8(gInPlace->get_textGraphic()->get_text());
    gWindow = ambrel::NewString(shown.c_str());
    gWindowEdited = ambrel::NewString((shown.substr(1) + "x").c_str());

    // The peer: a text graphic showing that one line.
    gLine = NewText("Line", gCanvas, VE::Vector2{400, 30});
    gLine->set_text(gWindow);
    Rebuild();

    // Taking the keyboard's text: the platform with the touch keyboard.
    InputField::SetPlatformCode(-1);
    gKeyboard = NewField("Keyboard", VE::Vector2{0, -100});
    gKeyboard->set_text(gBase);
    gKeyboard->ActivateNow();
    Rebuild();
    return gInPlace->get_isEditing() && gKeyboard->get_isEditing() && gKeyboard->m_Keyboard != nullptr &&
           shown.size() > 10 && shown.size() < 100;
}

void TearDown()
{
    InputField::SetPlatformCode(-1);
    for (InputField* f : {gInPlace, gKeyboard})
        if (f != nullptr && f->m_InputGenerator != nullptr)
            f->m_InputGenerator->Dispose();
    benchui::StopManagedUI();
}

// A character typed at the end, then deleted again, alternately.
void BM_EditIn1000CharacterFieldInPlace(benchmark::State& state)
{
    InputField::SetPlatformCode(kInPlacePlatform);
    bool typed = false;
    for (auto _ : state)
    {
        if (typed)
            gInPlace->Backspace();
        else
        {
            gInPlace->AppendChar(u'x');
            gInPlace->UpdateLabel();
        }
        typed = !typed;
        Rebuild();
    }
    InputField::SetPlatformCode(-1);
    state.counters["shown_chars"] = double(gInPlace->m_DrawEnd - gInPlace->m_DrawStart);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditIn1000CharacterFieldInPlace)->Unit(benchmark::kMicrosecond);

// The keyboard's text one character longer, then shorter, alternately,
// taken over in the late update.
void BM_EditIn1000CharacterFieldFromTheKeyboard(benchmark::State& state)
{
    bool typed = false;
    for (auto _ : state)
    {
        gKeyboard->m_Keyboard->set_text(typed ? gBase : gLonger);
        typed = !typed;
        gKeyboard->LateUpdate();
        Rebuild();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditIn1000CharacterFieldFromTheKeyboard)->Unit(benchmark::kMicrosecond);

// The peer: the shown line changes by a character and is built again.
void BM_LayoutOfTheShownLine(benchmark::State& state)
{
    bool edited = false;
    for (auto _ : state)
    {
        gLine->set_text(edited ? gWindow : gWindowEdited);
        edited = !edited;
        Rebuild();
    }
    state.counters["chars"] = double(gWindow->length);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutOfTheShownLine)->Unit(benchmark::kMicrosecond);

// The field's own layout of the whole text, which places the window.
void BM_LayoutOfTheWhole1000Characters(benchmark::State& state)
{
    VE::TextGenerator* g = gInPlace->m_InputGenerator;
    VE::TextGenerationSettings settings = gInPlace->get_textGraphic()->MakeGenerationSettings(VE::Vector2{400, 30});
    settings.generateOutOfBounds = true;
    bool longer = false;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(g->Populate(longer ? gLonger : gBase, settings));
        longer = !longer;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayoutOfTheWhole1000Characters)->Unit(benchmark::kMicrosecond);

const BenchPair kPairs[] = {
    {"typed in place vs the shown line's layout", "BM_EditIn1000CharacterFieldInPlace", "BM_LayoutOfTheShownLine"},
    {"from the keyboard vs the shown line's layout", "BM_EditIn1000CharacterFieldFromTheKeyboard",
     "BM_LayoutOfTheShownLine"},
    {"whole-text layout vs the shown line's layout", "BM_LayoutOfTheWhole1000Characters",
     "BM_LayoutOfTheShownLine"},
};
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
