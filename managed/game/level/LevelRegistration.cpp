// The classes of the level pieces and their physics: one block, listed by
// RegisterGameClasses.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/CloudService.h" // the managed name of Dictionary`2
#include "managed/game/common/GameAssembly.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceFittings.h"
#include "managed/game/level/PointHandleSync.h"
#include "managed/game/level/SplineColliders.h"

// Describes the level-piece classes to the managed runtime as a series of builder chains. Each
// chain ties a managed name to a C++ type, names its parent, and lists fields by member pointer or
// offset and methods by address, so layout and signatures come from the C++ declarations while the
// text names are kept by hand. The enum and the interface come first, then the piece, its point
// handles, the colliders and the remaining fittings. Nothing here creates objects or runs level
// logic.
AMBREL_CLASSES(GameLevelPieces)
{
    using namespace ambrel;
    using namespace Game;
    // Used for BuildFill alone; the other listed methods keep the builder's default flags.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    // For the piece's working state: the undo data, the restore and fill counters and the pending
    // data. It stays private and is left out of serialization, so a stored piece does not carry a
    // half-finished restore.
    constexpr uint16_t kHidden = kFieldPrivate | kFieldNotSerialized;
    // One namespace and one assembly serve every definition in this block. The simple names below
    // repeat those given to AMBREL_MANAGED_NAME in the headers, so a rename has to be made in both
    // places.
    const char* ns = kGameNamespace;
    const char* assembly = kGameAssembly;
    using Iterator = ambrel::Iterator;

    // The template argument has to stay the underlying type of PieceMode, which is int32_t,
    // because the lineMode field is stored with that size.
    DefineEnum<int32_t>(assembly, ns, "PieceMode");
    // Implementing IEventTarget mirrors the C++ base of the interface. OnSplineChanged is
    // abstract, so each handler component supplies its own body.
    DefineInterface(assembly, ns, "ISplineChangedHandler")
        .Implements("VeltoEngine.UI", "IEventTarget")
        .Abstract<ISplineChangedHandler::OnSplineChanged>();

    // The two dictionaries are bare pointers in C++, which do not show their type arguments, so
    // FieldOfGenericType spells out String keys and Object values and takes the offset separately.
    // MethodAttribute carries no method name and belongs to the Method just before it, so a
    // ContextMenu line must move together with its method. The three coroutines are listed by name
    // too; the cast on RestoreRoutine fixes the exact signature that is registered.
    DefineClass<LevelPiece>(assembly, ns, "LevelPiece")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("spline", &LevelPiece::spline)
        .Field("lineMode", &LevelPiece::lineMode)
        .Field("editable", &LevelPiece::editable)
        .Field("showHandles", &LevelPiece::showHandles)
        .Field("fillMaterial", &LevelPiece::fillMaterial)
        .Field("fillObject", &LevelPiece::fillObject)
        .Field("hasFill", &LevelPiece::hasFill)
        .FieldOfGenericType("savedData", TypeRef{"System.Collections.Generic", "Dictionary`2"},
                            {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                            detail::MemberOffset(&LevelPiece::savedData), kHidden)
        .Field("restoreCount", &LevelPiece::restoreCount, kHidden)
        .FieldOfGenericType("pendingData", TypeRef{"System.Collections.Generic", "Dictionary`2"},
                            {TypeRef{"System", "String"}, TypeRef{"System", "Object"}},
                            detail::MemberOffset(&LevelPiece::pendingData), kHidden)
        .Field("restoreDone", &LevelPiece::restoreDone, kHidden)
        .Field("fillRequests", &LevelPiece::fillRequests, kHidden)
        .Method<&LevelPiece::Ctor>(".ctor")
        .Method<&LevelPiece::BuildFill>("BuildFill", kVirtual)
        .Method<&LevelPiece::SetMode>("SetMode")
        .Method<&LevelPiece::SetLineMode>("SetLineMode")
        .MethodAttribute("VeltoEngine", "ContextMenu")
        .Method<&LevelPiece::SetBezierMode>("SetBezierMode")
        .MethodAttribute("VeltoEngine", "ContextMenu")
        .Method<&LevelPiece::MirrorY>("MirrorY")
        .MethodAttribute("VeltoEngine", "ContextMenu")
        .Method<&LevelPiece::MirrorX>("MirrorX")
        .MethodAttribute("VeltoEngine", "ContextMenu")
        .Method<&LevelPiece::AddPoint>("AddPoint")
        .Method<&LevelPiece::RemovePoint>("RemovePoint")
        .Method<&LevelPiece::IsSplineReady>("IsSplineReady")
        .Method<&LevelPiece::ClearPoints>("ClearPoints")
        .Method<&LevelPiece::RefreshSpline>("RefreshSpline")
        .Method<&LevelPiece::ToData>("ToData")
        .Method<&LevelPiece::RestoreData>("RestoreData")
        .Method<static_cast<Iterator (LevelPiece::*)(ambrel::Dictionary*)>(&LevelPiece::RestoreRoutine)>(
            "RestoreRoutine")
        .Method<&LevelPiece::SnapshotRoutine>("SnapshotRoutine")
        .Method<&LevelPiece::FillRoutine>("FillRoutine");

    // Fields only: the point, its two markers and the shown state. They have default flags, unlike
    // the hidden state of the piece.
    DefineClass<PointHandleSync>(assembly, ns, "PointHandleSync")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("point", &PointHandleSync::point)
        .Field("inMarker", &PointHandleSync::inMarker)
        .Field("outMarker", &PointHandleSync::outMarker)
        .Field("handlesShown", &PointHandleSync::handlesShown);

    // Here the built flag is an ordinary field, registered the same way as the references beside
    // it.
    DefineClass<SplinePolygonCollider>(assembly, ns, "SplinePolygonCollider")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("polygon", &SplinePolygonCollider::polygon)
        .Field("spline", &SplinePolygonCollider::spline)
        .Field("isTrigger", &SplinePolygonCollider::isTrigger)
        .Field("piece", &SplinePolygonCollider::piece)
        .Field("built", &SplinePolygonCollider::built);
    // Adds a constructor and LoadProperties to the pattern of the polygon collider, so both can be
    // reached under their managed names.
    DefineClass<SplineForceArea>(assembly, ns, "SplineForceArea")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("polygon", &SplineForceArea::polygon)
        .Field("spline", &SplineForceArea::spline)
        .Field("areaColor", &SplineForceArea::areaColor)
        .Field("forceAngle", &SplineForceArea::forceAngle)
        .Field("forceStrength", &SplineForceArea::forceStrength)
        .Field("piece", &SplineForceArea::piece)
        .Field("built", &SplineForceArea::built)
        .Method<&SplineForceArea::Ctor>(".ctor")
        .Method<&SplineForceArea::LoadProperties>("LoadProperties");
    // Refers to a spline and an edge but, unlike the two polygon classes above, registers no piece
    // field.
    DefineClass<SplineEdgeCollider>(assembly, ns, "SplineEdgeCollider")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("spline", &SplineEdgeCollider::spline)
        .Field("edgeMaterial", &SplineEdgeCollider::edgeMaterial)
        .Field("edge", &SplineEdgeCollider::edge)
        .Field("built", &SplineEdgeCollider::built);
    // Needs no spline: its edge is described by two point fields alone.
    DefineClass<EdgeBetweenPoints>(assembly, ns, "EdgeBetweenPoints")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("pointA", &EdgeBetweenPoints::pointA)
        .Field("pointB", &EdgeBetweenPoints::pointB)
        .Field("edge", &EdgeBetweenPoints::edge);
    // BuildQuad is listed beside the constructor, so the quad can be rebuilt through its managed
    // name as well as from C++.
    DefineClass<LinkQuad>(assembly, ns, "LinkQuad")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("link", &LinkQuad::link)
        .Field("meshFilter", &LinkQuad::meshFilter)
        .Field("width", &LinkQuad::width)
        .Field("colorA", &LinkQuad::colorA)
        .Field("colorB", &LinkQuad::colorB)
        .Method<&LinkQuad::Ctor>(".ctor")
        .Method<&LinkQuad::BuildQuad>("BuildQuad");

    // The field names are part of the managed description, so renaming one here changes the name
    // that look-ups by text must use.
    DefineClass<SpringAnimator>(assembly, ns, "SpringAnimator")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("flagA", &SpringAnimator::flagA)
        .Field("flagC", &SpringAnimator::flagC)
        .Field("floatB", &SpringAnimator::floatB)
        .Field("materialA", &SpringAnimator::materialA)
        .Field("materialB", &SpringAnimator::materialB)
        .Field("materialC", &SpringAnimator::materialC)
        .Field("factor", &SpringAnimator::factor);
    // Registered without fields or methods of its own; the entry gives the type its managed name
    // and parent.
    DefineClass<SpringBehaviour>(assembly, ns, "SpringBehaviour").Parent("VeltoEngine", "MonoBehaviour");
    // Both fields are given by member pointer, so their types and offsets follow the C++ struct.
    DefineClass<Lip>(assembly, ns, "Lip")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("factor", &Lip::factor)
        .Field("shared", &Lip::shared);
}
