#pragma once
// Distant trees as camera-facing billboards: the manager collects the image
// sets of tree instances into batches that share a material (at most four
// instances and 32 images each), keeps copies of their data for the render
// thread, and before each camera render computes the camera's billboard
// vectors. Nothing in this build registers tree instances. Main thread.
#include "core/math/Matrix4x4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector4.h"
#include "Runtime/meshes/Renderer.h"

#include <cstdint>
#include <vector>

class Camera;

struct BillboardData
{
    float params[3] = {0, 0, 0};
    const Vector4f* imageTexCoords = nullptr;
    const uint8_t* imageFlags = nullptr;
    size_t imageCount = 0;
    const Vector2f* vertices = nullptr;
    size_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    size_t indexCount = 0;
    InstanceID material = 0;
};

// The owner's current billboard data; false when it has none.
typedef bool (*BillboardDataSource)(InstanceID owner, BillboardData& out);
// The camera's camera-to-world matrix, provided by the camera subsystem
// (Service<const BillboardCameraMatrixSource>); identity without it.
struct BillboardCameraMatrixSource
{
    Matrix4x4f (*cameraToWorld)(Camera& camera);
};

class TreeBillboardManager
{
public:
    static constexpr int kMaxImages = 32;
    static constexpr int kInstancesPerBatch = 4;

    TreeBillboardManager();
    ~TreeBillboardManager();

    int AddInstance(InstanceID owner, BillboardDataSource source);
    void SetInUse(int instance, bool inUse);
    void UpdateBatches(bool faceCameraPosition = false);
    void ReleaseUnusedInstances();
    void SetCameraBillboardVectors(const Matrix4x4f& cameraToWorld);
    void OnBeforeCameraRender(const Matrix4x4f& cameraToWorld);
    const ShaderPropertyBlock& GetCameraProperties() const { return m_CameraProperties; }

    int GetBatchOf(int instance) const { return m_Instances[size_t(instance)].batch; }
    int GetBatchCount() const;
    bool IsRegisteredForCameras() const { return m_Registered; }

    static uint32_t Checksum(const BillboardData& data);

private:
    struct Instance
    {
        InstanceID owner = 0;
        int inUse = 0;
        BillboardDataSource source = nullptr;
        std::vector<Vector4f> texCoords;
        std::vector<uint8_t> flags;
        std::vector<Vector2f> vertices;
        std::vector<uint16_t> indices;
        BillboardData data;
        uint32_t renderFence = 0;
        uint32_t checksum = 0;
        int batch = -1;
    };
    struct Batch
    {
        int key = 0;
        bool dirty[2] = {true, true};
        int instances[kInstancesPerBatch] = {-1, -1, -1, -1};
        bool used = false;
    };
    bool AssignToBatch(int instance);
    void RemoveFromBatch(int instance);
    void CopyData(Instance& instance, const BillboardData& data);
    int ImagesIn(const Batch& batch, int except) const;

    std::vector<Instance> m_Instances;
    std::vector<Batch> m_Batches;
    ShaderPropertyBlock m_CameraProperties;
    bool m_FaceCameraPosition = false;
    bool m_Registered = false;
};

TreeBillboardManager* GetTreeBillboardManager();
void CreateTreeBillboardManager();
void DestroyTreeBillboardManager();

// Dynamic batching of tree billboards: 32-byte tree records (position, a word
// whose top byte indexes the data array, four floats); wordCount is the
// records' size in 4-byte words. Writes the indices (with the running base
// vertex added), then one 40-byte vertex per outline vertex of every tree.
void GenerateBillboardGeometry(uint8_t* outVertices, uint16_t* outIndices, uint32_t baseVertex,
                               const BillboardData* data, const void* treeRecords, uint32_t wordCount);
