// The editor's file dialog on a folder of the test's own: what it lists, how
// its entries move through the folders, the paths it hands back in open and
// save mode, the suffix rule, typed names that would leave the folder, the
// level dialog that keeps to the persistent data folder's levels folder, and
// the keyboard shortcuts it switches off while shown.
#include "core/files/LocalFileSystem.h"
#include "core/base/Service.h"
#include "managed/engine-api/Textures.h"
#include "managed/game/editor/EditorFiles.h"
#include "managed/game/editor/EditorShortcuts.h"
#include "Runtime/player/InputManager.h"
#include "managed/game/ui/Widgets.h"
#include "managed/ui/ScrollRect.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/managed/game/editor/EditorFilesTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using namespace filestest;
using Game::EditorShortcuts;
using Game::FileDialog;
using Game::FileDialogItem;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Each test gets its own temporary folder and a dialog that starts in it. Members are built in the
// order they are declared, so the world has to stand before the scene and the catcher that use it,
// and the scene before its dialog is read.
class FileDialogTest : public ::testing::Test
{
protected:
    FilesWorld world;
    gameworld::LogRecorder quiet;
    TempFolder folder;
    DialogScene scene{world};
    FileDialog* dialog = scene.dialog;
    PathCatcher* catcher = NewPathCatcher(world);

    void SetUp() override
    {
        // The switch is static and outlives a test, so it is set both here and in TearDown; a
        // dialog left open would otherwise keep the shortcuts off for later tests.
        EditorShortcuts::enabled = true;
        fs::create_directories(folder.path / "alpha" / "inner");
        fs::create_directories(folder.path / "beta");
        // notes.txt has another extension and must not be listed. The file in alpha shows that a
        // listing does not reach into subfolders.
        for (const char* name : {"one.level", "two.level", "notes.txt", "alpha/deep.level"})
            WriteText(folder.path / name, "{}");
        // Set beforehand because an empty folder would make the first show start in the process's
        // current directory.
        dialog->currentFolder = kittest::Str(folder.path.c_str());
    }
    void TearDown() override { EditorShortcuts::enabled = true; }

    // Runs a frame after showing. Tests that change the folder and then read the entries run
    // another one first.
    void Show(bool saveMode)
    {
        dialog->Show(kittest::Str("Title"), kittest::Str("Go"), saveMode, catcher->Callback());
        world.Frame();
    }
    std::string Folder() { return kittest::Utf8(dialog->currentFolder); }
};

TEST_F(FileDialogTest, ShowListsTheParentLinkThenTheFoldersThenTheFilesOfItsExtension)
{
    Show(false);
    EXPECT_TRUE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_EQ(scene.TitleText(), "Title");
    EXPECT_EQ(scene.ButtonText(), "Go");
    EXPECT_FALSE(scene.field->get_interactable()) << "the name is typed only when saving";

    const std::vector<ListedItem> items = scene.Items();
    // The parent link, alpha, beta and the two level files; notes.txt is left out.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].label, "..");
    EXPECT_EQ(items[0].kind, FileDialogItem::kFolder);
    Strings folders, files;
    for (size_t i = 1; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].icon, items[i].kind == FileDialogItem::kFolder ? scene.folderSprite : scene.fileSprite);
        (items[i].kind == FileDialogItem::kFolder ? folders : files).push_back(items[i].label);
        if (i > 1)
        {
            // Along the list the kind may only stay or fall. This relies on the folder kind having
            // the larger value.
            EXPECT_LE(items[i].kind, items[i - 1].kind) << "folders come before files";
        }
    }
    // Sorted here, so the test sets no order among the folders or among the files.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(folders, (Strings{"alpha", "beta"}));
    EXPECT_EQ(files, (Strings{"one.level", "two.level"}));
}

TEST_F(FileDialogTest, EntriesMoveIntoFoldersAndBackUpAndTheFolderIsKeptForTheNextShow)
{
    Show(false);
    scene.Press("alpha"); // through the entry's button
    world.Frame();
    EXPECT_EQ(Folder(), (folder.path / "alpha").string());
    Strings labels;
    for (const ListedItem& item : scene.Items())
        labels.push_back(item.label);
    // The first label is left out of the sorting, so the parent link still has to come first.
    std::sort(labels.begin() + 1, labels.end());
    EXPECT_EQ(labels, (Strings{"..", "deep.level", "inner"}));

    // Down into inner, then up twice: to alpha and to the test's folder, whose five entries are
    // back.
    scene.Click("inner");
    world.Frame();
    scene.Click("..");
    world.Frame();
    scene.Click("..");
    world.Frame();
    EXPECT_EQ(Folder(), folder.path.string());
    EXPECT_EQ(scene.Items().size(), 5u);

    scene.Click("beta");
    world.Frame();
    // Used here to end the first showing. The next Show must take the folder as it stands and not
    // go back to where the dialog first started.
    dialog->Confirm();
    Show(false);
    EXPECT_EQ(Folder(), (folder.path / "beta").string()) << "the dialog reopens where it was left";
}

