// The editor's toolbar with its two file dialogs on a folder of the test's
// own: saving a new level through the dialog and again without it, opening a
// level, an open that fails keeping the path of the level shown (so a later
// save never overwrites the file that failed), New, the play state of the
// buttons and the indicator, undo and redo, and the background image.
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Textures.h"
#include "managed/game/editor/EditorFiles.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/editor/EditorShortcuts.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/play/LevelController.h"
#include "tests/managed/game/editor/EditorFilesTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using namespace filestest;
using Game::EditorHistory;
using Game::EditorLevel;
using Game::EditorShortcuts;
using Game::EditorToolbar;
using kittest::Str;
namespace fs = std::filesystem;

// Puts the toolbar on a real level with two separate dialogs, one for levels and one for images,
// both looking into the same temporary folder. Tests press buttons, act on a dialog, then compare
// the path, the level's text and the files on disk.
class EditorToolbarTest : public ::testing::Test
{
protected:
    // The order of these members counts: both dialog scenes are built in the world, so it has to
    // be declared before them, and it is destroyed after them.
    FilesWorld world;
    gameworld::LogRecorder quiet;
    TempFolder folder;
    DialogScene levelDialog{world, "Level dialog"};
    DialogScene imageDialog{world, "Image dialog"};
    EditorLevel* level = nullptr;
    EditorToolbar* toolbar = nullptr;
    VE::GameObject* indicator = nullptr;
    VE::Renderer* background = nullptr;

    void SetUp() override
    {
        // Static flags, which another test in the same process may have changed.
        EditorShortcuts::enabled = true;
        EditorShortcuts::playing = false;
        for (DialogScene* scene : {&levelDialog, &imageDialog})
            scene->dialog->currentFolder = kittest::Str(folder.path.c_str());
        // Only the image dialog is given an extension. The level dialog keeps the one it has,
        // which the tests see as ".level".
        imageDialog.dialog->extension = kittest::Str("png");

        VE::GameObject* editorUi = world.NewGameObject("Editor UI");
        VE::GameObject* containerPrefab = world.NewGameObject("Container prefab");
        VE::GameObject* markerPrefab = world.NewGameObject("Marker prefab");
        // The play prefab: its loader with a disabled controller and a launcher.
        VE::GameObject* playHolder = world.NewGameObject("Play prefabs");
        // The play prefab is inactive through this holder while its own active flag stays set.
        playHolder->SetActive(false);
        VE::GameObject* playPrefab = world.NewGameObject("Play prefab", playHolder);
        auto* loader = world.Add<Game::PlayLevelLoader>(playPrefab);
        auto* controller = world.Add<Game::LevelController>(world.NewGameObject("Rules", playPrefab));
        controller->set_enabled(false);
        loader->levelController = controller;
        loader->characterPrefab = world.NewGameObject("Launcher", playHolder);
        level = world.AddScript<EditorLevel>("Level", nullptr, [&](EditorLevel* l) {
            l->containerPrefab = containerPrefab;
            l->markerPrefab = markerPrefab;
            l->playPrefab = playPrefab;
            l->editorUi = editorUi;
        });

        indicator = world.NewGameObject("Playing", editorUi);
        world.AddGraphic<VE::UI::Image>(indicator);
        world.Add<Game::DropForwarder>(indicator);
        VE::GameObject* backdrop = world.NewGameObject("Background");
        background = world.Add<VE::MeshRenderer>(backdrop);
        // A material with a main texture to set, as its shader would give it.
        Material* material = NewObject<Material>();
        // The index expression is there for its side effect: it creates the entry for the main
        // texture in the material's saved properties.
        material->GetSavedProperties().m_TexEnvs[VE::Shader::PropertyToID(Str(VE::Material::kMainTextureProperty))];
        // The renderer takes the managed material, so the native one is handed over through its
        // scripting object.
        background->set_material(reinterpret_cast<VE::Material*>(GetOrCreateScriptingObject(material)));

        toolbar = world.AddScript<EditorToolbar>("Toolbar", editorUi, [&](EditorToolbar* t) {
            VE::GameObject* bar = t->get_gameObject();
            // Each entry pairs the address of a toolbar field with the name of the object made for
            // it. Only the first spells out std::pair; the list takes its type from that one. A
            // new toolbar button needs an entry here, or its field is left unset.
            for (auto [field, name] : {std::pair{&t->newButton, "New"}, {&t->saveButton, "Save"},
                                       {&t->openButton, "Open"}, {&t->saveAsButton, "Save as"},
                                       {&t->undoButton, "Undo"}, {&t->redoButton, "Redo"},
                                       {&t->playButton, "Play"}, {&t->stopButton, "Stop"},
                                       {&t->backgroundButton, "Background"}})
                *field = world.Add<VE::UI::Button>(world.NewGameObject(name, bar));
            // The toolbar begins in the stopped state, in which Play is visible and Stop is not.
            t->stopButton->get_gameObject()->SetActive(false);
            t->playIndicator = indicator;
            t->levelDialog = levelDialog.dialog;
            t->imageDialog = imageDialog.dialog;
            t->level = level;
            t->background = background;
            // An empty path means that the level has no file yet, which makes Save ask for a name.
            t->currentPath = kittest::Str("");
        });
        world.Frame(); // Start
    }
    void TearDown() override
    {
        EditorShortcuts::enabled = true;
        EditorShortcuts::playing = false;
        // The undo history is shared and not part of the toolbar, so edits of one test would
        // otherwise leave the next with something to undo.
        EditorHistory::Clear();
    }

