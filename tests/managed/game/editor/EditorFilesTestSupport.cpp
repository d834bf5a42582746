/*
 * Builds the surroundings that the file dialog tests run in: a temporary folder on disk, a
 * complete dialog with its item prefab, and a component that records the paths a dialog hands
 * back. A test makes the world first, then a DialogScene in it, and points the dialog at a
 * TempFolder. Entries are looked up by label among the live children of the list's content, so
 * clicks act on what the dialog has listed at that moment. A PathCatcher takes part through the
 * delegate from its Callback, which appends each path to a managed list that Chosen reads back as
 * UTF-8.
 */
#include "tests/managed/game/editor/EditorFilesTestSupport.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Textures.h"
#include "managed/ui/ScrollRect.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include <unistd.h>

AMBREL_REGISTER(EditorFilesTestClasses)
{
    using namespace ambrel;
    using filestest::PathCatcher;
    // The field is described as a List of String at the offset of the C++ member, so both must
    // change together. The method name "Catch" and its single parameter are what Callback looks
    // up.
    DefineClass<PathCatcher>(filestest::kTestAssembly, "EditorFilesTests", "PathCatcher")
        .Parent("VeltoEngine", "MonoBehaviour")
        .FieldOfGenericType("chosen", TypeRef{"System.Collections.Generic", "List`1"}, {TypeRef{"System", "String"}},
                            detail::MemberOffset(&PathCatcher::chosen))
        .Method<&PathCatcher::Catch>("Catch");
}

