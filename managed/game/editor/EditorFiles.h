#pragma once
// The level editor's toolbar and its file dialog. The toolbar starts a new
// level, saves and opens level files, undoes and redoes, switches between
// editing and playing, and loads a background image. FileDialog browses the
// device's folders from the current directory: a list of the parent link,
// the sub-folders and the files of one extension, a file-name field that is
// editable only when saving, and a confirm button. A name typed when saving
// is a file name only: the file stays in the folder the dialog shows. The
// level dialog keeps to the levels folder of the persistent data folder, so
// levels are never written where the player happens to be started, and the
// image dialog to its images folder. Hidden entries (a name that starts
// with a dot) are never listed; Escape closes the dialog as Cancel does;
// the folder shown is named above the list.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/Sprites.h"
#include "managed/ui/Button.h"
#include "managed/ui/Image.h"
#include "managed/ui/InputField.h"
#include "managed/ui/Text.h"

#include <cstdint>

namespace VeltoEngine
{
struct Renderer;
}

namespace Game
{
using ambrel::Object;
using ambrel::Ref;
using ambrel::String;

struct EditorLevel;
struct DropForwarder;

// The dialog's texts: the open title serves opening a level and loading a
// background, the save title saving; one button text for all.
namespace FileDialogTexts
{
constexpr const char* kLevelExtension = "level";
constexpr const char* kNothingChosen = "";
constexpr const char* kParentLink = "..";
constexpr const char* kOpenTitle = "Open";
constexpr const char* kSaveTitle = "Save";
constexpr const char* kButtonText = "OK";
// The folder of the persistent data folder that holds the editor's levels.
constexpr const char* kLevelsFolder = "levels";
// The folder of the persistent data folder whose images the background takes.
constexpr const char* kImagesFolder = "images";
// The name a save offers for a level without one.
constexpr const char* kDefaultLevelName = "level";
} // namespace FileDialogTexts

// Called with the path the user chose.
struct FilePathCallback : ambrel::Delegate
{
};

// One entry of the dialog's list: a folder (or the parent link) or a file.
struct FileDialogItem : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kFile = 0;
    static constexpr int32_t kFolder = 1;

    Ref<VeltoEngine::UI::Image> icon;
    Ref<VeltoEngine::UI::Text> label;
    Ref<VeltoEngine::Sprite> folderIcon;
    Ref<VeltoEngine::Sprite> fileIcon;
    int32_t kind;
    VeltoEngine::Events::EventAction* clickCallback;

    // Shows the kind's icon and the label, and makes the item's button click it.
    void Setup(int32_t itemKind, String* text);
    void AddClickListener(VeltoEngine::Events::EventAction* listener);
    void RemoveClickListener(VeltoEngine::Events::EventAction* listener);
    void Click();
};

struct FileDialog : VeltoEngine::MonoBehaviour
{
    String* extension; // without the dot
    Ref<VeltoEngine::GameObject> titleLabel;
    Ref<VeltoEngine::GameObject> buttonLabel;
    Ref<VeltoEngine::UI::InputField> fileNameField;
    FileDialogItem* itemPrefab;
    String* currentFolder;
    String* startFolder;
    String* chosenPath;
    // Lists and saves only in the levels folder and the folders below it.
    bool inLevelsFolder;
    FilePathCallback* callback;
    // The folder the dialog keeps to; empty: the whole file system.
    String* rootFolder;
    // Lists only the images folder and the folders below it.
    bool inImagesFolder;
    // Names the folder listed, from the persistent data folder on (optional).
    Ref<VeltoEngine::UI::Text> folderLabel;
    // The name a save offers at first (its suffix added); empty: none.
    String* defaultName;