TEST_F(FileDialogTest, TheParentLinkAtTheRootDoesNothing)
{
    Show(false);
    dialog->currentFolder = kittest::Str("/");
    dialog->GoToParent();
    EXPECT_EQ(Folder(), "/");
    // Cutting off the last part of this path as text would give "alpha/..". The expected result is
    // the resolved folder, so the path has to be normalized.
    dialog->currentFolder = kittest::Str((folder.path / "alpha" / ".." / "beta").c_str());
    dialog->GoToParent();
    EXPECT_EQ(Folder(), folder.path.string()) << "the parent's full path";
    world.Frame();
    EXPECT_EQ(scene.Items().size(), 5u);
}

TEST_F(FileDialogTest, OpenModeHandsBackTheClickedFileAndKeepsTheFieldAsTyped)
{
    Show(false);
    scene.Click("two.level");
    EXPECT_EQ(kittest::Utf8(scene.field->get_text()), "two.level");
    // The field now says something other than the clicked file, yet Confirm hands back the clicked
    // one: in open mode the choice does not come from the field.
    scene.field->set_text(kittest::Str("typed"));
    dialog->OnFileNameEdited();
    EXPECT_EQ(kittest::Utf8(scene.field->get_text()), "typed") << "no suffix in open mode";
    dialog->Confirm();
    EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_EQ(catcher->Chosen(), (Strings{(folder.path / "two.level").string()}));
}

TEST_F(FileDialogTest, SaveModeJoinsTheFolderAndTheNameWithTheSuffixAddedOnce)
{
    // The suffix counts as present only when the whole of it is there, so "third.lev" becomes
    // "third.lev.level". A name that merely starts with two dots is still a plain file name.
    const struct
    {
        const char* typed;
        const char* edited; // after the end of editing
        const char* file;   // the chosen path's file
    } cases[] = {
        {"first", "first.level", "first.level"},
        {"second.level", "second.level", "second.level"},
        {"third.lev", "third.lev.level", "third.lev.level"},
        {"..hidden", "..hidden.level", "..hidden.level"},
    };
    for (const auto& c : cases)
    {
        Show(true);
        EXPECT_TRUE(scene.field->get_interactable());
        scene.field->set_text(kittest::Str(c.typed));
        // Called twice to show that a name which already has the suffix gets no second one.
        dialog->OnFileNameEdited();
        dialog->OnFileNameEdited();
        EXPECT_EQ(kittest::Utf8(scene.field->get_text()), c.edited) << c.typed;
        scene.field->set_text(kittest::Str(c.typed)); // confirming adds it too
        dialog->Confirm();
        EXPECT_EQ(catcher->Chosen(), (Strings{(folder.path / c.file).string()})) << c.typed;
        // Emptied for each case, so the next comparison sees one path alone.
        catcher->Clear();
    }
}

TEST_F(FileDialogTest, SaveModeRefusesANameThatIsNoPlainFileName)
{
    // A step to the parent, an absolute path, a subfolder, the two dot names, an empty name and a
    // backslash: each must be refused before a path is handed back.
    for (const char* typed : {"../escape", "/tmp/absolute", "alpha/inside", "..", ".", "", "back\\slash"})
    {
        Show(true);
        scene.field->set_text(kittest::Str(typed));
        // Made anew for each name, so the count of 1 belongs to this Confirm alone.
        gameworld::LogRecorder log;
        dialog->Confirm();
        EXPECT_TRUE(catcher->Chosen().empty()) << typed;
        EXPECT_TRUE(dialog->get_gameObject()->get_activeSelf()) << "the dialog stays open: " << typed;
        EXPECT_EQ(log.Count("Not a file name"), 1u) << typed;
        // The dialog is still open after the refusal, so the shortcuts have to stay off.
        EXPECT_FALSE(EditorShortcuts::enabled);
    }
    // Joined to the folder, "../escape" would have landed beside the test's folder.
    EXPECT_FALSE(fs::exists(folder.path.parent_path() / "escape.level"));
}

TEST_F(FileDialogTest, ShortcutsAreOffWhileTheDialogIsShown)
{
    Show(true);
    EXPECT_FALSE(EditorShortcuts::enabled);
    scene.field->set_text(kittest::Str("name"));
    dialog->Confirm();
    EXPECT_TRUE(EditorShortcuts::enabled);
}

