#pragma once
// Mesh: the engine's geometry asset. Its geometry lives in a reference-counted
// SharedMeshData; every change first makes that data private to the mesh, so
// the render thread and skinning jobs keep reading a consistent copy. Changes
// only mark the mesh dirty; the device upload happens when a load finishes or
// when a renderer asks for the buffers.
//
// Main thread, unless said otherwise.
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector4.h"
#include "core/math/VertexKernels.h"
#include "core/memory/ThreadSharedObject.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/gfx/GfxDeviceTypes.h"
#include "Runtime/meshes/IntermediateUsers.h"
#include "Runtime/meshes/VertexData.h"
#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/NamedObject.h"

#include <string>
#include <vector>

class MeshVertexFormat;

enum MeshTopology : int32_t
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

// The first seven fields are laid out like the device's draw range.
struct SubMesh
{
    int32_t topology = kMeshTopologyTriangles;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t reserved = 0;
    uint32_t triangleListFirstByte = 0;
    uint32_t triangleListIndexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "SubMesh"; }
};
static_assert(offsetof(SubMesh, reserved) + 4 == sizeof(DrawBuffersRange), "a submesh starts with its draw range");

struct BlendShapeVertex
{
    Vector3f vertex = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    Vector3f tangent = Vector3f(0, 0, 0);
    uint32_t index = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "BlendShapeVertex"; }
};
static_assert(sizeof(BlendShapeVertex) == 40);

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "MeshBlendShape"; }
};

struct MeshBlendShapeChannel
{
    std::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;

    // "" when index is out of range.
    const char* GetChannelName(int index) const;
    int FindChannelByName(const char* name) const;
    int FindChannelByNameHash(uint32_t hash) const;
    void Clear();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "BlendShapeData"; }
};

struct BoneInfluenceTransfer; // the stored form of BoneInfluence

class SharedMeshData : public ThreadSharedObject
{
public:
    SharedMeshData(MemoryLabel meshLabel);
    SharedMeshData(const SharedMeshData& other);
    ~SharedMeshData() override;

    VertexData vertexData;
    dynamic_array<uint8_t> indexBuffer;
    std::vector<SubMesh> subMeshes;
    dynamic_array<Matrix4x4f> bindPose;
    dynamic_array<BoneInfluence> skin;
    dynamic_array<BoneInfluence2> skin2;
    dynamic_array<int32_t> skin1;

    // Acquire: the last holder's reads happen before the owner writes again.
    bool IsUnique() const { return m_RefCount.load(std::memory_order_acquire) == 1; }
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(indexBuffer.size() / 2); }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(indexBuffer.data()); }
};

// The buffer set handed to drawing code.
struct MeshBuffers
{
    IndexBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams] = {};
    VertexDeclaration* declaration = nullptr;
};

// The CPU side of a mesh's vertices as dynamic batching reads them.
struct MeshVertexDataView
{
    ChannelInfo channels[kShaderChannelCount];
    StreamInfo streams[kMaxVertexStreams];
    const uint8_t* bytes;
    uint32_t dataSize;
    uint32_t vertexCount;
};

struct BoneBounds
{
    Vector3f min;
    Vector3f max;
};

enum MeshFlags : uint8_t
{
    kMeshVerticesDirty = 1u << 0,
    kMeshIndicesDirty = 1u << 1,
    kMeshDynamicUsage = 1u << 2,
    kMeshBufferUpdateHint = 1u << 3,
    kMeshColorsInDeviceOrder = 1u << 4,
};

enum SetIndicesOptions : int
{
    kSetIndices16Bit = 1 << 0,
    kSetIndicesRebakePhysics = 1 << 2,
};

