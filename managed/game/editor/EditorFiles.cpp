/*
 * Runs the level editor's file dialog and the toolbar that uses it. A toolbar command calls Show
 * with a callback; rows then change the current folder or the chosen path, and Confirm hides the
 * dialog and passes a path to the callback, which loads or writes the file. Show has to come
 * first, because it sets the callback, the root folder and the mode that the other methods rely
 * on. The toolbar keeps the path of the level being edited, and the visible play button tells it
 * that the level is being edited rather than played.
 */
#include "managed/game/editor/EditorFiles.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Textures.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/editor/EditorShortcuts.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/engine-api/Input.h"
#include "managed/game/ui/Widgets.h"
#include "managed/ui/ScrollRect.h"

#include <string_view>

namespace Game
{
using namespace VeltoEngine;

namespace
{
// Borrows the characters without copying, so the view is good only as long as the string is. Null
// gives an empty view, which lets callers treat null and "" alike.
std::u16string_view View(const String* s)
{
    return s != nullptr ? std::u16string_view(s->Chars(), size_t(s->length)) : std::u16string_view();
}

// Finds the method by its registered managed name and a parameter count of zero, on the target's
// own class. A misspelt name still compiles, so a renamed method needs its string changed too.
Events::EventAction* ActionOf(Object* target, const char* method)
{
    return static_cast<Events::EventAction*>(ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), target,
                                                                 ambrel::DeclaredMethod(target->klass, method, 0)));
}

void SetFirstText(Ref<GameObject> holder, String* text)
{
    Ref<UI::Text> label = holder->GetComponentInChildren<UI::Text>();
    // A destroyed label raises too: its text is managed.
    if (!label)
        RaiseNullReference();
    label->set_text(text);
}

// Like ActionOf, but for a method with one parameter: the path that Confirm passes.
FilePathCallback* PathCallback(Object* target, const char* method)
{
    return static_cast<FilePathCallback*>(ambrel::NewDelegate(ManagedClassOf<FilePathCallback>(), target,
                                                              ambrel::DeclaredMethod(target->klass, method, 1)));
}

} // namespace

// ---- FileDialogItem --------------------------------------------------------------------

void FileDialogItem::Setup(int32_t itemKind, String* text)
{
    // Stored before the icon is picked, since the choice reads it. A kind other than kFolder gets
    // the file icon.
    kind = itemKind;
    icon->set_sprite(kind == kFolder ? folderIcon : fileIcon);
    label->set_text(text);
    // The button calls Click, which passes the click on to clickCallback. Setup should run once
    // per row: a second run would add a second listener, and one press would then call Click
    // twice.
    ambrel::RequireAlive(GetComponent<UI::Button>()).get_onClick()->AddListener(ActionOf(this, "Click"));
}

void FileDialogItem::AddClickListener(Events::EventAction* listener)
{
    // Delegates are immutable: combining returns a new one, so the result must be stored back. The
    // first listener is combined with null.
    clickCallback = static_cast<Events::EventAction*>(ambrel::CombineDelegates(clickCallback, listener));
}

void FileDialogItem::RemoveClickListener(Events::EventAction* listener)
{
    // Removing the last listener leaves null, which Click tests for.
    clickCallback = static_cast<Events::EventAction*>(ambrel::RemoveDelegate(clickCallback, listener));
}

