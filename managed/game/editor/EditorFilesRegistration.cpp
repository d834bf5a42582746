// The classes of the editor's keyboard shortcuts, toolbar and file dialog:
// one block, listed by RegisterGameClasses.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Meshes.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/editor/EditorFiles.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorShortcuts.h"

// Ties the C++ structs to the managed classes of the same names: a DefineClass chain gives the
// runtime a class's base, its fields by name and member pointer, and its methods by name. The
// strings are what a lookup by name sees, so renaming a C++ member leaves them unchanged and
// changing a string breaks whoever asks for the old name. A member added to a struct is not
// registered until it gets a line in its chain.
AMBREL_CLASSES(GameEditorFiles)
{
    using namespace ambrel;
    using namespace Game;
    const char* ns = kGameNamespace;
    const char* assembly = kGameAssembly;
    // Shared by the two list fields below, KeyCommand's targets and EditorShortcuts' commands,
    // which differ only in their element type.
    const TypeRef list{"System.Collections.Generic", "List`1"};

    // Has no Parent line because a command is a plain object and not a component; it is the
    // element type of EditorShortcuts' commands list, hence the serializable flag. The targets
    // field names its element type and offset by hand, so both must be kept in step with the
    // struct.
    DefineClass<KeyCommand>(assembly, ns, "KeyCommand")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("name", &KeyCommand::name)
        .Field("keyCode", &KeyCommand::keyCode)
        .Field("needsModifier", &KeyCommand::needsModifier)
        .Field("needsShift", &KeyCommand::needsShift)
        .Field("allowedWhilePlaying", &KeyCommand::allowedWhilePlaying)
        .Field("methodName", &KeyCommand::methodName)
        .FieldOfGenericType("targets", list, {TypeRef{"VeltoEngine", "GameObject"}},
                            detail::MemberOffset(&KeyCommand::targets))
        .Method<&KeyCommand::Check>("Check")
        .Method<&KeyCommand::Execute>("Execute");
    // The two static fields belong to the class and not to one component, so their flags carry
    // kFieldStatic beside kFieldPublic. The commands list names its element class by string, which
    // must stay equal to the name KeyCommand is defined under above.
    DefineClass<EditorShortcuts>(assembly, ns, "EditorShortcuts")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("controlKey1", &EditorShortcuts::controlKey1)
        .Field("controlKey2", &EditorShortcuts::controlKey2)
        .Field("commandKey1", &EditorShortcuts::commandKey1)
        .Field("commandKey2", &EditorShortcuts::commandKey2)
        .FieldOfGenericType("commands", list, {TypeRef{ns, "KeyCommand"}},
                            detail::MemberOffset(&EditorShortcuts::commands))
        .StaticField("enabled", &EditorShortcuts::enabled, kFieldPublic | kFieldStatic)
        .StaticField("playing", &EditorShortcuts::playing, kFieldPublic | kFieldStatic)
        .Method<&EditorShortcuts::Ctor>(".ctor");

    // A delegate type: it derives from MulticastDelegate and is sealed. The struct declares no
    // Invoke of its own, so no signature can be taken from a member pointer; it is spelled out
    // here as one String in and nothing back, with a shared invoker behind it.
    DefineClass<FilePathCallback>(assembly, ns, "FilePathCallback")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRef{"System", "Void"}, {TypeRef{"System", "String"}}, InvokeDelegateInvoker);
    // The two listener methods go by the names of an event's accessors, add_OnClick and
    // remove_OnClick, not by their C++ names. clickCallback is private and not serialized:
    // listeners are attached while running and are no part of a saved prefab.
    DefineClass<FileDialogItem>(assembly, ns, "FileDialogItem")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("icon", &FileDialogItem::icon)
        .Field("label", &FileDialogItem::label)
        .Field("folderIcon", &FileDialogItem::folderIcon)
        .Field("fileIcon", &FileDialogItem::fileIcon)
        .Field("kind", &FileDialogItem::kind)
        .Field("clickCallback", &FileDialogItem::clickCallback, kFieldPrivate | kFieldNotSerialized)
        .Method<&FileDialogItem::Setup>("Setup")
        .Method<&FileDialogItem::AddClickListener>("add_OnClick")
        .Method<&FileDialogItem::RemoveClickListener>("remove_OnClick")
        .Method<&FileDialogItem::Click>("Click");
    // callback and rootFolder are the two fields kept out of serialization, as they are state of a
    // running dialog; the rest, such as extension, inLevelsFolder and defaultName, can be set in a
    // scene. The native helpers Suffix, WithSuffix, InSaveMode, Keeps, DataFolder and FolderShown
    // have no entry in the chain.
    DefineClass<FileDialog>(assembly, ns, "FileDialog")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("extension", &FileDialog::extension)
        .Field("titleLabel", &FileDialog::titleLabel)
        .Field("buttonLabel", &FileDialog::buttonLabel)
        .Field("fileNameField", &FileDialog::fileNameField)
        .Field("itemPrefab", &FileDialog::itemPrefab)
        .Field("currentFolder", &FileDialog::currentFolder)
        .Field("startFolder", &FileDialog::startFolder)
        .Field("chosenPath", &FileDialog::chosenPath)
        .Field("inLevelsFolder", &FileDialog::inLevelsFolder)
        .Field("callback", &FileDialog::callback, kFieldPrivate | kFieldNotSerialized)
        .Field("rootFolder", &FileDialog::rootFolder, kFieldPrivate | kFieldNotSerialized)
        .Field("inImagesFolder", &FileDialog::inImagesFolder)
        .Field("folderLabel", &FileDialog::folderLabel)
        .Field("defaultName", &FileDialog::defaultName)
        .Method<&FileDialog::Ctor>(".ctor")
        .Method<&FileDialog::Show>("Show")
        .Method<&FileDialog::Refresh>("Refresh")
        .Method<&FileDialog::OnFileNameEdited>("OnFileNameEdited")
        .Method<&FileDialog::Confirm>("Confirm")
        .Method<&FileDialog::Cancel>("Cancel")
        .Method<&FileDialog::GoToParent>("GoToParent")
        .Method<&FileDialog::OpenFolder>("OpenFolder")
        .Method<&FileDialog::ChooseFile>("ChooseFile")
        .Method<&FileDialog::IsPlainFileName>("IsPlainFileName")
        .Method<&FileDialog::LevelsFolder>("LevelsFolder");
    // Stands in for a closure: the object carries the dialog and the folder, so its Invoke needs
    // no arguments and can serve as the target method of a click delegate.
    DefineClass<FileDialogFolderClick>(assembly, ns, "FileDialogFolderClick")
        .Field("dialog", &FileDialogFolderClick::dialog)
        .Field("folder", &FileDialogFolderClick::folder)
        .Method<&FileDialogFolderClick::Invoke>("Invoke");
    // The same pattern for a file, with the name beside the path because ChooseFile takes both.
    DefineClass<FileDialogFileClick>(assembly, ns, "FileDialogFileClick")
        .Field("dialog", &FileDialogFileClick::dialog)
        .Field("path", &FileDialogFileClick::path)
        .Field("name", &FileDialogFileClick::name)
        .Method<&FileDialogFileClick::Invoke>("Invoke");
    // Chosen takes one String and returns nothing, which is the signature of FilePathCallback's
    // Invoke; a change to either has to be made in both.
    DefineClass<FileDialogTester>(assembly, ns, "FileDialogTester")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("dialog", &FileDialogTester::dialog)
        .Method<&FileDialogTester::Open>("Open")
        .Method<&FileDialogTester::Chosen>("Chosen");
    // SaveChosen, OpenChosen and BackgroundChosen take one String, as FilePathCallback requires of
    // a method that receives a dialog's path. The commands without parameters, such as New, Save
    // and TogglePlay, can be called by name alone.
    DefineClass<EditorToolbar>(assembly, ns, "EditorToolbar")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("newButton", &EditorToolbar::newButton)
        .Field("saveButton", &EditorToolbar::saveButton)
        .Field("openButton", &EditorToolbar::openButton)
        .Field("saveAsButton", &EditorToolbar::saveAsButton)
        .Field("undoButton", &EditorToolbar::undoButton)
        .Field("redoButton", &EditorToolbar::redoButton)
        .Field("playButton", &EditorToolbar::playButton)
        .Field("stopButton", &EditorToolbar::stopButton)
        .Field("backgroundButton", &EditorToolbar::backgroundButton)
        .Field("playIndicator", &EditorToolbar::playIndicator)
        .Field("levelDialog", &EditorToolbar::levelDialog)
        .Field("imageDialog", &EditorToolbar::imageDialog)
        .Field("level", &EditorToolbar::level)
        .Field("background", &EditorToolbar::background)
        .Field("currentPath", &EditorToolbar::currentPath)
        .Method<&EditorToolbar::New>("New")
        .Method<&EditorToolbar::Save>("Save")
        .Method<&EditorToolbar::SaveAs>("SaveAs")
        .Method<&EditorToolbar::SaveChosen>("SaveChosen")
        .Method<&EditorToolbar::WriteFile>("WriteFile")
        .Method<&EditorToolbar::Open>("Open")
        .Method<&EditorToolbar::OpenChosen>("OpenChosen")
        .Method<&EditorToolbar::Undo>("Undo")
        .Method<&EditorToolbar::Redo>("Redo")
        .Method<&EditorToolbar::Play>("Play")
        .Method<&EditorToolbar::Stop>("Stop")
        .Method<&EditorToolbar::TogglePlay>("TogglePlay")
        .Method<&EditorToolbar::LoadBackground>("LoadBackground")
        .Method<&EditorToolbar::BackgroundChosen>("BackgroundChosen")
        .Method<&EditorToolbar::ResetSpawner>("ResetSpawner");
}
