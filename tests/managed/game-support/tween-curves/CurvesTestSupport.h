#pragma once
// The managed runtime started as the player starts it, plus stand-ins for the
// few engine calls the curves and paths make: gizmo drawing recorded in
// order, the data folder and the platform code. Each stand-in replaces its
// internal call while it lives and puts the engine's back after.
#include "managed/engine-api/MathTypes.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/support/ScopedInternalCall.h"

#include <cmath>
#include <string>
#include <vector>

namespace curvestest
{
using VeltoEngine::Color;
using VeltoEngine::Vector3;

inline void StartRuntime()
{
    apitest::StartEngineApi();
}

using velto::test::ScopedInternalCall;

struct GizmoEvent
{
    enum Kind
    {
        kSetColor,
        kLine
    } kind;
    Color color; // kSetColor: the colour set; kLine: the colour in force
    Vector3 from, to;
};

// Records gizmo colours and lines; the colour getter answers the last colour
// set (white before any).
class GizmoRecorder
{
public:
    GizmoRecorder();
    ~GizmoRecorder();
    const std::vector<GizmoEvent>& Events() const;
    std::vector<GizmoEvent> Lines() const;
    std::vector<GizmoEvent> ColorChanges() const;

private:
    ScopedInternalCall m_Line, m_Get, m_Set;
};

// Application.dataPath and Application.platform as a test sets them.
class ScopedApplication
{
public:
    ScopedApplication(std::string dataPath, int32_t platform);
    ~ScopedApplication();

private:
    ScopedInternalCall m_DataPath, m_Platform;
};

// A fresh folder under the temporary folder, removed with its contents.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::string& Path() const { return m_Path; }
    // Writes the bytes to a file at the relative path, making its folders.
    void Write(const std::string& relativePath, const std::vector<uint8_t>& bytes) const;

private:
    std::string m_Path;
};

// Nodes as a node file holds them: x, y, z little-endian floats per node.
std::vector<uint8_t> NodeFileBytes(const std::vector<Vector3>& nodes);
ambrel::ArrayOf<uint8_t>* ManagedBytes(const std::vector<uint8_t>& bytes);

// List<Vector3> from and to plain vectors.
ambrel::List* NodesOf(const std::vector<Vector3>& nodes);
std::vector<Vector3> NodesIn(ambrel::List* nodes);

inline bool Near(Vector3 a, Vector3 b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
inline bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
std::string Describe(Vector3 v);
} // namespace curvestest
