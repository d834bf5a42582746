// The classes of play-mode level loading and of the piece editing handles:
// one block, listed by RegisterGameClasses.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/CloudService.h" // the managed name of Dictionary`2
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceHandles.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/play/LevelController.h"

// Describes the classes to the runtime under their managed names, which must stay the same as
// those AMBREL_MANAGED_NAME gives in the headers. Each entry ties a name to the C++ member itself,
// so renaming a member breaks the build here, but changing a string does not.
AMBREL_CLASSES(GamePlayLoader)
{
    using namespace ambrel;
    using namespace Game;
    // For the drag and click handlers, which implement interface methods and so have to be
    // virtual.
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    // For dragStartData: reachable from outside, but not saved with the object, since it only
    // holds the piece's state from the start of an edit.
    constexpr uint16_t kHidden = kFieldPublic | kFieldNotSerialized;
    const char* ns = kGameNamespace;
    const char* assembly = kGameAssembly;
    const char* ui = "VeltoEngine.UI";
    // Together these spell Dictionary<string, object>; the `2 is the count of type arguments, so
    // two must be given wherever map is used.
    const TypeRef map{"System.Collections.Generic", "Dictionary`2"};
    const TypeRef key{"System", "String"};
    const TypeRef value{"System", "Object"};

    DefineClass<LevelPrefab>(assembly, ns, "LevelPrefab")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("kind", &LevelPrefab::kind);
    // No parent is named: the struct derives straight from Object and only offers a static method.
    DefineClass<LevelObjectFactory>(assembly, ns, "LevelObjectFactory")
        .Method<&LevelObjectFactory::CreateFromEntry>("CreateFromEntry");
    // Both fields must be set on the prefab, as CheckParts refuses to load a level without them.
    DefineClass<PlayLevelLoader>(assembly, ns, "PlayLevelLoader")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("levelController", &PlayLevelLoader::levelController)
        .Field("characterPrefab", &PlayLevelLoader::characterPrefab)
        .Method<&PlayLevelLoader::LoadLevelText>("LoadLevelText");

    // Each interface listed has its handler among the methods below; adding one without the other
    // leaves the pair incomplete. The static fields are shared by all points, which is why one
    // armed deletion serves whichever point is clicked next.
    DefineClass<EditablePoint>(assembly, ns, "EditablePoint")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Implements(ui, "IPointerClickTarget")
        .Field("handlesShown", &EditablePoint::handlesShown)
        .Field("inMarkerObject", &EditablePoint::inMarkerObject)
        .Field("outMarkerObject", &EditablePoint::outMarkerObject)
        .Field("cubeMarker", &EditablePoint::cubeMarker)
        .FieldOfGenericType("dragStartData", map, {key, value}, detail::MemberOffset(&EditablePoint::dragStartData),
                            kHidden)
        .Field("inSphere", &EditablePoint::inSphere)
        .Field("outSphere", &EditablePoint::outSphere)
        .StaticField("deleteArmed", &EditablePoint::deleteArmed, kFieldPublic | kFieldStatic)
        .StaticField("markerMaterial", &EditablePoint::markerMaterial, kFieldPrivate | kFieldStatic)
        .StaticField("markerMesh", &EditablePoint::markerMesh, kFieldPrivate | kFieldStatic)
        .Method<&EditablePoint::OnEditorSelected>("OnEditorSelected")
        .Method<&EditablePoint::OnEditorDeselected>("OnEditorDeselected")
        .Method<&EditablePoint::OnPieceModeChanged>("OnPieceModeChanged")
        .Method<&EditablePoint::HandleBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&EditablePoint::HandleDrag>("HandleDrag", kHandler)
        .Method<&EditablePoint::HandleEndDrag>("HandleEndDrag", kHandler)
        .Method<&EditablePoint::HandlePointerClick>("HandlePointerClick", kHandler)
        .Method<&EditablePoint::CreateMarkers>("CreateMarkers")
        .Method<&EditablePoint::SnapshotRoutine>("SnapshotRoutine");
    // The same drag interfaces as a point but no click target, so an armed deletion is not used up
    // by a click on a handle sphere.
    DefineClass<HandleMarkerDrag>(assembly, ns, "HandleMarkerDrag")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .FieldOfGenericType("dragStartData", map, {key, value}, detail::MemberOffset(&HandleMarkerDrag::dragStartData),
                            kHidden)
        .Method<&HandleMarkerDrag::HandleBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&HandleMarkerDrag::HandleDrag>("HandleDrag", kHandler)
        .Method<&HandleMarkerDrag::HandleEndDrag>("HandleEndDrag", kHandler)
        .Method<&HandleMarkerDrag::SnapshotRoutine>("SnapshotRoutine");
}
