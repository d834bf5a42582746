#pragma once
// Shared helpers of the mesh tests: meshes built from arrays, write/read
// round trips for each transfer kind, and a recording device made current.
#include "core/math/Vector2.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "tests/support/RecordingGfxDevice.h"

#include <memory>
#include <vector>

namespace meshes_test
{
// The object model's start-up steps, once per process (a global test
// environment runs it before the first test).
void EnsureMeshEngine();

// A mesh (new run-time object) with positions and triangle indices.
inline Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles = {})
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetVertices(positions.data(), positions.size());
    if (!triangles.empty())
        mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kMeshTopologyTriangles, 0);
    return mesh;
}

inline std::vector<Vector3f> Grid(int n)
{
    std::vector<Vector3f> p;
    for (int i = 0; i < n; ++i)
        p.push_back(Vector3f(float(i % 7), float(i / 7), float(i % 3)));
    return p;
}

inline dynamic_array<uint8_t> Write(Mesh& mesh, uint32_t flags = 0, bool swap = false)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(flags, &sink);
    w.SetSwapOutput(swap);
    mesh.TransferBinaryWrite(w);
    w.CompleteWriting();
    return data;
}

inline void ReadBinary(Mesh& mesh, const dynamic_array<uint8_t>& data, uint32_t flags = 0)
{
    MemoryCacheReader source(data);
    BinaryReadTransfer r(flags, kMemBaseObject);
    r.GetReader().Init(&source, 0, data.size());
    mesh.TransferBinaryRead(r);
}

inline void ReadSwapped(Mesh& mesh, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader source(data);
    SwappedReadTransfer r(kSwapEndianess, kMemBaseObject);
    r.GetReader().Init(&source, 0, data.size());
    mesh.TransferSwappedRead(r);
}

inline void ReadTypeChecked(Object& object, const dynamic_array<uint8_t>& data, const TypeTree& tree,
                            uint32_t flags = 0)
{
    MemoryCacheReader source(data);
    TypeCheckedReadTransfer r(flags, kMemBaseObject);
    r.SetupRead(&source, 0, data.size(), tree);
    object.TransferTypeCheckedRead(r);
    r.End();
}

// A recording device made current for the test's lifetime.
struct ScopedRecordingDevice
{
    std::unique_ptr<velto::test::RecordingGfxDevice> device;
    explicit ScopedRecordingDevice(int renderer = kGfxRendererOpenGLES3x)
        : device(std::make_unique<velto::test::RecordingGfxDevice>(renderer))
    {
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
    }
    ~ScopedRecordingDevice()
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    velto::test::RecordingGfxDevice* operator->() { return device.get(); }
};
} // namespace meshes_test