namespace filestest
{
namespace fs = std::filesystem;

// The process id keeps test programs running side by side apart, and the counter does so for
// folders within one process: process 4242 gets velto-editor-files-4242-0, then
// velto-editor-files-4242-1.
TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    path = fs::temp_directory_path() /
           ("velto-editor-files-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so leftovers of an earlier run under the same name go
    // first.
    fs::remove_all(path);
    fs::create_directories(path);
    // Resolving the path needs an existing folder, so this comes after the creation. With symbolic
    // links resolved, tests can compare paths as plain strings.
    path = fs::canonical(path);
}

TempFolder::~TempFolder()
{
    // The overload with an error code does not report a failed removal by throwing, which would
    // end the program from a destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void WriteText(const fs::path& file, const std::string& text)
{
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file when the function returns. Existing content is replaced, and binary mode keeps line
    // ends as given.
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadText(const fs::path& file)
{
    // A file that cannot be opened reads as an empty string, so a comparison with a non-empty text
    // fails and nothing is thrown.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void PathCatcher::Catch(ambrel::String* path)
{
    ambrel::ListAdd(chosen, path);
}

Game::FilePathCallback* PathCatcher::Callback()
{
    // The delegate is bound to this component, so each catcher collects its own paths.
    return static_cast<Game::FilePathCallback*>(ambrel::NewDelegate(
        VE::ManagedClassOf<Game::FilePathCallback>(), this, ambrel::DeclaredMethod(klass, "Catch", 1)));
}

std::vector<std::string> PathCatcher::Chosen()
{
    std::vector<std::string> paths;
    for (int32_t i = 0; i < chosen->size; ++i)
        paths.push_back(kittest::Utf8(static_cast<ambrel::String*>(ambrel::ListGet(chosen, i))));
    return paths;
}

void PathCatcher::Clear()
{
    ambrel::ListClear(chosen);
}

PathCatcher* NewPathCatcher(FilesWorld& world)
{
    auto* catcher = world.Add<PathCatcher>(world.NewGameObject("Catcher"));
    // The list must exist before the first path arrives, since Catch, Chosen and Clear all use it
    // without a check.
    catcher->chosen = ambrel::NewList(ambrel::FindClass(ambrel::GetCorlib(), "System", "String"));
    return catcher;
}

namespace
{
// The sprite covers its whole square texture with the pivot in the middle. Each call makes a new
// sprite, so the folder and file icons can be told apart by pointer.
VE::Sprite* NewSprite(int size)
{
    auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
    texture->Ctor(size, size, VE::TextureFormat::RGBA32, false);
    return VE::Sprite::Create(texture, VE::Rect{0, 0, float(size), float(size)}, VE::Vector2{0.5f, 0.5f});
}
} // namespace

DialogScene::DialogScene(FilesWorld& world, const char* name)
{
    VE::GameObject* root = world.NewGameObject(name);
    // Turned off before any component or child is added, so the dialog is put together while
    // inactive and first becomes active when something shows it.
    root->SetActive(false);
    world.Add<VE::RectTransform>(root);
    dialog = world.Add<Game::FileDialog>(root);

    dialog->titleLabel = world.NewGameObject("Title", root);
    // The title's text sits on a child of titleLabel, whereas the button's text below sits on
    // buttonLabel itself.
    title = world.AddGraphic<VE::UI::Text>(world.NewGameObject("Caption", dialog->titleLabel));
    dialog->buttonLabel = world.NewGameObject("Confirm", root);
    buttonLabel = world.AddGraphic<VE::UI::Text>(dialog->buttonLabel);
    field = world.Add<VE::UI::InputField>(world.NewGameObject("File name", root));
    dialog->fileNameField = field;

    VE::GameObject* list = world.NewGameObject("List", root);
    world.Add<VE::RectTransform>(list);
    VE::GameObject* contentObject = world.NewGameObject("Content", list);
    content = world.Add<VE::RectTransform>(contentObject);
    world.Add<VE::UI::ScrollRect>(list)->set_content(content);

    // The prefab: an item object outside the dialog.
    VE::GameObject* prefab = world.NewGameObject((std::string(name) + " item").c_str());
    world.Add<VE::RectTransform>(prefab);
    world.AddGraphic<VE::UI::Image>(prefab);
    world.Add<VE::UI::Button>(prefab);
    auto* item = world.Add<Game::FileDialogItem>(prefab);
    item->icon = world.AddGraphic<VE::UI::Image>(world.NewGameObject("Icon", prefab));
    item->label = world.AddGraphic<VE::UI::Text>(world.NewGameObject("Label", prefab));
    folderSprite = NewSprite(4);
    fileSprite = NewSprite(8);
    item->folderIcon = folderSprite;
    item->fileIcon = fileSprite;
    dialog->itemPrefab = item;
}

std::vector<ListedItem> DialogScene::Items()
{
    std::vector<ListedItem> items;
    for (int32_t i = 0; i < content->get_childCount(); ++i)
    {
        auto* item = content->GetChild(i)->GetComponent<Game::FileDialogItem>();
        // Passes over children without a live item component, so entries being destroyed are not
        // reported.
        if (!VE::EngineObject::op_Implicit(item))
            continue;
        items.push_back({item->kind, kittest::Utf8(item->label->get_text()), item->icon->get_sprite()});
    }
    return items;
}

// The first entry with the label wins. A missing one records a test failure and returns null
// without ending the test, so callers have to check.
Game::FileDialogItem* DialogScene::Item(const std::string& label)
{
    for (int32_t i = 0; i < content->get_childCount(); ++i)
    {
        auto* item = content->GetChild(i)->GetComponent<Game::FileDialogItem>();
        if (VE::EngineObject::op_Implicit(item) && kittest::Utf8(item->label->get_text()) == label)
            return item;
    }
    ADD_FAILURE() << "no entry " << label;
    return nullptr;
}

void DialogScene::Click(const std::string& label)
{
    if (Game::FileDialogItem* item = Item(label))
        item->Click();
}

// Goes through the button's click event, so unlike Click it also depends on the item having
// connected itself to its button.
void DialogScene::Press(const std::string& label)
{
    if (Game::FileDialogItem* item = Item(label))
        item->GetComponent<VE::UI::Button>()->get_onClick()->Invoke();
}

std::string DialogScene::TitleText()
{
    return kittest::Utf8(title->get_text());
}

std::string DialogScene::ButtonText()
{
    return kittest::Utf8(buttonLabel->get_text());
}
} // namespace filestest