TEST_F(FileDialogTest, TheFirstShowStartsInTheCurrentDirectory)
{
    // The current directory belongs to the whole process. It is put back right after Show, before
    // the checks, so a failing one cannot leave it changed.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path / "beta");
    dialog->currentFolder = kittest::Str("");
    Show(false);
    fs::current_path(before);
    EXPECT_EQ(Folder(), (folder.path / "beta").string());
    // The start folder is noted as well, separately from the folder being shown.
    EXPECT_EQ(kittest::Utf8(dialog->startFolder), (folder.path / "beta").string());
    EXPECT_EQ(scene.Items().size(), 1u) << "an empty folder lists the parent link only";
}
TEST_F(FileDialogTest, TheTesterOpensTheDialogInOpenModeAndLogsTheChosenPath)
{
    auto* tester = world.Add<Game::FileDialogTester>(world.NewGameObject("Tester"));
    tester->dialog = dialog;
    tester->Open();
    world.Frame();
    EXPECT_TRUE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(scene.field->get_interactable());
    EXPECT_EQ(scene.TitleText(), Game::FileDialogTexts::kOpenTitle);
    EXPECT_EQ(scene.ButtonText(), Game::FileDialogTexts::kButtonText);
    scene.Click("one.level");
    // Made after the click, so only what Confirm logs is counted.
    gameworld::LogRecorder log;
    dialog->Confirm();
    EXPECT_EQ(log.Count((folder.path / "one.level").string()), 1u);
}

// The persistent data folder of the level dialog's tests (empty: none).
std::string gDocuments;
// FileSystemRoots takes a plain function pointer, which cannot carry a fixture along; the folder
// reaches it through the global instead.
EngineString TestDocuments()
{
    return EngineString(gDocuments.c_str());
}

// Puts a folder below the temporary one in place of the persistent data folder, so these tests
// never write to the real one.
class LevelsDialogTest : public FileDialogTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it leaves the dialog's folder at the temporary one, which
        // lies outside the levels folder; the first test below starts from that.
        FileDialogTest::SetUp();
        gDocuments = (folder.path / "data").string();
        savedRoots = Service<const FileSystemRoots>::Get();
        // A copy of the present roots, so only the documents path differs from what the rest of
        // the program uses.
        roots = CurrentFileSystemRoots();
        roots.documentsPath = &TestDocuments;
        Service<const FileSystemRoots>::Set(&roots);
        dialog->inLevelsFolder = true;
    }
    // The service holds a pointer to a member of this fixture, so it has to be set back before the
    // fixture is destroyed.
    void TearDown() override
    {
        Service<const FileSystemRoots>::Set(savedRoots);
        FileDialogTest::TearDown();
    }
    fs::path Levels() { return folder.path / "data" / Game::FileDialogTexts::kLevelsFolder; }

    const FileSystemRoots* savedRoots = nullptr;
    FileSystemRoots roots;
};

TEST_F(LevelsDialogTest, ItListsAndSavesInTheLevelsFolderAndGoesNoHigher)
{
    // The folder the dialog was left in lies outside: the first show starts
    // in the levels folder, made for it.
    Show(true);
    // SetUp names the data folder but does not create it, so Show has to make the whole path.
    ASSERT_TRUE(fs::is_directory(Levels()));
    EXPECT_EQ(Folder(), Levels().string());
    EXPECT_EQ(kittest::Utf8(dialog->startFolder), Levels().string());
    dialog->GoToParent();
    EXPECT_EQ(Folder(), Levels().string()) << "the parent link of the levels folder leads nowhere";
    // Folders below it are listed and left again, up to it only.
    fs::create_directories(Levels() / "group");
    // A real folder below the levels folder whose name starts with two dots. A check that took any
    // relative path beginning with ".." for a way out would wrongly refuse it.
    fs::create_directories(Levels() / "..dotted");
    dialog->OpenFolder(kittest::Str((Levels() / "..dotted").c_str()));
    scene.field->set_text(kittest::Str("dotted"));
    dialog->Confirm();
    EXPECT_EQ(catcher->Chosen(), (Strings{(Levels() / "..dotted" / "dotted.level").string()}));
    catcher->Clear();
    Show(true);
    dialog->OpenFolder(kittest::Str((Levels() / "group").c_str()));
    // The first call goes from group to the levels folder, the second must stay there.
    dialog->GoToParent();
    dialog->GoToParent();
    EXPECT_EQ(Folder(), Levels().string());
    scene.field->set_text(kittest::Str("mine"));
    dialog->Confirm();
    EXPECT_EQ(catcher->Chosen(), (Strings{(Levels() / "mine.level").string()}));
    catcher->Clear();

    // A folder outside it (set from outside the dialog) is refused on
    // confirm, and the next show goes back to the levels folder.
    const std::string outside[] = {folder.path.string(), Levels().string() + "/../..", Levels().string() + "2"};
    // The second path begins with the levels folder but climbs out of it again, and the third is a
    // sibling whose name merely starts the same. Comparing the texts' beginnings would let both
    // through, so the check has to work on resolved paths, part by part.
    for (const std::string& away : outside)
    {
        Show(true);
        dialog->currentFolder = kittest::Str(away.c_str());
        scene.field->set_text(kittest::Str("away"));
        gameworld::LogRecorder log;
        dialog->Confirm();
        EXPECT_TRUE(catcher->Chosen().empty()) << away;
        EXPECT_TRUE(dialog->get_gameObject()->get_activeSelf()) << away;
        EXPECT_EQ(log.Count("Not in the levels folder"), 1u) << away;
        // The dialog is still open after the refusal; showing it again has to replace the outside
        // folder.
        Show(false);
        EXPECT_EQ(Folder(), Levels().string()) << away;
    }
}