class Mesh : public NamedObject
{
    VELTO_OBJECT_CLASS(Mesh, NamedObject, kClassMesh, "Mesh", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    bool ShouldSkipReferenceScan() const override { return true; }

    // Shared data. The caller releases an acquired reference with
    // ThreadSharedObject::Release(kMemVertexData). Any thread.
    SharedMeshData* AcquireSharedMeshData() const;
    const SharedMeshData& GetSharedData() const { return *m_SharedData; }
    void UnshareMeshData();

    // Scripting-facing operations; messages and limits as the managed API
    // documents them.
    void SetVertices(const Vector3f* positions, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int set, const float* uvs, size_t count, int components);
    void SetColors(const ColorRGBA* colors, size_t count);
    void SetColors32(const Color32* colors, size_t count);
    // Indices are 32-bit unless options has kSetIndices16Bit. Counts and
    // indices are taken unsigned: a negative managed value is refused.
    bool SetIndices(const void* indices, uint32_t count, uint32_t submesh, int topology, int options);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds);
    void GetTriangles(std::vector<uint32_t>& out) const;
    void GetTriangles(std::vector<uint32_t>& out, uint32_t submesh) const;
    void GetIndices(std::vector<uint32_t>& out, uint32_t submesh) const;
    void Clear(bool keepVertexLayout);
    void RecalculateBounds();
    void RecalculateNormals();
    void GetVertices(std::vector<Vector3f>& out) const;
    void GetNormals(std::vector<Vector3f>& out) const;
    void GetTangents(std::vector<Vector4f>& out) const;
    void GetColors(std::vector<ColorRGBA>& out) const;
    void GetColors32(std::vector<Color32>& out) const;
    void GetUv(int set, int components, std::vector<float>& out) const;
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedData->subMeshes.size()); }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint32_t GetVertexCount() const { return m_SharedData->vertexData.GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_SharedData->vertexData.GetChannelMask(); }
    const VertexData& GetVertexData() const { return m_SharedData->vertexData; }
    VertexData& GetWritableVertexData();
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }
    const SubMesh& GetSubMesh(uint32_t i) const { return m_SharedData->subMeshes[i]; }
    const uint16_t* GetSubMeshIndexData(uint32_t i) const;
    uint32_t GetPrimitiveCount() const;
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }

    // Geometry helpers for other engine code.
    void ResizeVertices(uint32_t count, uint32_t channels, const ChannelFormats* formats = nullptr);
    void SetChannelsDirty(uint32_t channels, bool indicesChanged);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    static Mesh* InstantiateForOwner(Mesh* mesh, Object& owner);
    void SwapIndexBytes();
    void GetVertexDataView(MeshVertexDataView& out) const;
    // The stream layout used whenever vertices are resized or reformatted.
    void GetStreamLayout(StreamMasks out, uint32_t channels) const;
    // Checks indices, submesh ranges, the skin and the vertex layout against
    // each other. False names what is wrong.
    bool CheckGeometry(std::string* problem) const;

    // Skinning and blend shapes.
    dynamic_array<Matrix4x4f>& GetBindPoseWritable();
    const dynamic_array<Matrix4x4f>& GetBindPose() const { return m_SharedData->bindPose; }
    dynamic_array<BoneInfluence>& GetSkinWritable();
    const dynamic_array<BoneInfluence>& GetSkin() const { return m_SharedData->skin; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    const void* GetSkinInfluences(int bonesPerVertex);
    VertexBuffer* GetSkinInfluenceBuffer(int bonesPerVertex);
    bool ValidateBoneIndices(int boneCount);
    const dynamic_array<BoneBounds>& GetCachedBonesBounds();
    void DropDerivedData();

    // Device side.
    void UploadMeshData();
    DrawBuffersRange GetSubMeshForDraw(uint32_t i, bool tessellation) const;
    bool GetMeshBuffers(MeshBuffers& out, uint32_t channels, Mesh* secondMesh = nullptr, bool append = false);
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    uint32_t GetMeshID() const { return m_MeshID; }
    uint8_t GetFlags() const { return m_Flags; }
    void SetDynamicUsage(bool dynamic);
    void ConvertColorsToDeviceOrder();
    void ConvertColorsToStoredOrder();
    IndexBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    VertexBuffer* GetStreamBuffer(int s) const { return m_Streams[s].buffer; }
    bool NeedsPhysicsRebake() const { return m_PhysicsRebake != 0; }

    // Objects that draw or collide with this mesh.
    DependentList& GetUserList() { return m_Users; }
    // One-frame renderers drawing this mesh, told of bounds changes and deletion.
    IntermediateUsers& GetIntermediateUsers() { return m_IntermediateUsers; }
    InstanceID GetOwner() const { return m_Owner; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    // The device goes: every mesh (and skinned renderer) gives its buffers
    // back and marks its geometry for upload; declarations cached for that
    // device are forgotten. Meshes without a CPU copy come back from their
    // file when the next device starts (MeshDeviceReset.cpp).
    static void ReleaseAllDeviceBuffers();
    static void ReloadAllForNewDevice();

private:
    // A new record for a clear while another holder keeps the old one.
    void StartFreshMeshData(bool keepVertexLayout);
    void NotifyUsers(const EngineMessage& message);
    void BoundsChangedNotify();
    void RecalculateSubMeshBounds(SubMesh& subMesh) const;
    void RecalculateBoundsInternal();
    void ReformatChannel(int channel, ChannelFormat format);
    void SetChannel(int channel, ChannelFormat format, const void* values, size_t count, const char* name);
    void RemoveChannel(int channel);
    void DeleteDeviceBuffers();
    void DeleteSkinInfluenceBuffers();
    void ConvertChannelsForDevice();
    void SanitizeAfterRead();
    void ClearGeometryAsCorrupt(const char* why);
    template <class TransferFunction> void TransferOldVertexArrays(TransferFunction& transfer);

    IndexBuffer* m_IndexBuffer = nullptr;
    VertexStreamSource m_Streams[kMaxVertexStreams] = {};
    SharedMeshData* m_SharedData;
    MeshVertexFormat* m_VertexFormat = nullptr;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_Flags = kMeshVerticesDirty | kMeshIndicesDirty;
    AABB m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<BoneBounds> m_BonesBounds;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    VertexBuffer* m_SkinInfluenceBuffers[3] = {};
    void* m_ConvexMesh = nullptr;
    void* m_TriangleMesh = nullptr;
    uint8_t m_PhysicsRebake = 0;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    DependentList m_Users;
    IntermediateUsers m_IntermediateUsers;
    InstanceID m_Owner = 0;
};

// The message every geometry refusal of a stored mesh logs.
extern const char* const kCorruptMeshMessage;