void FileDialogItem::Click()
{
    if (clickCallback == nullptr)
        return;
    // A managed exception from a listener comes back through this pointer instead of being thrown,
    // so it has to be raised again to reach the caller.
    Object* exception = nullptr;
    ambrel::InvokeDelegate(clickCallback, nullptr, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// ---- FileDialog --------------------------------------------------------------------------

void FileDialog::Ctor()
{
    extension = ambrel::NewString(FileDialogTexts::kLevelExtension);
    // Empty means that no folder has been shown yet; Show then picks the starting folder.
    currentFolder = ambrel::NewString("");
    startFolder = ambrel::NewString("");
    chosenPath = ambrel::NewString(FileDialogTexts::kNothingChosen);
    rootFolder = ambrel::NewString("");
}

String* FileDialog::LevelsFolder()
{
    return DataFolder(FileDialogTexts::kLevelsFolder);
}

// Returns null when there is no persistent data folder, and callers must test for that. Otherwise
// the folder exists on return, since creating one that is already there does nothing.
String* FileDialog::DataFolder(const char* name)
{
    String* data = Application::get_persistentDataPath();
    // Without a data folder the folder would be one of the current directory.
    if (View(data).empty())
        return nullptr;
    String* folder = ambrel::PathCombine(data, ambrel::NewString(name));
    ambrel::DirectoryCreateDirectory(folder);
    return folder;
}

String* FileDialog::FolderShown()
{
    // Below the persistent data folder, from there on: the player's own folders.
    const std::u16string_view data = View(Application::get_persistentDataPath());
    const std::u16string_view folder = View(currentFolder);
    // With data "/d/app", the folder "/d/app/Levels/a" is shown as "Levels/a". "/d/apple" fails
    // the slash test and "/d/app" itself the size test, so both are shown whole. The size test
    // also keeps the index in range.
    if (!data.empty() && folder.size() > data.size() && folder.starts_with(data) && folder[data.size()] == u'/')
    {
        const std::u16string_view rest = folder.substr(data.size() + 1);
        return ambrel::NewStringUTF16(rest.data(), rest.size());
    }
    return currentFolder != nullptr ? currentFolder : ambrel::NewString("");
}

// Tells whether a folder is the root or lies below it; an empty root sets no limit. With root
// "/d/Levels", "/d/Levels/a" passes, but "/d/LevelsOld" fails because the character after the root
// is not a slash.
bool FileDialog::Keeps(String* folder)
{
    const std::u16string_view root = View(rootFolder);
    if (root.empty())
        return true;
    const std::u16string_view path = View(folder);
    if (!path.starts_with(root) || (path.size() > root.size() && path[root.size()] != u'/'))
        return false;
    // Listed folders never hold a ".." step: one that does was typed in.
    return path.find(u"/../") == std::u16string_view::npos && !path.ends_with(u"/..");
}

// The mode has no field of its own: Show sets it by making the name field editable or not. Other
// code that changes that property changes what Confirm does.
bool FileDialog::InSaveMode()
{
    return ambrel::RequireAlive(fileNameField).get_interactable();
}

String* FileDialog::Suffix()
{
    return ambrel::Concat(".", extension);
}

// Applying it twice does no harm, so both the edit handler and Confirm can call it. The comparison
// is case-sensitive: with the suffix ".x", "a" becomes "a.x", "a.x" stays, and "a.X" becomes
// "a.X.x".
String* FileDialog::WithSuffix(String* name)
{
    String* suffix = Suffix();
    if (View(name).ends_with(View(suffix)))
        return name;
    return ambrel::Concat(name, suffix);
}

bool FileDialog::IsPlainFileName(String* name)
{
    const std::u16string_view text = View(name);
    if (text.empty() || text == u"." || text == u"..")
        return false;
    // The length is given because the set holds a null character, at which a plain literal would
    // end.
    return text.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

void FileDialog::Show(String* title, String* buttonText, bool saveMode, FilePathCallback* chosen)
{
    // A dialog tied to the levels or images folder must have its root before anything else
    // changes. If there is none, Show returns with the old callback and the dialog's visibility
    // untouched.
    const bool kept = inLevelsFolder || inImagesFolder;
    if (kept)
    {
        String* root = DataFolder(inLevelsFolder ? FileDialogTexts::kLevelsFolder : FileDialogTexts::kImagesFolder);
        if (root == nullptr)
        {
            Debug::LogError(ambrel::NewString(inLevelsFolder
                                                  ? "No persistent data folder: levels can be neither listed nor saved"
                                                  : "No persistent data folder: no images to list"));
            return;
        }
        rootFolder = root;
    }
    callback = chosen;
    chosenPath = ambrel::NewString(FileDialogTexts::kNothingChosen);
    if (kept)
    {
        // Reopening shows the folder last visited, unless it lies outside the root; then the
        // dialog starts at the root again.
        if (View(currentFolder).empty() || !Keeps(currentFolder))
        {
            currentFolder = rootFolder;
            startFolder = rootFolder;
        }
    }
    else if (View(currentFolder).empty())
    {
        currentFolder = ambrel::DirectoryGetCurrentDirectory();
        startFolder = currentFolder;
    }
    get_gameObject()->SetActive(true);
    SetFirstText(titleLabel, title);
    SetFirstText(buttonLabel, buttonText);
    ambrel::RequireAlive(fileNameField).set_text(ambrel::NewString(""));
    // Sets the mode that InSaveMode reads back.
    fileNameField->set_interactable(saveMode);
    Refresh();
    // Comes after Refresh, which empties the name field.
    if (saveMode && !View(defaultName).empty())
        fileNameField->set_text(WithSuffix(defaultName));
}

void FileDialog::Refresh()
{
    // Both listings are read before the old rows go, so if reading raises, the rows are still
    // there.
    ambrel::ArrayOf<String*>* folders = ambrel::DirectoryGetDirectories(currentFolder);
    ambrel::ArrayOf<String*>* files = ambrel::DirectoryGetFiles(currentFolder, ambrel::Concat("*.", extension));

    Ref<RectTransform> content = ambrel::RequireAlive(GetComponentInChildren<UI::ScrollRect>()).get_content();
    // Runs from the last child down, so the remaining indexes stay valid even if a child leaves
    // the list at once.
    for (int32_t i = content->get_childCount() - 1; i >= 0; --i)
        EngineObject::Destroy(content->GetChild(i)->get_gameObject());
    content->set_anchoredPosition(Vector2{0.0f, 0.0f});
    ambrel::RequireAlive(fileNameField).set_text(ambrel::NewString(""));

    auto addItem = [&](int32_t itemKind, String* text, Events::EventAction* click)
    {
        FileDialogItem* item = EngineObject::Instantiate(itemPrefab);
        // False keeps the row's local placement from the prefab instead of preserving its world
        // position.
        item->get_transform()->SetParent(content, false);
        item->Setup(itemKind, text);
        item->AddClickListener(click);
    };
    if (folderLabel)
        folderLabel->set_text(FolderShown());
    // Hidden entries (".git", ".cache") are none of the user's files.
    auto hidden = [](String* path)
    {
        // Only the last part of the path counts: "/u/.cfg/a" is tested as "a" and stays visible.
        String* name = ambrel::PathGetFileName(path);
        return View(name).starts_with(u".");
    };
    // Added without the hidden test, and also at the root, where GoToParent does nothing.
    addItem(FileDialogItem::kFolder, ambrel::NewString(FileDialogTexts::kParentLink), ActionOf(this, "GoToParent"));
    for (String* folder : *folders)
    {
        if (hidden(folder))
            continue;
        // A click delegate carries no arguments, so each row gets its own object that remembers
        // the dialog and the folder.
        auto* click = static_cast<FileDialogFolderClick*>(ambrel::NewObject(ManagedClassOf<FileDialogFolderClick>()));
        click->dialog = this;
        click->folder = folder;
        addItem(FileDialogItem::kFolder, ambrel::PathGetFileName(folder), ActionOf(click, "Invoke"));
    }
    for (String* file : *files)
    {
        if (hidden(file))
            continue;
        auto* click = static_cast<FileDialogFileClick*>(ambrel::NewObject(ManagedClassOf<FileDialogFileClick>()));
        click->dialog = this;
        click->path = file;
        click->name = ambrel::PathGetFileName(file);
        addItem(FileDialogItem::kFile, click->name, ActionOf(click, "Invoke"));
    }
}

void FileDialog::OpenFolder(String* folder)
{
    ambrel::RequireAlive(fileNameField).set_text(ambrel::NewString(""));
    currentFolder = folder;
    Refresh();
}

// Only records the choice; the dialog stays open until Confirm. When saving, Confirm builds the
// path from the name field instead, so a click on a file there just offers its name.
void FileDialog::ChooseFile(String* path, String* name)
{
    chosenPath = path;
    ambrel::RequireAlive(fileNameField).set_text(name);
}

void FileDialog::GoToParent()
{
    // Stops at the root only. From a folder below it the player can climb step by step until the
    // two are equal.
    if (!View(rootFolder).empty() && View(currentFolder) == View(rootFolder))
        return;
    String* parent = ambrel::DirectoryGetParentFullName(currentFolder);
    if (parent == nullptr)
        return;
    ambrel::RequireAlive(fileNameField).set_text(ambrel::NewString(""));
    currentFolder = parent;
    Refresh();
}

void FileDialog::OnFileNameEdited()
{
    if (!InSaveMode())
        return;
    // Shows the player the full name before saving. When opening, the field only displays the
    // choice and is left alone.
    fileNameField->set_text(WithSuffix(fileNameField->get_text()));
}

// A refused name or folder returns before the dialog is hidden, so the player can correct it. When
// opening, there is nothing to check and chosenPath goes to the callback as it is.
void FileDialog::Confirm()
{
    const bool saving = InSaveMode();
    if (saving)
    {
        String* name = fileNameField->get_text();
        // A typed path could leave the listed folder or name another file.
        if (!IsPlainFileName(name))
        {
            Debug::LogWarning(ambrel::Concat("Not a file name, nothing saved: \"", name, "\""));
            return;
        }
        if (!Keeps(currentFolder))
        {
            Debug::LogWarning(ambrel::Concat("Not in the levels folder, nothing saved: \"", currentFolder, "\""));
            return;
        }
        get_gameObject()->SetActive(false);
        chosenPath = ambrel::Concat(currentFolder, u'/', WithSuffix(name));
    }
    else
        get_gameObject()->SetActive(false);
    // The dialog is already hidden here, so a callback that shows it again is not undone
    // afterwards.
    if (callback == nullptr)
        return;
    void* args[] = {chosenPath};
    Object* exception = nullptr;
    ambrel::InvokeDelegate(callback, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

void FileDialog::OnEnable()
{
    Debug::Log(ambrel::NewString("File dialog shown"));
    // Keeps keys typed into the name field from acting as editor shortcuts. OnDisable turns them
    // on again, whether Confirm or Cancel hid the dialog.
    EditorShortcuts::enabled = false;
}

void FileDialog::OnDisable()
{
    Debug::Log(ambrel::NewString("File dialog hidden"));
    EditorShortcuts::enabled = true;
}

void FileDialog::Update()
{
    // One press of Escape should close one thing. The frame is noted once it is handled, so other
    // code that makes the same test in that frame leaves the key alone.
    if (Input::GetKeyDown(EscapeKey::kEscape) && EscapeKey::handledFrame != Time::get_frameCount())
    {
        EscapeKey::handledFrame = Time::get_frameCount();
        Cancel();
    }
}

// The callback is not called, so whoever opened the dialog keeps its state.
void FileDialog::Cancel()
{
    get_gameObject()->SetActive(false);
}

// ---- FileDialogTester --------------------------------------------------------------------

void FileDialogTester::Open()
{
    ambrel::RequireAlive(dialog).Show(ambrel::NewString(FileDialogTexts::kOpenTitle),
                                      ambrel::NewString(FileDialogTexts::kButtonText), false,
                                      PathCallback(this, "Chosen"));
}

void FileDialogTester::Chosen(String* path)
{
    Debug::Log(ambrel::Concat("File chosen: ", path));
}

// ---- EditorToolbar -----------------------------------------------------------------------

namespace
{
constexpr Color kIndicatorEditing{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Color kIndicatorPlaying{1.0f, 1.0f, 1.0f, 1.0f};
constexpr int32_t kBackgroundSize = 128;

void OnClick(Ref<UI::Button> button, Object* target, const char* method)
{
    ambrel::RequireAlive(button).get_onClick()->AddListener(ActionOf(target, method));
}

void ShowDialog(Ref<FileDialog> dialog, const char* title, bool saveMode, FilePathCallback* chosen)
{
    ambrel::RequireAlive(dialog).Show(ambrel::NewString(title), ambrel::NewString(FileDialogTexts::kButtonText),
                                      saveMode, chosen);
}

void SetIndicator(Ref<GameObject> indicator, bool playing)
{
    ambrel::RequireAlive(indicator->GetComponent<UI::Image>())
        .set_color(playing ? kIndicatorPlaying : kIndicatorEditing);
    // Drops are forwarded only while the level plays.
    ambrel::RequireAlive(indicator->GetComponent<DropForwarder>()).set_enabled(playing);
}
} // namespace

void EditorToolbar::Start()
{
    OnClick(newButton, this, "New");
    OnClick(saveButton, this, "Save");
    OnClick(openButton, this, "Open");
    OnClick(saveAsButton, this, "SaveAs");
    OnClick(undoButton, this, "Undo");
    OnClick(redoButton, this, "Redo");
    OnClick(playButton, this, "Play");
    OnClick(stopButton, this, "Stop");
    OnClick(backgroundButton, this, "LoadBackground");
    SetIndicator(playIndicator, false);
}

void EditorToolbar::Update()
{
    // Play hides the play button and Stop shows it again, so its visibility stands for the editing
    // mode; TogglePlay reads it the same way.
    const bool editing = ambrel::RequireAlive(playButton).get_gameObject()->get_activeInHierarchy();
    ambrel::RequireAlive(undoButton).set_interactable(EditorHistory::CanUndo() && editing);
    ambrel::RequireAlive(redoButton).set_interactable(EditorHistory::CanRedo() && editing);
}

void EditorToolbar::New()
{
    // With no path, the next Save asks for a name instead of overwriting the previous level's
    // file.
    currentPath = ambrel::NewString("");
    ambrel::RequireAlive(level).Reset();
}

void EditorToolbar::Save()
{
    if (View(currentPath).empty())
        SaveAs();
    else
        WriteFile(currentPath);
}

void EditorToolbar::SaveAs()
{
    // The level's own name is offered: Enter saves it.
    String* name = level ? level->levelName : nullptr;
    // The level's name may be null, empty or contain a slash; the default name is offered then.
    ambrel::RequireAlive(levelDialog).defaultName =
        FileDialog::IsPlainFileName(name) ? name : ambrel::NewString(FileDialogTexts::kDefaultLevelName);
    ShowDialog(levelDialog, FileDialogTexts::kSaveTitle, true, PathCallback(this, "SaveChosen"));
}

void EditorToolbar::SaveChosen(String* path)
{
    // The level takes the file's name; a failed write leaves it as it was,
    // and the path is the level's only once the file holds it.
    EditorLevel& edited = ambrel::RequireAlive(level);
    String* oldName = edited.levelName;
    // Runs before the write, so that ToText already sees the new name.
    RenameAfter(path);
    try
    {
        WriteFile(path);
    }
    catch (...)
    {
        edited.levelName = oldName;
        // Thrown on after the name is restored, so the failure still reaches the caller and
        // currentPath keeps its old value.
        throw;
    }
    currentPath = path;
}

void EditorToolbar::RenameAfter(String* path)
{
    String* name = ambrel::PathGetFileName(path);
    std::u16string_view text = View(name);
    const std::u16string_view suffix = View(ambrel::RequireAlive(levelDialog).Suffix());
    // With the suffix ".x", "/d/cave.x" gives "cave". A file called just ".x" keeps its whole
    // name, because stripping it would leave the level without one.
    if (text.size() > suffix.size() && text.ends_with(suffix))
        text.remove_suffix(suffix.size());
    ambrel::RequireAlive(level).levelName = ambrel::NewStringUTF16(text.data(), text.size());
}

void EditorToolbar::WriteFile(String* path)
{
    Debug::Log(ambrel::Concat("Saving level to ", path));
    // The text is complete before the file is opened, so a failure in ToText leaves an existing
    // file as it was.
    ambrel::FileWriteAllText(path, ambrel::RequireAlive(level).ToText());
}

void EditorToolbar::Open()
{
    ShowDialog(levelDialog, FileDialogTexts::kOpenTitle, false, PathCallback(this, "OpenChosen"));
}

void EditorToolbar::OpenChosen(String* path)
{
    String* text = ambrel::FileReadAllText(path);
    // A text that is no level leaves the level as it was (the load logs why),
    // and the path stays the one of the level shown.
    if (ambrel::RequireAlive(level).LoadFromText(text))
        currentPath = path;
}

void EditorToolbar::Undo()
{
    EditorHistory::Undo();
}

void EditorToolbar::Redo()
{
    EditorHistory::Redo();
}

void EditorToolbar::Play()
{
    EditorShortcuts::playing = true;
    SetIndicator(playIndicator, true);
    ambrel::RequireAlive(level).Play();
    ambrel::RequireAlive(playButton).get_gameObject()->SetActive(false);
    ambrel::RequireAlive(stopButton).get_gameObject()->SetActive(true);
    // Update also keeps undo and redo off while the play button is hidden.
    for (Ref<UI::Button> button : {newButton, saveButton, openButton, saveAsButton, undoButton, redoButton})
        ambrel::RequireAlive(button).set_interactable(false);
}

void EditorToolbar::Stop()
{
    EditorShortcuts::playing = false;
    ambrel::RequireAlive(playButton).get_gameObject()->SetActive(true);
    ambrel::RequireAlive(stopButton).get_gameObject()->SetActive(false);
    SetIndicator(playIndicator, false);
    // Undo and redo are switched on here whatever the history holds; the next Update sets them by
    // CanUndo and CanRedo.
    for (Ref<UI::Button> button : {newButton, saveButton, openButton, saveAsButton, undoButton, redoButton})
        ambrel::RequireAlive(button).set_interactable(true);
    ambrel::RequireAlive(level).Stop();
}

void EditorToolbar::TogglePlay()
{
    if (ambrel::RequireAlive(playButton).get_gameObject()->get_activeInHierarchy())
        Play();
    else
        Stop();
}

void EditorToolbar::LoadBackground()
{
    // Images have a dialog of their own, so its folder and extension stay apart from those for
    // levels.
    ShowDialog(imageDialog, FileDialogTexts::kOpenTitle, false, PathCallback(this, "BackgroundChosen"));
}

void EditorToolbar::BackgroundChosen(String* path)
{
    // Read first, so a file that cannot be read leaves the background unchanged.
    ambrel::ArrayOf<uint8_t>* bytes = ambrel::FileReadAllBytes(path);
    auto* texture = VeltoEngine::New<Texture2D>(kBackgroundSize, kBackgroundSize);
    // An image that does not decode still shows, as the texture was left.
    texture->LoadImage(bytes);
    ambrel::RequireAlive(ambrel::RequireAlive(background).get_material()).set_mainTexture(texture);
}

void EditorToolbar::ResetSpawner()
{
    // The spawner is looked up on each call, so no reference to it is kept between calls.
    ambrel::RequireAlive(FindObjectOfType<DropSpawner>()).Rearm();
}
} // namespace Game