TEST_F(LevelsDialogTest, WithoutAPersistentDataFolderItIsNotShownAndMakesNoFolder)
{
    // An empty text stands for "no persistent data folder". SetUp fills it again for the next
    // test.
    gDocuments.clear();
    const fs::path before = fs::current_path();
    // With an empty root the levels folder's name would be a relative path, so a folder made by
    // mistake would turn up in beta, where the check below looks for it.
    fs::current_path(folder.path / "beta");
    gameworld::LogRecorder log;
    Show(true);
    fs::current_path(before);
    EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_EQ(log.Count("No persistent data folder"), 1u);
    EXPECT_FALSE(fs::exists(folder.path / "beta" / Game::FileDialogTexts::kLevelsFolder));
    // Show gave up, so nothing would later switch the shortcuts on again had it turned them off.
    EXPECT_TRUE(EditorShortcuts::enabled);
}

// Escape closes a dialog in either mode as Cancel does: nobody is called
// back and the keys come back.
TEST_F(FileDialogTest, EscapeClosesTheDialogAndChoosesNothing)
{
    InputManager* input = gameworld::ResetInputManager();
    for (const bool saveMode : {false, true})
    {
        SCOPED_TRACE(saveMode ? "save" : "open");
        Show(saveMode);
        // A file is picked first, so there is a choice that Escape has to drop; without it the
        // empty result would prove little.
        scene.Click("one.level");
        input->SetKeyState(Game::EscapeKey::kEscape, true);
        world.Frame();
        // The key is let go for a frame, so the second round starts from a released key and
        // presses it afresh.
        input->SetKeyState(Game::EscapeKey::kEscape, false);
        world.Frame();
        EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(catcher->Chosen().empty());
        EXPECT_TRUE(EditorShortcuts::enabled);
    }
    // The key state is not the fixture's own, so it is cleared for the tests that follow.
    input->ResetInput();
}

// The images a background takes are the player's own: the persistent data
// folder's images folder, never the folder the editor was started in, and
// no hidden entry anywhere; the label names the folder listed.
TEST_F(LevelsDialogTest, TheImageDialogListsTheImagesFolderWithoutHiddenEntries)
{
    // SetUp chose the levels folder; this test needs the images folder in its place.
    dialog->inLevelsFolder = false;
    dialog->inImagesFolder = true;
    dialog->extension = kittest::Str("png");
    dialog->folderLabel = world.AddGraphic<VE::UI::Text>(world.NewGameObject("Folder label"));
    const fs::path images = folder.path / "data" / Game::FileDialogTexts::kImagesFolder;
    fs::create_directories(images / "sky");
    fs::create_directories(images / ".git");
    // Of these three only hills.png may be listed: one is hidden, and the last lies in the folder
    // made current below, where a dialog starting in the current directory would find it.
    for (const fs::path& file : {images / "hills.png", images / ".secret.png", folder.path / "started-here.png"})
        WriteText(file, "png");
    const fs::path before = fs::current_path();
    fs::current_path(folder.path);
    dialog->currentFolder = kittest::Str("");
    Show(false);
    fs::current_path(before);
    EXPECT_EQ(Folder(), images.string());
    Strings labels;
    for (const ListedItem& item : scene.Items())
        labels.push_back(item.label);
    // Compared without sorting: there is one folder and one file, and folders come first.
    EXPECT_EQ(labels, (Strings{"..", "sky", "hills.png"}));
    EXPECT_EQ(kittest::Utf8(dialog->folderLabel->get_text()), Game::FileDialogTexts::kImagesFolder);
    dialog->OpenFolder(kittest::Str((images / "sky").c_str()));
    // The label gives the path from the images folder down, not the full path on disk.
    EXPECT_EQ(kittest::Utf8(dialog->folderLabel->get_text()), std::string(Game::FileDialogTexts::kImagesFolder) + "/sky");
    // The first call leaves sky, the second must have no effect.
    dialog->GoToParent();
    dialog->GoToParent();
    EXPECT_EQ(Folder(), images.string()) << "no higher than the images folder";
}
} // namespace
