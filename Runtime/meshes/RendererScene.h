#pragma once
// The scene's list of renderers, through which culling finds them: one node
// per renderer with its world bounds, layer and LOD data. Renderers enter it
// at the pending-registration pass and leave it at once. Main thread.
#include "Runtime/core/math/AABB.h"

#include <cstdint>
#include <vector>

class BaseRenderer;

struct SceneNode
{
    BaseRenderer* renderer = nullptr;
    AABB worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int32_t layer = 0;
    uint8_t willRender = 0;
    bool needsBoundsUpdate = false;
    uint16_t lodReserved = 0;
    uint16_t lodIndex = 0;
    int32_t lodMask = 0;
};

class RendererScene
{
public:
    // -1 while the scene is locked (during culling).
    int AddRenderer(BaseRenderer* renderer);
    // Moves the last node into the freed place and tells its renderer.
    void RemoveRenderer(int handle);
    void SetNodeBoundsDirty(int handle);
    SceneNode& GetNode(int handle) { return m_Nodes[size_t(handle)]; }
    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    const std::vector<int>& GetDirtyBounds() const { return m_DirtyBounds; }
    void ClearDirtyBounds();

    void SetLocked(bool locked) { m_Locked = locked; }
    bool IsLocked() const { return m_Locked; }
    void Clear();

private:
    std::vector<SceneNode> m_Nodes;
    std::vector<int> m_DirtyBounds;
    bool m_Locked = false;
};

RendererScene& GetRendererScene();
