/*
 * Sorts tree instances into batches by material and works out the billboard vectors for the camera
 * about to render. An instance enters through AddInstance with an owner and a source callback;
 * UpdateBatches then polls that callback, places the instance in a batch and refreshes its copied
 * data when the checksum changes. Instance::batch and the slot in Batch::instances refer to each
 * other, so they must change together, as AssignToBatch and RemoveFromBatch do. A camera callback
 * drives the pass through the global manager. GenerateBillboardGeometry stands apart and works on
 * its arguments alone.
 */
#include "Runtime/meshes/TreeBillboards.h"

#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "core/utility/CRC32.h"
#include "core/base/Service.h"
#include "Runtime/gfx/GfxDevice.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
TreeBillboardManager* gManager = nullptr;

struct Names
{
    FastPropertyName tangent, normal, angle;
};
// Filled in place, never through a copied local (see SpriteRenderer.cpp).
Names& PropertyNames()
{
    static Names names;
    // The initialiser of this second static runs once, on the first call, when names already
    // exists.
    static const bool filled = [] {
        names.tangent.Init("_BillboardTangent");
        names.normal.Init("_BillboardNormal");
        names.angle.Init("_CameraXZAngle");
        return true;
    }();
    (void)filled;
    return names;
}

void BeforeCameraRender(Camera& camera)
{
    if (gManager == nullptr)
        return;
    const BillboardCameraMatrixSource* source = Service<const BillboardCameraMatrixSource>::Get();
    const Matrix4x4f m = source != nullptr ? source->cameraToWorld(camera) : Matrix4x4f(Matrix4x4f::IdentityTag{});
    gManager->OnBeforeCameraRender(m);
}

void OnShutdown()
{
    // Drops just the instances already marked as not in use; the others stay until the manager is
    // deleted.
    if (gManager != nullptr)
        gManager->ReleaseUnusedInstances();
}

// Zero means there is nothing to wait for. The fence is reset even without a device, so a second
// call does not wait again.
void WaitFence(uint32_t& fence)
{
    if (fence != 0)
        if (GfxDevice* device = PeekGfxDevice())
            device->WaitOnCPUFence(fence);
    fence = 0;
}
} // namespace

TreeBillboardManager::TreeBillboardManager()
{
    // A full camera list refuses the callback with its message: the manager
    // still exists and simply gets no camera step.
    m_Registered = GetGlobalCallbacks().beforeCameraRender.Register(&BeforeCameraRender);
    GetGlobalCallbacks().engineShutdown.Register(&OnShutdown);
    // The result is dropped: the call sets the names up here, ahead of the first camera render.
    PropertyNames();
}

TreeBillboardManager::~TreeBillboardManager()
{
    if (m_Registered)
        GetGlobalCallbacks().beforeCameraRender.Unregister(&BeforeCameraRender);
    GetGlobalCallbacks().engineShutdown.Unregister(&OnShutdown);
}

// Covers the params, image coordinates and flags. The material is left out because UpdateBatches
// compares it with the batch key.
uint32_t TreeBillboardManager::Checksum(const BillboardData& d)
{
    uint32_t crc = CRC32Begin();
    crc = CRC32Update(crc, &d.params[0], 4);
    crc = CRC32Update(crc, &d.params[2], 4);
    crc = CRC32Update(crc, &d.params[1], 4);
    if (d.imageTexCoords)
        crc = CRC32Update(crc, d.imageTexCoords, 16 * d.imageCount);
    if (d.imageFlags)
        crc = CRC32Update(crc, d.imageFlags, d.imageCount);
    return CRC32Finalize(crc);
}

