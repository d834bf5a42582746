#pragma once
// The managed UI in a benchmark program: the engine and the managed runtime
// started as the player starts them (the engine API and UI assemblies), a
// recording device for the canvas batches, and helpers that build UI objects
// through the managed API as game code does. Include it in one file per
// program. Managed references the benchmarks keep go into managed arrays
// held by GC handles: a native container is no root for the collector.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/threads/JobQueue.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/player/EngineRegistration.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/text/Font.h"
#include "Runtime/ui/Canvas.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Fonts.h"
#include "managed/engine-api/Sprites.h"
#include "managed/engine-api/Textures.h"
#include "tests/support/RecordingGfxDevice.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace benchui
{
namespace VE = VeltoEngine;

velto::test::RecordingGfxDevice* gDevice = nullptr;

// Starts the engine and the managed runtime; false when it cannot run.
[[maybe_unused]] bool StartManagedUI(const char* folder)
{
    RegisterEngineModules();
    const std::filesystem::path data = std::filesystem::temp_directory_path() / folder;
    std::filesystem::create_directories(data / "Metadata");
    std::string error;
    if (!ambrel::WriteMetadataFile((data / "Metadata" / "global-metadata.dat").c_str(), &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const char* argv[] = {""};
    StartObjectModelClasses();
    if (!InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv))
    {
        std::fprintf(stderr, "the managed runtime did not start\n");
        return false;
    }
    MonoManager* manager = NewObject<MonoManager>();
    manager->GetAssemblyNames() = {"VeltoEngine.dll", "VeltoEngine.UI.dll"};
    manager->PostLoad(kPostLoadFromFile);
    SetManagerSlot(kMonoManagerSlot, manager);
    if (GetTagManagerPtr() == nullptr)
    {
        TagManager* tags = NewObject<TagManager>();
        tags->Reset();
        SetManagerSlot(kTagManagerSlot, tags);
    }
    TimeManager* time = NewObject<TimeManager>();
    time->ResetTime(true);
    SetManagerSlot(kTimeManagerSlot, time);
    gDevice = new velto::test::RecordingGfxDevice();
    gDevice->recordCalls = false;
    SetGfxDevice(gDevice);
    CreateWorkerJobQueue();
    InitializeScreenManager();
    SetRenderingSizeFromSurface(800, 600);
    return true;
}

// A dynamic font as the data builder makes the built-in one (DejaVu Sans,
// size 16); null when the font file is missing.
[[maybe_unused]] VE::Font* NewDejaVuFont()
{
    static std::vector<char> bytes;
    if (bytes.empty())
    {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return nullptr;
    }
    ::Font* font = ::Font::CreateDynamicFont({}, 16);
    font->SetName("Arial.ttf");
    font->SetFontData(bytes.data(), bytes.size());
    font->LoadDynamicFont();
    font->ResetCachedTexture();
    return reinterpret_cast<VE::Font*>(GetOrCreateScriptingObject(font));
}

[[maybe_unused]] void StopManagedUI()
{
    DestroyWorkerJobQueue();
}

[[maybe_unused]] VE::GameObject* NewGameObject(const char* name, VE::GameObject* parent)
{
    auto* go = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
    go->CtorWithName(ambrel::NewString(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    return go;
}

// A UI object: a rect transform (replacing the plain transform) under
// parent, and a canvas renderer when it draws.
[[maybe_unused]] VE::RectTransform* NewUIObject(const std::string& name, VE::GameObject* parent, bool draws)
{
    VE::GameObject* go = NewGameObject(name.c_str(), nullptr);
    auto* rect = go->AddComponent<VE::RectTransform>();
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), false);
    if (draws)
        go->AddComponent<VE::CanvasRenderer>();
    return rect;
}

// An overlay canvas as a root object.
[[maybe_unused]] VE::Canvas* NewCanvas(const char* name)
{
    VE::RectTransform* rect = NewUIObject(name, nullptr, false);
    auto* canvas = rect->get_gameObject()->AddComponent<VE::Canvas>();
    canvas->set_renderMode(VE::RenderMode::ScreenSpaceOverlay);
    return canvas;
}

[[maybe_unused]] UI::Canvas& NativeCanvas(VE::Canvas* canvas)
{
    return *static_cast<UI::Canvas*>(static_cast<::Object*>(canvas->m_CachedPtr));
}

[[maybe_unused]] VE::Texture2D* NewTexture(int32_t width, int32_t height)
{
    auto* t = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
    t->Ctor(width, height, VE::TextureFormat::RGBA32, false);
    return t;
}

// A sprite of the lower-left w x h pixels of the texture, 100 pixels per unit.
[[maybe_unused]] VE::Sprite* NewSprite(VE::Texture2D* texture, float w, float h, VE::Vector4 border)
{
    VE::Rect rect{0, 0, w, h};
    VE::Vector2 pivot{0.5f, 0.5f};
    return VE::Sprite::INTERNAL_CALL_Create(texture, rect, pivot, 100.0f, 0, VE::SpriteMeshType::FullRect, border);
}

// A managed array of n references, kept alive by a GC handle for the rest
// of the program.
template <typename T> ambrel::ArrayOf<T*>* KeptArray(size_t n)
{
    auto* array = static_cast<ambrel::ArrayOf<T*>*>(ambrel::NewArray(VE::ManagedClassOf<T>(), n));
    ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(array));
    return array;
}
} // namespace benchui