    // Raises the click event directly, without a pointer. Whether a button can be used is
    // therefore asserted separately through get_interactable.
    static void Press(VE::UI::Button* button) { button->get_onClick()->Invoke(); }
    bool Shown(DialogScene& scene) { return scene.dialog->get_gameObject()->get_activeSelf(); }
    std::string CurrentPath() { return kittest::Utf8(toolbar->currentPath); }
    // The level as text in its present state. Since saving through the dialog renames the level,
    // comparisons with a file have to call this after the save.
    std::string LevelText() { return kittest::Utf8(level->ToText()); }
    // Picks a listed file and confirms.
    void OpenThrough(DialogScene& scene, const std::string& file)
    {
        // A frame passes between showing the dialog and picking from its list. The file must be on
        // disk before the dialog is opened, or Click records a missing entry.
        world.Frame();
        scene.Click(file);
        scene.dialog->Confirm();
    }
    // Expects the level dialog to be open for saving. The typed text replaces the name that the
    // dialog offers.
    void SaveThrough(const char* typed)
    {
        levelDialog.field->set_text(kittest::Str(typed));
        levelDialog.dialog->Confirm();
    }
    // A level text under that name, the level put back as it was.
    std::string TextNamed(const char* name)
    {
        ambrel::String* before = level->levelName;
        // Writes the field directly. SetLevelName would record an undo step, and the saving test
        // expects an empty history after using this helper.
        level->levelName = kittest::Str(name);
        std::string text = LevelText();
        level->levelName = before;
        return text;
    }
};

TEST_F(EditorToolbarTest, SaveOnANewLevelAsksForANameThenSavesThereWithoutAsking)
{
    Press(toolbar->saveButton);
    ASSERT_TRUE(Shown(levelDialog));
    EXPECT_EQ(levelDialog.TitleText(), Game::FileDialogTexts::kSaveTitle);
    EXPECT_TRUE(levelDialog.field->get_interactable()) << "save mode";
    SaveThrough("first");
    const fs::path file = folder.path / "first.level";
    EXPECT_EQ(CurrentPath(), file.string());
    // By now the level is called "first" after its file, and the text on disk has to carry that
    // name as well.
    EXPECT_EQ(ReadText(file), LevelText());

    // The change makes the file out of date, so the comparison below can hold only if the second
    // save really wrote it.
    level->levelName = kittest::Str("Renamed");
    Press(toolbar->saveButton);
    EXPECT_FALSE(Shown(levelDialog)) << "a level with a path saves without the dialog";
    EXPECT_EQ(ReadText(file), LevelText());
    EXPECT_NE(ReadText(file).find("Renamed"), std::string::npos);

    // Save as asks again, and the new file becomes the level's.
    Press(toolbar->saveAsButton);
    ASSERT_TRUE(Shown(levelDialog));
    // A typed name that already ends in .level gets no second ending: the file is copy.level.
    SaveThrough("copy.level");
    EXPECT_EQ(CurrentPath(), (folder.path / "copy.level").string());
    EXPECT_EQ(ReadText(folder.path / "copy.level"), LevelText());
}