// Returns an index that stays valid, since m_Instances never shrinks or reorders. The owner must
// not be 0, which marks a free entry. No batch is chosen here; the next UpdateBatches does that.
int TreeBillboardManager::AddInstance(InstanceID owner, BillboardDataSource source)
{
    for (size_t i = 0; i < m_Instances.size(); ++i)
        if (m_Instances[i].owner == 0)
        {
            m_Instances[i] = Instance();
            m_Instances[i].owner = owner;
            m_Instances[i].inUse = 1;
            m_Instances[i].source = source;
            return int(i);
        }
    Instance fresh;
    fresh.owner = owner;
    fresh.inUse = 1;
    fresh.source = source;
    m_Instances.push_back(std::move(fresh));
    return int(m_Instances.size() - 1);
}

// Only sets the mark. The entry is given up in the next ReleaseUnusedInstances, so setting it back
// to true before then keeps it.
void TreeBillboardManager::SetInUse(int instance, bool inUse)
{
    m_Instances[size_t(instance)].inUse = inUse ? 1 : 0;
}

void TreeBillboardManager::CopyData(Instance& instance, const BillboardData& data)
{
    instance.texCoords.assign(data.imageTexCoords, data.imageTexCoords + (data.imageTexCoords ? data.imageCount : 0));
    instance.flags.assign(data.imageFlags, data.imageFlags + (data.imageFlags ? data.imageCount : 0));
    instance.vertices.assign(data.vertices, data.vertices + (data.vertices ? data.vertexCount : 0));
    instance.indices.assign(data.indices, data.indices + (data.indices ? data.indexCount : 0));
    instance.data = data;
    // The assignment above copied the source's pointers; from here they lead to the instance's own
    // vectors. They survive growth of m_Instances, because a moved vector hands over its buffer.
    instance.data.imageTexCoords = instance.texCoords.data();
    instance.data.imageFlags = instance.flags.data();
    instance.data.vertices = instance.vertices.data();
    instance.data.indices = instance.indices.data();
}

// Sums the copied image counts of the batch's instances. Passing -1 as except leaves none out.
int TreeBillboardManager::ImagesIn(const Batch& batch, int except) const
{
    int images = 0;
    for (int slot : batch.instances)
        if (slot >= 0 && slot != except)
            images += int(m_Instances[size_t(slot)].data.imageCount);
    return images;
}

// Takes the first batch with the same key, a free slot and enough image room, or else opens one.
// On false the instance keeps batch -1, so the next UpdateBatches tries again.
bool TreeBillboardManager::AssignToBatch(int index)
{
    Instance& instance = m_Instances[size_t(index)];
    BillboardData current;
    if (instance.source == nullptr || !instance.source(instance.owner, current))
        return false;
    // The material's identity stands for its key until materials report the
    // hash of their non-batch properties.
    if (current.material == 0 || current.imageCount == 0)
        return false;
    VELTO_FAIL_IF_MODE_V(current.imageCount > size_t(kMaxImages),
                         "Tree has too many billboard images (max " + std::to_string(kMaxImages) + ").", kLogModeError,
                         instance.owner, false);
    CopyData(instance, current);
    const int key = current.material;
    int chosen = -1;
    for (size_t b = 0; b < m_Batches.size() && chosen < 0; ++b)
    {
        Batch& batch = m_Batches[b];
        if (!batch.used || batch.key != key)
            continue;
        bool freeSlot = false;
        for (int slot : batch.instances)
            freeSlot = freeSlot || slot < 0;
        // With 30 images already in the batch, an instance with 2 still fits and one with 3 goes
        // elsewhere.
        if (freeSlot && ImagesIn(batch, -1) + int(current.imageCount) <= kMaxImages)
            chosen = int(b);
    }
    if (chosen < 0)
    {
        // Emptied batches are reused in place; they are never erased, because instances hold batch
        // indices.
        for (size_t b = 0; b < m_Batches.size() && chosen < 0; ++b)
            if (!m_Batches[b].used)
                chosen = int(b);
        if (chosen < 0)
        {
            m_Batches.push_back(Batch());
            chosen = int(m_Batches.size() - 1);
        }
        m_Batches[size_t(chosen)] = Batch();
        m_Batches[size_t(chosen)].used = true;
        m_Batches[size_t(chosen)].key = key;
    }
    Batch& batch = m_Batches[size_t(chosen)];
    batch.dirty[0] = batch.dirty[1] = true;
    // Stops after the first free slot; without the break the instance would fill every free one
    // and its images would be counted repeatedly.
    for (int& slot : batch.instances)
        if (slot < 0)
        {
            slot = index;
            break;
        }
    instance.batch = chosen;
    instance.checksum = Checksum(current);
    return true;
}

