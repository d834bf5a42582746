/*
 * Moves a position along a curve through a list of nodes, leaving the curve maths to a solver
 * picked when the path is constructed. The constructors for arrays and node files turn their input
 * into a list and end in the same Ctor. From then on path and solver share that list, so closing
 * or reversing changes what the solver evaluates, and its table is stale until BuildPath runs
 * again. The path keeps the closed and reversed flags, which decide how an out-of-range t is
 * treated and whether a close or reversal still has work to do.
 */
#include "managed/game-support/tween/SplinePath.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/GameSupportRegistration.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Tween
{
namespace
{
constexpr int32_t kWebPlayerPlatforms[] = {3, 5};
constexpr int32_t kDevicePlatform = 8;
// Three 4-byte floats; NodesFromBytes uses it both to check the length and as its stride.
constexpr size_t kNodeSize = 12;

// The straight-line test comes first, so the flag wins over any count. Counts of 0 and 1 fall
// through to Catmull-Rom as well, whose GetPoint raises for fewer than four nodes.
SplineSolver* NewSolver(ambrel::List* nodes, bool useStraightLines, SplineType* type)
{
    const int32_t count = NodeList::Count(nodes);
    if (useStraightLines || count == 2)
    {
        *type = SplineType::StraightLine;
        return ambrel::New<StraightLineSolver>(nodes);
    }
    if (count == 3)
    {
        *type = SplineType::QuadraticBezier;
        return ambrel::New<QuadraticBezierSolver>(nodes);
    }
    if (count == 4)
    {
        *type = SplineType::CubicBezier;
        return ambrel::New<CubicBezierSolver>(nodes);
    }
    *type = SplineType::CatmullRom;
    return ambrel::New<CatmullRomSolver>(nodes);
}

// Compares code unit by code unit, so case matters: a name ending in ".NODES" does not match
// ".nodes". For "a.nodes" (7) and a suffix of 6 the tail starts at index 1.
bool EndsWith(Ref<const ambrel::String> text, const char* suffix)
{
    const auto length = static_cast<int32_t>(std::strlen(suffix));
    if (text->length < length)
        return false;
    const char16_t* tail = text->Chars() + (text->length - length);
    for (int32_t i = 0; i < length; ++i)
        if (tail[i] != static_cast<char16_t>(suffix[i]))
            return false;
    return true;
}

// Building the bits with shifts gives the same result on any host byte order and needs no
// alignment: the bytes 00 00 80 3F become 0x3F800000, which is 1.0.
float LittleEndianFloat(const uint8_t* bytes)
{
    const uint32_t bits =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

// The choice is made from the node count at this moment; nodes added later do not change the
// solver.
void SplinePath::Ctor(ambrel::List* nodes, bool useStraightLines)
{
    solver = NewSolver(nodes, useStraightLines, &splineType);
}

void SplinePath::CtorWithArray(ambrel::ArrayOf<Vector3>* nodes, bool useStraightLines)
{
    if (nodes == nullptr)
        ambrel::RaiseArgumentNull("collection");
    // Reserving the full length up front means that the Add calls never have to regrow the list.
    ambrel::List* list = NodeList::New(static_cast<int32_t>(nodes->length));
    for (const Vector3& node : *nodes)
        NodeList::Add(list, node);
    Ctor(list, useStraightLines);
}

void SplinePath::CtorWithFile(ambrel::String* nodeFileName, bool useStraightLines)
{
    Ctor(LoadNodes(nodeFileName), useStraightLines);
}

// This is the solver's live list in its present order, so edits by the caller reach the curve
// directly.
ambrel::List* SplinePath::get_nodes()
{
    return solver->nodes;
}

void SplinePath::BuildPath()
{
    ambrel::CallVirtual<&SplineSolver::BuildPath>(solver);
}

// Here t is the raw curve parameter: it is neither wrapped nor clamped, and equal steps in t need
// not cover equal distances. No built table is consulted by the path.
Vector3 SplinePath::GetPoint(float t)
{
    return SplineSolver::GetPoint::Call(solver, t);
}

Vector3 SplinePath::GetPointOnPath(float t)
{
    if (t < 0.0f || t > 1.0f)
    {
        // One turn is added or taken off: 1.25 becomes 0.25 and -0.25 becomes 0.75, but 2.5 only
        // becomes 1.5. Exactly 1 never gets here, so a closed path still reaches its end.
        if (isClosed)
            t = t < 0.0f ? t + 1.0f : t - 1.0f;
        else
            t = t < 0.0f ? 0.0f : 1.0f;
    }
    return ambrel::CallVirtual<&SplineSolver::GetPointOnPath>(solver, t);
}

void SplinePath::ClosePath()
{
    // A flag set through set_isClosed(true) also ends the call here, with the nodes left as they
    // are.
    if (isClosed)
        return;
    isClosed = true;
    SplineSolver::ClosePath::Call(solver);
}

void SplinePath::ReverseNodes()
{
    if (nodesReversed)
        return;
    // The flag must change together with the list, because DirectedCopy reads it to tell which
    // order the list is in.
    NodeList::Reverse(get_nodes());
    nodesReversed = true;
}

void SplinePath::UnreverseNodes()
{
    if (!nodesReversed)
        return;
    NodeList::Reverse(get_nodes());
    nodesReversed = false;
}

// An empty list asks for index -1 and raises ArgumentOutOfRangeException. On a Catmull-Rom path
// this node is a control point; the curve ends at the node before it.
Vector3 SplinePath::GetLastNode()
{
    ambrel::List* nodes = get_nodes();
    return NodeList::Get(nodes, NodeList::Count(nodes) - 1);
}

SplinePath* SplinePath::DirectedCopy(bool reversed)
{
    Ref<SplineSolver> source = solver;
    ambrel::List* nodes = NodeList::Copy(source->nodes);
    // The list is stored reversed while nodesReversed is set.
    if (nodesReversed != reversed)
        NodeList::Reverse(nodes);
    // Same class, fresh state: every solver takes its list in the base's
    // constructor.
    auto* solverCopy = static_cast<SplineSolver*>(ambrel::NewObject(source->klass));
    solverCopy->Ctor(nodes);
    // Created without running Ctor, which would pick a solver afresh from the node count: five
    // nodes on straight lines would turn into Catmull-Rom.
    auto* copy = static_cast<SplinePath*>(ambrel::NewObject(ambrel::ClassOf<SplinePath>()));
    copy->solver = solverCopy;
    copy->nodesReversed = reversed;
    copy->isClosed = isClosed;
    copy->splineType = splineType;
    return copy;
}

void SplinePath::DrawGizmos(float resolution)
{
    Ref<SplineSolver> s = solver;
    SplineSolver::DrawGizmos::Call(s);
    // Four nodes at resolution 5 give 20 lines, with points at i / 20. GetPoint is used
    // throughout, so the path need not be built.
    const float segments = static_cast<float>(NodeList::Count(s->nodes)) * resolution;
    // Written as a negation so that a NaN resolution also stops here.
    if (!(segments >= 1.0f))
        return;
    Vector3 previous = GetPoint(0.0f);
    for (int32_t i = 1; static_cast<float>(i) <= segments; ++i)
    {
        const Vector3 point = GetPoint(static_cast<float>(i) / segments);
        VeltoEngine::Gizmos::DrawLine(point, previous);
        previous = point;
    }
}

void SplinePath::DrawPathGizmos(ambrel::ArrayOf<Vector3>* nodes, float resolution)
{
    // A temporary path over its own copy of the array; two nodes draw as a straight line, more as
    // a curve.
    auto* path = ambrel::New<SplinePath, &SplinePath::CtorWithArray>(nodes, false);
    path->DrawGizmos(resolution);
}

ambrel::List* SplinePath::LoadNodes(Ref<ambrel::String> name)
{
    const auto platform = static_cast<int32_t>(VeltoEngine::Application::get_platform());
    for (int32_t webPlayer : kWebPlayerPlatforms)
        if (platform == webPlayer)
        {
            VeltoEngine::Debug::LogError(ambrel::NewString(kWebPlayerMessage));
            return nullptr;
        }
    // The extension is checked before the path is joined, so "a" and "a.nodes" name the same file.
    if (!EndsWith(name, kNodeFileExtension))
        name = name + kNodeFileExtension;
    ambrel::String* folder =
        ambrel::PathCombine(VeltoEngine::Application::get_dataPath(),
                            ambrel::NewString(platform == kDevicePlatform ? kNodeFolder : kOtherNodeFolder));
    return NodesFromBytes(ambrel::FileReadAllBytes(ambrel::PathCombine(folder, name)));
}

ambrel::List* SplinePath::NodesFromBytes(Ref<ambrel::ArrayOf<uint8_t>> bytes)
{
    const size_t size = bytes->length;
    // 30 bytes leave a remainder of 6 and are refused whole. Zero bytes pass and give an empty
    // list with no error.
    if (size % kNodeSize != 0)
    {
        char message[160];
        std::snprintf(message, sizeof message, kPartialNodeMessage, static_cast<int>(size));
        VeltoEngine::Debug::LogError(ambrel::NewString(message));
        return NodeList::New();
    }
    ambrel::List* nodes = NodeList::New(static_cast<int32_t>(size / kNodeSize));
    const uint8_t* data = bytes->begin();
    for (size_t offset = 0; offset < size; offset += kNodeSize)
        NodeList::Add(nodes, Vector3{LittleEndianFloat(data + offset), LittleEndianFloat(data + offset + 4),
                                     LittleEndianFloat(data + offset + 8)});
    return nodes;
}
} // namespace Tween

// The strings are the managed names, some of which differ from the C++ ones. The three ".ctor"
// entries differ in their first parameter: list, array or file name.
AMBREL_CLASSES(TweenSplinePath)
{
    using namespace ambrel;
    using Tween::SplinePath;
    constexpr const char* ns = "Tween";
    DefineClass<SplinePath>(kGameSupportAssembly, ns, "SplinePath")
        .Field("nodesReversed", &SplinePath::nodesReversed)
        .Field("_solver", &SplinePath::solver, kFieldPrivate)
        .Field("_isClosed", &SplinePath::isClosed, kFieldPrivate)
        .Field("_splineType", &SplinePath::splineType, kFieldPrivate)
        .Method<&SplinePath::Ctor>(".ctor")
        .Method<&SplinePath::CtorWithArray>(".ctor")
        .Method<&SplinePath::CtorWithFile>(".ctor")
        .Method<&SplinePath::get_nodes>("get_nodes")
        .Method<&SplinePath::get_isClosed>("get_isClosed")
        .Method<&SplinePath::set_isClosed>("set_isClosed")
        .Method<&SplinePath::get_splineType>("get_splineType")
        .Method<&SplinePath::set_splineType>("set_splineType")
        .Method<&SplinePath::BuildPath>("BuildPath")
        .Method<&SplinePath::GetPoint>("GetPoint")
        .Method<&SplinePath::GetPointOnPath>("GetPointOnPath")
        .Method<&SplinePath::ClosePath>("ClosePath")
        .Method<&SplinePath::ReverseNodes>("ReverseNodes")
        .Method<&SplinePath::UnreverseNodes>("UnreverseNodes")
        .Method<&SplinePath::GetLastNode>("GetLastNode")
        .Method<&SplinePath::DirectedCopy>("DirectedCopy")
        .Method<&SplinePath::DrawGizmos>("DrawGizmos")
        .Method<&SplinePath::DrawPathGizmos>("DrawPathGizmos")
        .Method<&SplinePath::LoadNodes>("LoadNodes")
        .Method<&SplinePath::NodesFromBytes>("NodesFromBytes");
}
