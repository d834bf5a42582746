// The classes of the editor's inspector panels and its palette: one block,
// listed by RegisterGameClasses.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/CloudService.h" // the managed name of Dictionary`2
#include "managed/game/common/GameAssembly.h"
#include "managed/game/editor/EditorInspector.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/level/EditorUndo.h"

// Gives the runtime its picture of the editor's panels, buttons and palette classes: each
// DefineClass chain ties a managed name to a C++ type, then adds its parent, interfaces, fields
// and methods. The strings are what managed lookups see and the member pointers are what they
// reach, so renaming one does not rename the other. The first chains go through a small helper
// that names their common parent; the later ones spell out their own parent and interfaces where
// they have them. The block only describes classes and creates no object of them.
AMBREL_CLASSES(GameEditorInspector)
{
    using namespace ambrel;
    using namespace Game;
    // Takes any class's builder and hands back what Parent returns, so the Field and Method calls
    // can go on chaining from the result.
    auto behaviour = [](auto builder) { return builder.Parent("VeltoEngine", "MonoBehaviour"); };
    // Each of the eight input fields has a Commit method of the same stem, such as throwForceField
    // and CommitThrowForce; a new input needs both entries. selectionListener is marked private
    // and not serialized, so it is run-time state that has to be set up again for each new
    // inspector, unlike the panel references above it.
    behaviour(DefineClass<LevelInspector>(kGameAssembly, kGameNamespace, "LevelInspector"))
        .Field("nameField", &LevelInspector::nameField)
        .Field("throwsField", &LevelInspector::throwsField)
        .Field("gravityField", &LevelInspector::gravityField)
        .Field("firstBouncinessField", &LevelInspector::firstBouncinessField)
        .Field("firstFrictionField", &LevelInspector::firstFrictionField)
        .Field("throwForceField", &LevelInspector::throwForceField)
        .Field("secondFrictionField", &LevelInspector::secondFrictionField)
        .Field("secondBouncinessField", &LevelInspector::secondBouncinessField)
        .Field("transformPanel", &LevelInspector::transformPanel)
        .Field("piecePanel", &LevelInspector::piecePanel)
        .Field("countPanel", &LevelInspector::countPanel)
        .Field("extraPanel1", &LevelInspector::extraPanel1)
        .Field("extraPanel2", &LevelInspector::extraPanel2)
        .Field("markerPanel", &LevelInspector::markerPanel)
        .Field("specialKindPanel", &LevelInspector::specialKindPanel)
        .Field("tintPanel", &LevelInspector::tintPanel)
        .Field("selectionListener", &LevelInspector::selectionListener, kFieldPrivate | kFieldNotSerialized)
        .Method<&LevelInspector::ShowPanelsFor>("ShowPanelsFor")
        .Method<&LevelInspector::CommitName>("CommitName")
        .Method<&LevelInspector::CommitThrows>("CommitThrows")
        .Method<&LevelInspector::CommitGravity>("CommitGravity")
        .Method<&LevelInspector::CommitFirstBounciness>("CommitFirstBounciness")
        .Method<&LevelInspector::CommitFirstFriction>("CommitFirstFriction")
        .Method<&LevelInspector::CommitThrowForce>("CommitThrowForce")
        .Method<&LevelInspector::CommitSecondFriction>("CommitSecondFriction")
        .Method<&LevelInspector::CommitSecondBounciness>("CommitSecondBounciness");
    // xField and yField share CommitPosition, while rotation and scale have a commit each.
    // gizmoToggle is registered as a field with no method of its own.
    behaviour(DefineClass<TransformPanel>(kGameAssembly, kGameNamespace, "TransformPanel"))
        .Field("xField", &TransformPanel::xField)
        .Field("yField", &TransformPanel::yField)
        .Field("rotationField", &TransformPanel::rotationField)
        .Field("scaleField", &TransformPanel::scaleField)
        .Field("gizmoToggle", &TransformPanel::gizmoToggle)
        .Method<&TransformPanel::CommitPosition>("CommitPosition")
        .Method<&TransformPanel::CommitRotation>("CommitRotation")
        .Method<&TransformPanel::CommitScale>("CommitScale");
    // The member names repeat those of TransformPanel without a clash, because names are
    // registered per class.
    behaviour(DefineClass<LiveScaleField>(kGameAssembly, kGameNamespace, "LiveScaleField"))
        .Field("scaleField", &LiveScaleField::scaleField)
        .Method<&LiveScaleField::CommitScale>("CommitScale");
    // Each colour channel is committed by its own method, so the three inputs can be wired
    // separately.
    behaviour(DefineClass<TintPanel>(kGameAssembly, kGameNamespace, "TintPanel"))
        .Field("redField", &TintPanel::redField)
        .Field("greenField", &TintPanel::greenField)
        .Field("blueField", &TintPanel::blueField)
        .Method<&TintPanel::CommitRed>("CommitRed")
        .Method<&TintPanel::CommitGreen>("CommitGreen")
        .Method<&TintPanel::CommitBlue>("CommitBlue");
    // The colour members belong to this class and are not inherited: its registered parent is
    // MonoBehaviour, not TintPanel. A member added to TintPanel's chain therefore does not appear
    // here.
    behaviour(DefineClass<ShadedPanel>(kGameAssembly, kGameNamespace, "ShadedPanel"))
        .Field("angleField", &ShadedPanel::angleField)
        .Field("secondNumberField", &ShadedPanel::secondNumberField)
        .Field("redField", &ShadedPanel::redField)
        .Field("greenField", &ShadedPanel::greenField)
        .Field("blueField", &ShadedPanel::blueField)
        .Method<&ShadedPanel::CommitAngle>("CommitAngle")
        .Method<&ShadedPanel::CommitSecondNumber>("CommitSecondNumber")
        .Method<&ShadedPanel::CommitRed>("CommitRed")
        .Method<&ShadedPanel::CommitGreen>("CommitGreen")
        .Method<&ShadedPanel::CommitBlue>("CommitBlue");
    behaviour(DefineClass<CountPanel>(kGameAssembly, kGameNamespace, "CountPanel"))
        .Field("countField", &CountPanel::countField)
        .Method<&CountPanel::CommitCount>("CommitCount");
    // Five buttons but six methods: ToggleLineMode has no button field in this chain, so it can be
    // reached by its name but not through a registered reference.
    behaviour(DefineClass<PiecePanel>(kGameAssembly, kGameNamespace, "PiecePanel"))
        .Field("stateLabel", &PiecePanel::stateLabel)
        .Field("addPointButton", &PiecePanel::addPointButton)
        .Field("removePointButton", &PiecePanel::removePointButton)
        .Field("clearButton", &PiecePanel::clearButton)
        .Field("mirrorYButton", &PiecePanel::mirrorYButton)
        .Field("mirrorXButton", &PiecePanel::mirrorXButton)
        .Method<&PiecePanel::AddPoint>("AddPoint")
        .Method<&PiecePanel::RemovePoint>("RemovePoint")
        .Method<&PiecePanel::Clear>("Clear")
        .Method<&PiecePanel::MirrorY>("MirrorY")
        .Method<&PiecePanel::MirrorX>("MirrorX")
        .Method<&PiecePanel::ToggleLineMode>("ToggleLineMode");
    // modeCount is a field of the object and is not derived from the LevelMode enum, so adding an
    // enum value does not change it by itself.
    behaviour(DefineClass<ModePanel>(kGameAssembly, kGameNamespace, "ModePanel"))
        .Field("label", &ModePanel::label)
        .Field("level", &ModePanel::level)
        .Field("modeCount", &ModePanel::modeCount)
        .Method<&ModePanel::Next>("Next");
    // The button is an ordinary registered reference, whereas the listener is kept out of
    // serialization, as in LevelInspector.
    behaviour(DefineClass<DeleteButton>(kGameAssembly, kGameNamespace, "DeleteButton"))
        .Field("button", &DeleteButton::button)
        .Field("selectionListener", &DeleteButton::selectionListener, kFieldPrivate | kFieldNotSerialized)
        .Method<&DeleteButton::ShowFor>("ShowFor")
        .Method<&DeleteButton::OnClick>("OnClick");
    // Same shape as DeleteButton but with no shared base registered, so a change to one chain has
    // to be repeated in the other if both are to stay alike.
    behaviour(DefineClass<DuplicateButton>(kGameAssembly, kGameNamespace, "DuplicateButton"))
        .Field("button", &DuplicateButton::button)
        .Field("selectionListener", &DuplicateButton::selectionListener, kFieldPrivate | kFieldNotSerialized)
        .Method<&DuplicateButton::ShowFor>("ShowFor")
        .Method<&DuplicateButton::OnClick>("OnClick");

    // The runtime's type rules let only virtual methods implement an interface, so each event
    // handler carries the virtual flag as well as the public one.
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    // The same bits as kHandler under a second name, used for the enumerator and dispose methods,
    // which are not UI events.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const char* ui = "VeltoEngine.UI";
    // No parent is named, so unlike the view below this is not registered as a MonoBehaviour; it
    // is a plain record of a label, a prefab and an icon.
    DefineClass<PaletteEntry>(kGameAssembly, kGameNamespace, "PaletteEntry")
        .Field("label", &PaletteEntry::label)
        .Field("prefab", &PaletteEntry::prefab)
        .Field("icon", &PaletteEntry::icon);
    // Here the managed names differ from the C++ ones: OnBeginDrag is registered as
    // HandleBeginDrag. Each interface listed needs its handler in the same chain, three of each
    // here.
    DefineClass<PaletteEntryView>(kGameAssembly, kGameNamespace, "PaletteEntryView")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Implements(ui, "IPointerUpTarget")
        .Field("label", &PaletteEntryView::label)
        .Field("image", &PaletteEntryView::image)
        .Field("prefab", &PaletteEntryView::prefab)
        .Method<&PaletteEntryView::Set>("Set")
        // The UI event system's handler kinds call these names.
        .Method<&PaletteEntryView::OnBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&PaletteEntryView::OnEndDrag>("HandleEndDrag", kHandler)
        .Method<&PaletteEntryView::OnPointerUp>("HandlePointerUp", kHandler);
    // looked is private and not serialized, so its value is not stored with the kind, label and
    // icon.
    DefineClass<PaletteKindEntry>(kGameAssembly, kGameNamespace, "PaletteKindEntry")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("kind", &PaletteKindEntry::kind)
        .Field("label", &PaletteKindEntry::label)
        .Field("icon", &PaletteKindEntry::icon)
        .Field("looked", &PaletteKindEntry::looked, kFieldPrivate | kFieldNotSerialized);
    // Also listens for the drag itself, which PaletteEntryView does not. OnClick keeps its own
    // name and the default flags because it implements none of the three interfaces.
    DefineClass<PaletteItem>(kGameAssembly, kGameNamespace, "PaletteItem")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Field("view", &PaletteItem::view)
        .Method<&PaletteItem::OnClick>("OnClick")
        .Method<&PaletteItem::OnBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&PaletteItem::OnDrag>("HandleDrag", kHandler)
        .Method<&PaletteItem::OnEndDrag>("HandleEndDrag", kHandler);
    // instance is a static field, one slot for the whole class, so it needs StaticField and the
    // explicit static flag instead of a per-object offset.
    DefineClass<DragPreview>(kGameAssembly, kGameNamespace, "DragPreview")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("image", &DragPreview::image)
        .StaticField("instance", &DragPreview::instance, kFieldPublic | kFieldStatic)
        .Method<&DragPreview::SetPosition>("SetPosition")
        .Method<&DragPreview::SetImage>("SetImage");
    // armed is shared by all BackgroundClick objects: setting it through one changes what the
    // others read.
    DefineClass<BackgroundClick>(kGameAssembly, kGameNamespace, "BackgroundClick")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IPointerClickTarget")
        .StaticField("armed", &BackgroundClick::armed, kFieldPublic | kFieldStatic)
        .Method<&BackgroundClick::OnPointerClick>("HandlePointerClick", kHandler);
    // The suffix `2 is part of the runtime's name for a generic type with two parameters, so it
    // must stay in the string.
    const TypeRef dictionary{"System.Collections.Generic", "Dictionary`2"};
    // The key type comes first, then the value type. Being a named local, the list keeps its
    // backing array alive until the block ends, which covers both uses below.
    const std::initializer_list<TypeRef> stringToObject{TypeRef{"System", "String"}, TypeRef{"System", "Object"}};
    // An enumerator rather than a component: state and current hold its progress between MoveNext
    // calls. The two dictionaries need FieldOfGenericType with an explicit offset, because their
    // element types are given by the list above. get_Current is the getter name the runtime
    // expects for the Current property, so it must not be restyled.
    DefineClass<PieceSnapshotRoutine>(kGameAssembly, kGameNamespace, "PieceSnapshotRoutine")
        .Implements("System.Collections", "IEnumerator")
        .Implements("System", "IDisposable")
        .Flags(kTypeSealed)
        .Field("objectName", &PieceSnapshotRoutine::objectName, kFieldPrivate)
        .FieldOfGenericType("newData", dictionary, stringToObject, detail::MemberOffset(&PieceSnapshotRoutine::newData),
                            kFieldPrivate)
        .Field("action", &PieceSnapshotRoutine::action, kFieldPrivate)
        .FieldOfGenericType("oldData", dictionary, stringToObject, detail::MemberOffset(&PieceSnapshotRoutine::oldData),
                            kFieldPrivate)
        .Field("state", &PieceSnapshotRoutine::state, kFieldPrivate)
        .Field("current", &PieceSnapshotRoutine::current, kFieldPrivate)
        .Method<&PieceSnapshotRoutine::MoveNext>("MoveNext", kVirtual)
        .Method<&PieceSnapshotRoutine::get_Current>("get_Current", kVirtual)
        .Method<&PieceSnapshotRoutine::Reset>("Reset", kVirtual)
        .Method<&PieceSnapshotRoutine::Dispose>("Dispose", kVirtual);
    // Has no fields to register. Only HandleDrop answers an interface and so takes kHandler;
    // ResetSpawner is an ordinary method called by name.
    DefineClass<DropForwarder>(kGameAssembly, kGameNamespace, "DropForwarder")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IDropTarget")
        .Method<&DropForwarder::OnDrop>("HandleDrop", kHandler)
        .Method<&DropForwarder::ResetSpawner>("ResetSpawner");
}