// Leaves owner, source and copied data alone, so AssignToBatch may follow at once. Does nothing
// harmful when the instance has no batch.
void TreeBillboardManager::RemoveFromBatch(int index)
{
    Instance& instance = m_Instances[size_t(index)];
    if (instance.batch >= 0)
    {
        Batch& batch = m_Batches[size_t(instance.batch)];
        bool others = false;
        // Runs through all slots, since others must be known before deciding whether the batch is
        // still needed.
        for (int& slot : batch.instances)
        {
            if (slot == index)
                slot = -1;
            else if (slot >= 0)
                others = true;
        }
        if (others)
            batch.dirty[0] = batch.dirty[1] = true;
        else
            batch = Batch();
    }
    instance.checksum = 0;
    instance.batch = -1;
}

void TreeBillboardManager::UpdateBatches(bool faceCameraPosition)
{
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        Instance& instance = m_Instances[i];
        if (instance.owner == 0)
            continue;
        if (instance.batch < 0 && !AssignToBatch(int(i)))
            continue;
        BillboardData current;
        // An owner without data leaves its batch but keeps its entry, and is polled again on the
        // next update.
        if (instance.source == nullptr || !instance.source(instance.owner, current))
        {
            RemoveFromBatch(int(i));
            continue;
        }
        // This reference dies if AssignToBatch grows m_Batches, which is why each reassignment
        // below ends in continue.
        Batch& batch = m_Batches[size_t(instance.batch)];
        const int key = current.material;
        if (batch.key != key || faceCameraPosition != m_FaceCameraPosition)
        {
            bool shared = false;
            for (int slot : batch.instances)
                shared = shared || (slot >= 0 && slot != int(i));
            // A shared batch cannot change its key for one member, so that member moves out. A
            // sole member keeps the batch and just rewrites the key.
            if (shared)
            {
                RemoveFromBatch(int(i));
                AssignToBatch(int(i));
                continue;
            }
            batch.key = key;
            batch.dirty[0] = batch.dirty[1] = true;
        }
        // Its own old count is excluded. If the others hold 24 images, growing from 6 to 10 gives
        // 34, over 32, and the instance has to move.
        if (current.imageCount != instance.data.imageCount &&
            ImagesIn(batch, int(i)) + int(current.imageCount) > kMaxImages)
        {
            RemoveFromBatch(int(i));
            AssignToBatch(int(i));
            continue;
        }
        const uint32_t checksum = Checksum(current);
        if (checksum != instance.checksum)
        {
            batch.dirty[0] = batch.dirty[1] = true;
            instance.checksum = checksum;
            // The render thread may still read the old copy.
            WaitFence(instance.renderFence);
            CopyData(instance, current);
        }
    }
    // Stored after the loop, so that every instance is compared with the previous mode.
    m_FaceCameraPosition = faceCameraPosition;
}

void TreeBillboardManager::ReleaseUnusedInstances()
{
    for (size_t i = 0; i < m_Instances.size(); ++i)
    {
        Instance& instance = m_Instances[i];
        if (instance.owner == 0 || instance.inUse != 0)
            continue;
        RemoveFromBatch(int(i));
        // Owner 0 hands the entry back to AddInstance; the fence is waited on before the copies
        // are emptied.
        instance.owner = 0;
        WaitFence(instance.renderFence);
        CopyData(instance, BillboardData());
    }
}

int TreeBillboardManager::GetBatchCount() const
{
    int n = 0;
    for (const Batch& b : m_Batches)
        n += b.used ? 1 : 0;
    return n;
}