TEST_F(EditorToolbarTest, SavingThroughTheDialogNamesTheLevelAfterItsFileAndAFailedSaveKeepsTheName)
{
    const struct
    {
        const char* typed;
        // One ".level" at the end is dropped and nothing else: "two.level.level" becomes
        // "two.level", while "x.lev" has a different ending and stays whole.
        const char* name; // the level's, in the file too
    } cases[] = {{"first", "first"}, {"copy.level", "copy"}, {"two.level.level", "two.level"}, {"x.lev", "x.lev"}};
    for (const auto& c : cases)
    {
        // Save as and not Save, because from the second case on the level has a path and Save
        // would no longer open the dialog.
        Press(toolbar->saveAsButton);
        SaveThrough(c.typed);
        EXPECT_EQ(kittest::Utf8(level->levelName), c.name) << c.typed;
        // The expected text is built from the name in the table, so this checks the name inside
        // the file separately from the one on the level.
        EXPECT_EQ(ReadText(CurrentPath()), TextNamed(c.name)) << c.typed;
    }
    EXPECT_FALSE(EditorHistory::CanUndo()) << "saving is no edit to undo";

    // A write that fails leaves the name and the path as they were.
    const std::string path = CurrentPath();
    // The folder "missing" does not exist, so the write fails. The call goes straight to the
    // toolbar to reach a path outside the listed folder. The name must stay "x.lev" from the last
    // case and not turn into "lost".
    EXPECT_ANY_THROW(toolbar->SaveChosen(Str((folder.path / "missing" / "lost.level").c_str())));
    EXPECT_EQ(kittest::Utf8(level->levelName), "x.lev");
    EXPECT_EQ(CurrentPath(), path);
}

TEST_F(EditorToolbarTest, OpenLoadsTheChosenLevelAndSavesGoBackToItsFile)
{
    const fs::path file = folder.path / "opened.level";
    // Written before Open is pressed so that the dialog can list it. TextNamed puts the level's
    // own name back, so "Opened" can reach the level only by loading the file.
    WriteText(file, TextNamed("Opened"));
    Press(toolbar->openButton);
    ASSERT_TRUE(Shown(levelDialog));
    EXPECT_EQ(levelDialog.TitleText(), Game::FileDialogTexts::kOpenTitle);
    EXPECT_FALSE(levelDialog.field->get_interactable()) << "open mode";
    OpenThrough(levelDialog, "opened.level");
    EXPECT_EQ(kittest::Utf8(level->levelName), "Opened");
    EXPECT_EQ(CurrentPath(), file.string());

    // Makes the level differ from what was loaded, so the match below shows that Save wrote to the
    // opened file again.
    level->throwsLeft = 7;
    Press(toolbar->saveButton);
    EXPECT_FALSE(Shown(levelDialog));
    EXPECT_EQ(ReadText(file), LevelText());
}

TEST_F(EditorToolbarTest, AFailedOpenKeepsTheLevelAndThePathSoSaveNeverOverwritesTheFileThatFailed)
{
    Press(toolbar->saveButton);
    // Gives the level a good path, mine.level, which has to survive all the failed opens that
    // follow.
    SaveThrough("mine");
    const fs::path mine = folder.path / "mine.level";
    // An unsaved change: the file still says "mine" while the level says "Mine". The failed opens
    // must not lose it, and the last save must write it.
    level->levelName = kittest::Str("Mine");
    const std::string shown = LevelText();

    const fs::path broken = folder.path / "broken.level";
    // Three ways to fail: text that is no JSON, an object that has a name but lacks the rest of a
    // level, and JSON that is no object. The second would leave the level called "Half" if values
    // were applied before the whole text had been checked.
    for (const char* content : {"not a level", "{\"name\": \"Half\"}", "[1, 2, 3]"})
    {
        WriteText(broken, content);
        Press(toolbar->openButton);
        // No exception may leave Confirm for a text that cannot be loaded, or the test would end
        // here. A file that cannot be read does throw, as the calls below expect.
        OpenThrough(levelDialog, "broken.level");
        EXPECT_EQ(CurrentPath(), mine.string()) << content;
        EXPECT_EQ(LevelText(), shown) << content;
    }

    // A file that cannot be read at all fails the same way.
    Press(toolbar->openButton);
    world.Frame();
    EXPECT_ANY_THROW(levelDialog.dialog->Confirm()) << "nothing was picked";
    // Called directly because a file that does not exist cannot be picked from the list.
    EXPECT_ANY_THROW(toolbar->OpenChosen(kittest::Str((folder.path / "missing.level").c_str())));
    EXPECT_EQ(CurrentPath(), mine.string());

    Press(toolbar->saveButton);
    // Shows two things: the level still counts as having a file, and the dialog did not stay open
    // after the Confirm that threw.
    EXPECT_FALSE(Shown(levelDialog));
    // The text taken before the failed opens, "Mine" included, is what reaches the file.
    EXPECT_EQ(ReadText(mine), shown);
    EXPECT_EQ(ReadText(broken), "[1, 2, 3]") << "the file that failed to open is untouched";
}

