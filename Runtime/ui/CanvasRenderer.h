#pragma once
// The canvas renderer (class 222): the native end of a UI graphic. It holds
// one mesh reference, its materials, texture, colour, clipping and cull flag,
// records what changed in a dirty word and registers with the canvas
// registry; the canvas copies the changes into its render instructions once
// per frame. Setters never rebuild. Main thread.
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Rect.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObject.h"

#include <cstdint>

class Material;
class Texture;

namespace UI
{
class Canvas;
class CanvasInstructionList;

// A renderer's link to one instruction of a canvas's list. The list side
// attaches and detaches it; a detached slot has no list and -1 elsewhere.
struct CanvasInstructionSlot
{
    CanvasInstructionList* list = nullptr;
    int32_t instructionIndex = -1;
    int32_t handleIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsAttached() const { return list != nullptr; }
    void Reset()
    {
        list = nullptr;
        instructionIndex = handleIndex = absoluteDepth = -1;
    }
};

// What the next sync copies from the renderer into its instructions.
enum CanvasRendererDirtyFlags : uint16_t
{
    kBoundsDirty = 0x001,
    kTransformDirty = 0x002,
    kLocalBoundsDirty = 0x004,
    kMaterialDirty = 0x008,
    kClipDirty = 0x010,
    kMeshDirty = 0x020,
    kColorDirty = 0x040,
    kGroupAlphaDirty = 0x080,
    kOrderDirty = 0x100,
    kCullDirty = 0x200,
    kForceSync = 0x400,
    kRebatch = 0x800,
    // Everything a fresh attachment refreshes (all but kForceSync).
    kAllDirtyButForceSync = 0xbff,
};

// At most this many sub-meshes of a renderer are drawn.
constexpr int kMaxCanvasRendererSubsets = 5;

// The sub-mesh a draw of index i uses: the last one past the end, 0 without any.
int ClampSubMeshIndex(const Mesh& mesh, int i);

class CanvasRenderer : public Velto::Component
{
    VELTO_OBJECT_CLASS(CanvasRenderer, Velto::Component, kClassCanvasRenderer, "CanvasRenderer", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;

    // No fields of its own.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool IsClipping() const { return m_ClipEnabled != 0; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    void SetHasPopInstruction(bool value);
    bool GetHasPopInstruction() const { return m_HasPopInstruction != 0; }

    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    void SetMaterialCount(int count);
    void SetMaterial(Material* material, int index);
    InstanceID GetMaterialID(int index) const;
    const dynamic_array<InstanceID>& GetMaterials() const { return m_Materials; }
    int GetPopMaterialCount() const { return static_cast<int>(m_PopMaterials.size()); }
    void SetPopMaterialCount(int count);
    void SetPopMaterial(Material* material, int index);
    const dynamic_array<InstanceID>& GetPopMaterials() const { return m_PopMaterials; }

    void SetTexture(Texture* texture);
    uint32_t GetTextureID() const { return m_TextureID; }
    bool IsAlphaTexture() const { return m_AlphaTexture != 0; }

    // Takes a reference to the mesh's shared data (null releases it). The
    // mesh copies its data before its next write while others hold it, so
    // what the renderer took never changes under it.
    void SetMesh(Mesh* mesh);
    SharedMeshData* GetSharedMeshData() const { return m_SharedMesh; }
    const dynamic_array<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    void Clear();

    bool GetCull() const { return m_Cull != 0; }
    void SetCull(bool value);
    int GetAbsoluteDepth() const { return m_MainSlot.absoluteDepth; }
    bool HasMoved() const
    {
        return (m_DirtyFlags & (kBoundsDirty | kTransformDirty | kLocalBoundsDirty | kForceSync)) != 0;
    }

    // Change tracking: OR the bits in and register with the canvas registry.
    void MarkDirty(uint16_t bits);
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    void ClearDirtyFlags() { m_DirtyFlags = 0; }

    Canvas* GetCanvas() const { return m_Canvas; }
    // Moves the renderer from its canvas's renderer list to the new one's.
    void SetCanvas(Canvas* canvas);
    // Looks the canvas up in the parents (the renderer's own game object first).
    Canvas* FindCanvas() const;
    CanvasInstructionSlot& GetMainSlot() { return m_MainSlot; }
    CanvasInstructionSlot& GetPopSlot() { return m_PopSlot; }
    int32_t GetVertexShare() const { return m_VertexShare; }
    int32_t GetIndexShare() const { return m_IndexShare; }
    void SetShares(int32_t vertices, int32_t indices)
    {
        m_VertexShare = vertices;
        m_IndexShare = indices;
    }

    // Engine messages.
    void OnTransformChanged(int mask);
    void OnCanvasGroupChanged() { MarkDirty(kGroupAlphaDirty | kRebatch); }

private:
    friend class CanvasRegistry;
    friend class Canvas;

    void ReleaseMesh();
    // Resort on the canvas and on its ancestors up to and including the
    // first one whose instruction list is not empty.
    void MarkCanvasChainForResort(Canvas* canvas);

    ColorRGBA m_Color;
    SharedMeshData* m_SharedMesh;
    MinMaxAABB m_LocalBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<InstanceID> m_Materials;
    dynamic_array<InstanceID> m_PopMaterials;
    uint32_t m_TextureID;
    uint8_t m_AlphaTexture;
    uint16_t m_DirtyFlags;
    uint8_t m_Cull;
    uint8_t m_ClipEnabled;
    Rectf m_ClipRect;
    uint8_t m_HasPopInstruction;
    Canvas* m_Canvas;
    // Place in m_Canvas's renderer list (-1: in none).
    int32_t m_CanvasListIndex;
    int32_t m_VertexShare;
    int32_t m_IndexShare;
    CanvasInstructionSlot m_MainSlot;
    CanvasInstructionSlot m_PopSlot;
    // Membership in the registry's dirty list of one canvas (index -1: none),
    // so that marking, removal and the check are O(1) and allocate nothing.
    Canvas* m_DirtyCanvas;
    int32_t m_DirtyIndex;
};
} // namespace UI