// The tangent is the camera's z axis turned a quarter turn in the horizontal plane. With an
// identity matrix z is (0, 0, 1), so the tangent is (-1, 0, 0), the normal (0, 0, 1) and the angle
// a quarter turn, about 1.571.
void TreeBillboardManager::SetCameraBillboardVectors(const Matrix4x4f& cameraToWorld)
{
    const Vector3f z = cameraToWorld.GetAxisZ();
    Vector3f t(-z.z, 0, z.x);
    // A camera looking almost straight up or down has no usable horizontal direction, so its x
    // axis stands in.
    if (SqrMagnitude(t) <= 1e-6f)
        t = cameraToWorld.GetAxisX();
    else
        t = Normalize(t);
    Names& names = PropertyNames();
    const float tangent[4] = {t.x, t.y, t.z, 0};
    m_CameraProperties.SetVectorOverwrite(names.tangent.index, tangent);
    const Vector3f n(t.z, 0, -t.x);
    const float length = Magnitude(n);
    const Vector3f unit = length > 0.0f ? n / length : n;
    const float normal[4] = {unit.x, unit.y, unit.z, 0};
    m_CameraProperties.SetVectorOverwrite(names.normal.index, normal);
    // atan2 gives -pi to pi; negative results are shifted up by a full turn.
    float angle = std::atan2(-t.x, t.z);
    if (angle < 0.0f)
        angle += 6.2831855f;
    m_CameraProperties.SetFloat(names.angle.index, angle);
}

// Releasing comes first so that dropped instances are not polled and free their batch room. The
// hash comes last so that it covers the new values.
void TreeBillboardManager::OnBeforeCameraRender(const Matrix4x4f& cameraToWorld)
{
    ReleaseUnusedInstances();
    // Passing the stored mode back keeps the last choice and avoids regrouping.
    UpdateBatches(m_FaceCameraPosition);
    m_CameraProperties.Clear();
    SetCameraBillboardVectors(cameraToWorld);
    m_CameraProperties.ComputeHash();
}

TreeBillboardManager* GetTreeBillboardManager()
{
    return gManager;
}

void CreateTreeBillboardManager()
{
    if (gManager == nullptr)
        gManager = new TreeBillboardManager();
}

void DestroyTreeBillboardManager()
{
    delete gManager;
    gManager = nullptr;
}

void GenerateBillboardGeometry(uint8_t* outVertices, uint16_t* outIndices, uint32_t baseVertex,
                               const BillboardData* data, const void* treeRecords, uint32_t wordCount)
{
    const uint8_t* records = static_cast<const uint8_t*>(treeRecords);
    // Eight words make one 32-byte record, so a wordCount of 16 means two trees.
    const uint32_t trees = wordCount / 8;
    uint32_t base = baseVertex;
    for (uint32_t i = 0; i < trees; ++i)
    {
        uint32_t word;
        std::memcpy(&word, records + 32 * i + 12, 4);
        const BillboardData& d = data[word >> 24];
        // With baseVertex 100 and trees of 4 and 6 vertices, the bases are 100 and 104. The sums
        // must fit in 16 bits.
        for (size_t k = 0; k < d.indexCount; ++k)
            *outIndices++ = static_cast<uint16_t>(d.indices[k] + base);
        base += uint32_t(d.vertexCount);
    }
    // Must visit the trees in the same order as the index pass, or the bases would point at other
    // trees' vertices.
    for (uint32_t i = 0; i < trees; ++i)
    {
        const uint8_t* tree = records + 32 * i;
        uint32_t word;
        std::memcpy(&word, tree + 12, 4);
        const BillboardData& d = data[word >> 24];
        for (size_t k = 0; k < d.vertexCount; ++k)
        {
            // Each vertex repeats the record's first 16 bytes, then holds its own outline point,
            // then the record's last four floats.
            std::memcpy(outVertices, tree, 16);
            std::memcpy(outVertices + 16, &d.vertices[k], 8);
            std::memcpy(outVertices + 24, tree + 16, 16);
            outVertices += 40;
        }
    }
}