TEST_F(EditorToolbarTest, NewForgetsThePathAndResetsTheLevel)
{
    Press(toolbar->saveButton);
    SaveThrough("old");
    // Goes through the setter because that records an undo step. The assertion after it makes sure
    // there is a history for New to clear.
    level->SetLevelName(kittest::Str("Changed"));
    ASSERT_TRUE(EditorHistory::CanUndo());
    Press(toolbar->newButton);
    EXPECT_EQ(CurrentPath(), "");
    EXPECT_EQ(kittest::Utf8(level->levelName), Game::LevelFile::kDefaultLevelName);
    EXPECT_FALSE(EditorHistory::CanUndo());
    // With the path forgotten, Save has to ask again and cannot write over old.level.
    Press(toolbar->saveButton);
    EXPECT_TRUE(Shown(levelDialog)) << "a new level asks for its name again";
}

TEST_F(EditorToolbarTest, UndoAndRedoButtonsFollowTheHistoryAndAreOffWhilePlaying)
{
    auto* forwarder = indicator->GetComponent<Game::DropForwarder>();
    auto* image = indicator->GetComponent<VE::UI::Image>();
    // The stopped look of the indicator is half grey with its drop forwarder off. While playing it
    // is white with the forwarder on.
    EXPECT_EQ(image->get_color(), (VE::Color{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_FALSE(forwarder->get_enabled());
    // The buttons follow the history from frame to frame, so every change in this test is followed
    // by a frame before their state is read.
    world.Frame();
    EXPECT_FALSE(toolbar->undoButton->get_interactable()) << "an empty history";

    level->SetLevelName(kittest::Str("Changed"));
    world.Frame();
    EXPECT_TRUE(toolbar->undoButton->get_interactable());
    EXPECT_FALSE(toolbar->redoButton->get_interactable());
    Press(toolbar->undoButton);
    // The undo itself takes effect within the click, so the name is checked without waiting for a
    // frame.
    EXPECT_EQ(kittest::Utf8(level->levelName), Game::LevelFile::kDefaultLevelName);
    world.Frame();
    EXPECT_FALSE(toolbar->undoButton->get_interactable());
    EXPECT_TRUE(toolbar->redoButton->get_interactable());
    Press(toolbar->redoButton);
    // After this redo there is one step to undo and none to redo, which decides what the buttons
    // must show once play has stopped.
    EXPECT_EQ(kittest::Utf8(level->levelName), "Changed");

    Press(toolbar->playButton);
    world.Frame();
    EXPECT_TRUE(EditorShortcuts::playing);
    EXPECT_FALSE(toolbar->playButton->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(toolbar->stopButton->get_gameObject()->get_activeSelf());
    EXPECT_EQ(image->get_color(), (VE::Color{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(forwarder->get_enabled());
    // Every button here is off during play, even Undo with a step waiting. Play and Stop are left
    // out because they swap visibility instead.
    for (VE::UI::Button* b : {toolbar->newButton, toolbar->saveButton, toolbar->openButton, toolbar->saveAsButton,
                              toolbar->undoButton, toolbar->redoButton})
        EXPECT_FALSE(b->get_interactable()) << kittest::Utf8(b->get_gameObject()->get_name());
    EXPECT_TRUE(EditorHistory::CanUndo()) << "the history is there, its button is off";

    toolbar->TogglePlay(); // stops
    world.Frame();
    EXPECT_FALSE(EditorShortcuts::playing);
    EXPECT_TRUE(toolbar->playButton->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(toolbar->stopButton->get_gameObject()->get_activeSelf());
    EXPECT_EQ(image->get_color(), (VE::Color{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_FALSE(forwarder->get_enabled());
    EXPECT_TRUE(toolbar->saveButton->get_interactable());
    // Back from play, the buttons follow the history again: Undo has its step, and Redo stays off
    // because nothing was undone since.
    EXPECT_TRUE(toolbar->undoButton->get_interactable());
    EXPECT_FALSE(toolbar->redoButton->get_interactable());
    // The same call also starts play. The test ends while playing, and TearDown puts the static
    // flag back.
    toolbar->TogglePlay();
    EXPECT_TRUE(EditorShortcuts::playing);
}

TEST_F(EditorToolbarTest, TheBackgroundShowsTheChosenImageOrTheTextureItsLoadLeft)
{
    // Six by four pixels of four bytes each make 96 bytes, and a row takes 6 * 4 = 24. Unequal
    // sides let the size check below notice swapped width and height.
    std::vector<uint8_t> pixels(6 * 4 * 4, 200);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(ImageReference(6, 4, 6 * 4, kTexFormatRGBA32, pixels.data()), png));
    WriteText(folder.path / "back.png", std::string(png.begin(), png.end()));
    WriteText(folder.path / "broken.png", "no image");

    // Holds the texture of the previous round, null at first, so each round can tell that the
    // texture was replaced and not reused.
    VE::Texture* shown = nullptr;
    // The good image comes first, so the broken one has an earlier texture to replace. It must
    // still end with a texture that is not null.
    for (const char* file : {"back.png", "broken.png"})
    {
        Press(toolbar->backgroundButton);
        ASSERT_TRUE(Shown(imageDialog));
        EXPECT_EQ(imageDialog.TitleText(), Game::FileDialogTexts::kOpenTitle);
        OpenThrough(imageDialog, file);
        auto* texture = static_cast<VE::Texture*>(background->get_material()->get_mainTexture());
        ASSERT_NE(texture, nullptr) << file;
        EXPECT_NE(texture, shown) << "a new texture for each image: " << file;
        shown = texture;
    }
    // The image decoded into its own size; the one that did not decode still shows.
    Press(toolbar->backgroundButton);
    // Opening the good image again after the broken one shows that a failed decode does not stand
    // in the way of later images.
    OpenThrough(imageDialog, "back.png");
    auto* texture = static_cast<VE::Texture*>(background->get_material()->get_mainTexture());
    EXPECT_EQ(texture->get_width(), 6);
    EXPECT_EQ(texture->get_height(), 4);
}

// A save offers the level's own name (or a plain one for a level without a
// name that makes a file name), so that confirming at once saves it there.
TEST_F(EditorToolbarTest, SaveOffersTheLevelsNameAsTheFileName)
{
    // A usable name is offered with the ending added. An empty name, or one with a path separator
    // such as "a/b", falls back to "level".
    const struct
    {
        const char* levelName;
        const char* offered;
    } cases[] = {{"Meadow", "Meadow.level"}, {"", "level.level"}, {"a/b", "level.level"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.levelName);
        // The confirm of the previous round gave the level a path, and with a path Save would skip
        // the dialog.
        toolbar->currentPath = Str("");
        level->levelName = Str(c.levelName);
        Press(toolbar->saveButton);
        ASSERT_TRUE(Shown(levelDialog));
        EXPECT_EQ(kittest::Utf8(levelDialog.field->get_text()), c.offered);
        // Confirmed without typing, so the offered name alone decides the file. In the third round
        // level.level already exists from the second, and the dialog is still expected to close at
        // once.
        levelDialog.dialog->Confirm();
        EXPECT_FALSE(Shown(levelDialog));
        EXPECT_TRUE(fs::exists(folder.path / c.offered));
    }
}
} // namespace