    void Ctor();
    // Shows the dialog (which switches the keyboard shortcuts off) and lists
    // the current folder, the application's current directory on first use
    // (the levels folder, made when missing, for a dialog kept to it).
    void Show(String* title, String* buttonText, bool saveMode, FilePathCallback* chosen);
    void Refresh();
    // Save mode: appends the suffix to the typed name when it lacks it.
    void OnFileNameEdited();
    // Hides the dialog and calls back with the chosen path. In save mode a
    // typed name that is no plain file name (a separator, "." or "..") is
    // refused with a logged message and the dialog stays open.
    void Confirm();
    // Lists the parent folder; nothing at the file system's root or at the
    // folder the dialog keeps to.
    void GoToParent();
    void OpenFolder(String* folder);
    void ChooseFile(String* path, String* name);
    void OnEnable();
    void OnDisable();
    // Escape: Cancel, once per press.
    void Update();
    // Hides the dialog and calls nobody back.
    void Cancel();

    // "." followed by the extension.
    String* Suffix();
    // The name with the suffix, added when the name does not end with it.
    String* WithSuffix(String* name);
    // A name that stays inside the listed folder: not empty, no separator,
    // neither "." nor "..".
    static bool IsPlainFileName(String* name);
    // Save mode is the one in which the file-name field is editable.
    bool InSaveMode();
    // The folder is the one the dialog keeps to or below it (any folder
    // when it keeps to none).
    bool Keeps(String* folder);
    // The persistent data folder's levels folder, made when missing; null
    // when there is no persistent data folder (the dialog is then not shown).
    static String* LevelsFolder();
    // The folder of that name in the persistent data folder, made when
    // missing; null without a persistent data folder.
    static String* DataFolder(const char* name);
    // The folder listed, as its label shows it.
    String* FolderShown();
};

// The click of a folder entry: lists that folder.
struct FileDialogFolderClick : Object
{
    Ref<FileDialog> dialog;
    String* folder;
    void Invoke() { dialog->OpenFolder(folder); }
};

// The click of a file entry: chooses that file.
struct FileDialogFileClick : Object
{
    Ref<FileDialog> dialog;
    String* path;
    String* name;
    void Invoke() { dialog->ChooseFile(path, name); }
};

// Shows a dialog in open mode and logs the chosen path: a scene's check of
// the dialog.
struct FileDialogTester : VeltoEngine::MonoBehaviour
{
    Ref<FileDialog> dialog;

    void Open();
    void Chosen(String* path);
};

struct EditorToolbar : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Button> newButton;
    Ref<VeltoEngine::UI::Button> saveButton;
    Ref<VeltoEngine::UI::Button> openButton;
    Ref<VeltoEngine::UI::Button> saveAsButton;
    Ref<VeltoEngine::UI::Button> undoButton;
    Ref<VeltoEngine::UI::Button> redoButton;
    Ref<VeltoEngine::UI::Button> playButton;
    Ref<VeltoEngine::UI::Button> stopButton;
    Ref<VeltoEngine::UI::Button> backgroundButton;
    Ref<VeltoEngine::GameObject> playIndicator;
    Ref<FileDialog> levelDialog;
    Ref<FileDialog> imageDialog;
    Ref<EditorLevel> level;
    Ref<VeltoEngine::Renderer> background;
    // The level file last saved or opened; empty for a new level.
    String* currentPath;

    void Start();
    void Update();
    void New();
    void Save();
    void SaveAs();
    void SaveChosen(String* path);
    void WriteFile(String* path);
    // The level takes the file's name, without its suffix.
    void RenameAfter(String* path);
    void Open();
    // Takes the path only once the file was read and its level loaded, so a
    // later Save never overwrites a file that failed to open.
    void OpenChosen(String* path);
    void Undo();
    void Redo();
    void Play();
    void Stop();
    void TogglePlay();
    void LoadBackground();
    void BackgroundChosen(String* path);
    void ResetSpawner();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::FilePathCallback, "Game", "FilePathCallback")
AMBREL_MANAGED_NAME(Game::FileDialogItem, "Game", "FileDialogItem")
AMBREL_MANAGED_NAME(Game::FileDialog, "Game", "FileDialog")
AMBREL_MANAGED_NAME(Game::FileDialogFolderClick, "Game", "FileDialogFolderClick")
AMBREL_MANAGED_NAME(Game::FileDialogFileClick, "Game", "FileDialogFileClick")
AMBREL_MANAGED_NAME(Game::FileDialogTester, "Game", "FileDialogTester")
AMBREL_MANAGED_NAME(Game::EditorToolbar, "Game", "EditorToolbar")
