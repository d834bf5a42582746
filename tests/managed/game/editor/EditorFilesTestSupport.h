#pragma once
// The editor's file dialog as the toolbar and dialog tests build it: a
// dialog with its title, button label, file-name field and scroll list, an
// item prefab with its icons, a folder of the test's own, and a catcher of
// the paths the dialog hands back.
#include "managed/engine-api/Canvas.h"
#include "managed/game/editor/EditorFiles.h"
#include "tests/managed/kits/curvy/CurvyTestWorld.h"

#include <filesystem>
#include <string>
#include <vector>

namespace filestest
{
namespace VE = VeltoEngine;

constexpr const char* kTestAssembly = "Assembly - EditorFilesTests.dll";

class FilesWorld : public kittest::World
{
public:
    FilesWorld() : kittest::World(kTestAssembly) {}
    // A graphic with its canvas renderer.
    template <typename T> T* AddGraphic(VE::GameObject* go)
    {
        go->AddComponent<VE::CanvasRenderer>();
        return Add<T>(go);
    }
};

// A fresh folder (its canonical path), removed with everything in it.
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    std::filesystem::path path;
};
void WriteText(const std::filesystem::path& file, const std::string& text);
std::string ReadText(const std::filesystem::path& file);

// The paths a dialog called back with: a component, so that the engine keeps
// it alive.
struct PathCatcher : VE::MonoBehaviour
{
    ambrel::List* chosen; // of String
    void Catch(ambrel::String* path);
    Game::FilePathCallback* Callback();
    std::vector<std::string> Chosen();
    void Clear();
};
PathCatcher* NewPathCatcher(FilesWorld& world);

struct ListedItem
{
    int32_t kind;
    std::string label;
    VE::Sprite* icon;
};

// An inactive dialog (a root) and its item prefab.
struct DialogScene
{
    explicit DialogScene(FilesWorld& world, const char* name = "Dialog");

    // The entries under the list's content that are not being destroyed, in order.
    std::vector<ListedItem> Items();
    Game::FileDialogItem* Item(const std::string& label);
    // Click through the item itself, or through its button.
    void Click(const std::string& label);
    void Press(const std::string& label);
    std::string TitleText();
    std::string ButtonText();

    Game::FileDialog* dialog = nullptr;
    VE::UI::InputField* field = nullptr;
    VE::RectTransform* content = nullptr;
    VE::UI::Text* title = nullptr;
    VE::UI::Text* buttonLabel = nullptr;
    VE::Sprite* folderSprite = nullptr;
    VE::Sprite* fileSprite = nullptr;
};
} // namespace filestest

AMBREL_MANAGED_NAME(filestest::PathCatcher, "EditorFilesTests", "PathCatcher")
