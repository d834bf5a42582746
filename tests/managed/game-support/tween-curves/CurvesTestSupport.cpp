/*
 * Gives the curve tests recorded gizmo calls, fixed application properties, temporary folders and
 * conversions between native vectors and managed arrays or lists. The replacement functions carry
 * no context, so the recorder and application objects work through file-wide state that their
 * constructors set and their destructors reset. Only one object of each of these two kinds should
 * therefore be alive at a time.
 */
#include "tests/managed/game-support/tween-curves/CurvesTestSupport.h"

#include "Platform/ambrel/Ambrel.h"
#include "managed/game-support/tween/SplineSolvers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace curvestest
{
namespace
{
std::vector<GizmoEvent> gEvents;
Color gColor{1.0f, 1.0f, 1.0f, 1.0f};

// The current colour is copied into the event, so later changes leave it alone: setting red,
// drawing and setting white records a red change, a red line and a white change.
void RecordLine(Vector3* from, Vector3* to)
{
    gEvents.push_back(GizmoEvent{GizmoEvent::kLine, gColor, *from, *to});
}
// Hands back the last colour set, so code that saves and restores the gizmo colour works as usual;
// reads are not recorded.
void RecordGetColor(Color* out)
{
    *out = gColor;
}
void RecordSetColor(Color* color)
{
    gColor = *color;
    gEvents.push_back(GizmoEvent{GizmoEvent::kSetColor, gColor, {}, {}});
}

std::string gDataPath;
int32_t gPlatform = 8;

ScriptingStringPtr DataPath()
{
    return NewScriptingString(gDataPath.c_str());
}
int32_t Platform()
{
    return gPlatform;
}
} // namespace

GizmoRecorder::GizmoRecorder()
    : m_Line("VeltoEngine.Gizmos::INTERNAL_CALL_DrawLine", &RecordLine),
      m_Get("VeltoEngine.Gizmos::INTERNAL_get_color", &RecordGetColor),
      m_Set("VeltoEngine.Gizmos::INTERNAL_set_color", &RecordSetColor)
{
    gEvents.clear();
    gColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
}

GizmoRecorder::~GizmoRecorder()
{
    gEvents.clear();
}

// The reference is to the live list, which grows with further calls and is emptied by the
// destructor; Lines() and ColorChanges() return copies instead.
const std::vector<GizmoEvent>& GizmoRecorder::Events() const
{
    return gEvents;
}

std::vector<GizmoEvent> GizmoRecorder::Lines() const
{
    std::vector<GizmoEvent> lines;
    for (const GizmoEvent& e : gEvents)
        if (e.kind == GizmoEvent::kLine)
            lines.push_back(e);
    return lines;
}

std::vector<GizmoEvent> GizmoRecorder::ColorChanges() const
{
    std::vector<GizmoEvent> changes;
    for (const GizmoEvent& e : gEvents)
        if (e.kind == GizmoEvent::kSetColor)
            changes.push_back(e);
    return changes;
}

ScopedApplication::ScopedApplication(std::string dataPath, int32_t platform)
    : m_DataPath("VeltoEngine.Application::get_dataPath", &DataPath),
      m_Platform("VeltoEngine.Application::get_platform", &Platform)
{
    gDataPath = std::move(dataPath);
    gPlatform = platform;
}

ScopedApplication::~ScopedApplication()
{
    gDataPath.clear();
    gPlatform = 8;
}

TemporaryFolder::TemporaryFolder()
{
    static int counter = 0;
    // The process id keeps parallel test processes apart and the counter keeps folders within one
    // process apart; remove_all clears what an earlier process with the same id may have left.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("velto-curves-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    m_Path = path.string();
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(m_Path, ignored);
}

void TemporaryFolder::Write(const std::string& relativePath, const std::vector<uint8_t>& bytes) const
{
    const std::filesystem::path path = std::filesystem::path(m_Path) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps bytes equal to a newline from being translated, and an existing file is
    // replaced.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> NodeFileBytes(const std::vector<Vector3>& nodes)
{
    std::vector<uint8_t> bytes;
    for (const Vector3& n : nodes)
        for (float f : {n.x, n.y, n.z})
        {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            // Writes the lowest byte first whatever the host's byte order: 1.0f has the bits
            // 0x3F800000 and becomes 00 00 80 3F. A node takes 12 bytes, x then y then z.
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<uint8_t>(bits >> shift));
        }
    return bytes;
}

ambrel::ArrayOf<uint8_t>* ManagedBytes(const std::vector<uint8_t>& bytes)
{
    auto* array = static_cast<ambrel::ArrayOf<uint8_t>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Byte"), bytes.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

ambrel::List* NodesOf(const std::vector<Vector3>& nodes)
{
    ambrel::List* list = Tween::NodeList::New();
    for (const Vector3& n : nodes)
        Tween::NodeList::Add(list, n);
    return list;
}

std::vector<Vector3> NodesIn(ambrel::List* nodes)
{
    std::vector<Vector3> out;
    for (int32_t i = 0; i < Tween::NodeList::Count(nodes); ++i)
        out.push_back(Tween::NodeList::Get(nodes, i));
    return out;
}

std::string Describe(Vector3 v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
} // namespace curvestest
