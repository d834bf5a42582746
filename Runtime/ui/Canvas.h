#pragma once
// The canvas (class 223): turns a game-object subtree into one UI surface.
// A root canvas owns the render mode, camera, scale factor and reference
// pixels per unit and drives its rect transform over the screen or the
// camera's view; nested canvases batch their own renderers but inherit mode,
// camera and scale, and take their sorting from the nearest ancestor with
// override sorting. Each canvas owns one instruction list and one batch
// data, made and freed by the render-instruction side. Main thread.
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>

class Camera;
class Material;
class Transform;

namespace UI
{
class CanvasInstructionList;
class CanvasBatchData;
class CanvasRenderer;
class RectTransform;

enum RenderMode : int32_t
{
    kRenderOverlay = 0,
    kRenderCamera = 1,
    kRenderWorld = 2,
};

// The scale factor never goes below this, in the setter and in the load
// check alike: a zero or negative scale would divide the size by zero.
constexpr float kMinCanvasScaleFactor = 0.0001f;
constexpr float kMinReferencePixelsPerUnit = 0.0001f;

class Canvas : public Behaviour
{
    VELTO_OBJECT_CLASS(Canvas, Behaviour, kClassCanvas, "Canvas", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    // Version 2, after the behaviour part: int, PPtr (meta flags 0x800),
    // float, four bools, aligned to 4, int (0x1), SInt16 (0x1).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Derived values (walk the parent chain).
    Canvas* GetRootCanvas();
    const Canvas* GetRootCanvas() const;
    Canvas* GetSortingOwner();
    const Canvas* GetSortingOwner() const;
    RenderMode GetRenderMode() const; // effective: camera without a camera counts as overlay
    RenderMode GetStoredRenderMode() const { return static_cast<RenderMode>(m_RenderMode); }
    void SetRenderMode(RenderMode mode);
    bool IsRootCanvas() const { return m_Parent == nullptr; }
    Camera* GetWorldCamera() const; // the root's
    void SetWorldCamera(Camera* camera);
    float GetScaleFactor() const;
    void SetScaleFactor(float value);
    float GetReferencePixelsPerUnit() const;
    void SetReferencePixelsPerUnit(float value);
    bool GetPixelPerfect() const; // effective
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float value) { m_PlaneDistance = value; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    int GetRenderOrder() const;
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool value);
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    int GetSortingOrder() const;
    void SetSortingOrder(int value);
    int GetSortingLayerID() const;
    void SetSortingLayerID(int id);
    int GetSortingLayerValue() const; // of the sorting owner
    void UpdateSortingLayerValue();

    // Run-time hierarchy.
    Canvas* GetParentCanvas() const { return m_Parent; }
    dynamic_array<Canvas*>& GetChildren() { return m_Children; }
    const dynamic_array<Canvas*>& GetChildren() const { return m_Children; }
    void SortChildren();
    float GetOrderIndex() const { return m_OrderIndex; }
    void SetOrderIndex(float index) { m_OrderIndex = index; }

    // The union of this canvas's and its nested canvases' batch bounds.
    MinMaxAABB& GetBoundsCache() { return m_BoundsCache; }
    bool IsBoundsDirty() const { return m_BoundsDirty != 0; }
    void SetBoundsDirty(bool dirty) { m_BoundsDirty = dirty ? 1 : 0; }
    // The byte on this canvas and every canvas above it.
    void SetBoundsDirtyUpTheChain();

    CanvasInstructionList& GetInstructionList() { return *m_InstructionList; }
    const CanvasInstructionList& GetInstructionList() const { return *m_InstructionList; }
    CanvasBatchData& GetBatchData() { return *m_BatchData; }
    // Resort and rebatch of the instruction list.
    void SetResortAndRebatch();
    void SetResort();
    // World-to-local of the root canvas's transform into the instruction list.
    void UpdateRootSpaceMatrix();
    // The same after a move of the canvas's transform since the last one.
    void UpdateRootSpaceMatrixIfMoved();

    // Drives the root rect transform (placement: camera mode sits in front
    // of its camera); runs for every child canvas afterwards.
    void UpdateCanvasRectTransform(bool placement);
    void PlaceInFrontOfCamera();

    // Engine messages.
    void OnCanvasHierarchyChanged();
    void OnTransformChanged(int mask);
    // The canvas heard the transform change being sent now: a renderer it
    // draws that hears an inherited change in the same walk moved with it.
    bool MovedInCurrentChangeWalk() const;

    // The renderers that name this canvas as theirs (kept by
    // CanvasRenderer::SetCanvas), in no particular order.
    const dynamic_array<CanvasRenderer*>& GetRenderers() const { return m_Renderers; }

    // Comparators of the root list and of the children.
    static bool RootListLess(const Canvas* a, const Canvas* b);
    static bool ChildLess(const Canvas* a, const Canvas* b);

    // The shared material of UI drawing ("UI/Default"), made on first use.
    static Material* GetDefaultCanvasMaterial();
    // Whether material is the default material, without making it.
    static bool IsDefaultCanvasMaterial(const Material* material);

private:
    friend class CanvasRenderer;
    friend class CanvasRegistry;
    void Reparent();
    void ForgetRenderers();
    void LeaveCurrentPlace();
    void EnterPlaceUnder(Canvas* parent);
    RectTransform* GetRectTransform() const;

    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance;
    bool m_PixelPerfect;
    bool m_ReceivesEvents;
    bool m_OverrideSorting;
    bool m_OverridePixelPerfect;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;

    Canvas* m_Parent;
    dynamic_array<Canvas*> m_Children;
    dynamic_array<CanvasRenderer*> m_Renderers;
    float m_OrderIndex;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    int16_t m_SortingLayerValue;
    MinMaxAABB m_BoundsCache;
    uint8_t m_BoundsDirty;
    uint8_t m_RootSpaceMoved;
    // Set when the registry adds a dirty renderer, cleared when it syncs the
    // set: a quiet canvas skips the lookup.
    uint8_t m_MayHaveDirtyRenderers;
    uint32_t m_MovedInWalk;
    CanvasInstructionList* m_InstructionList;
    CanvasBatchData* m_BatchData;
};

template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", 0x800);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 0x1);
}

// What the canvas and renderer classes call of the render-instruction side
// (defined with the instruction list and batch data). A canvas makes its
// list and batch data when it is made and frees them when it goes.
CanvasInstructionList* CreateCanvasInstructionList(MemoryLabel label);
void DestroyCanvasInstructionList(CanvasInstructionList* list);
CanvasBatchData* CreateCanvasBatchData(MemoryLabel label);
void DestroyCanvasBatchData(CanvasBatchData* batchData);

enum CanvasInstructionListFlags : uint16_t
{
    kInstructionListRebatch = 0x2,
    kInstructionListResort = 0x4,
};
uint16_t GetInstructionListFlags(const CanvasInstructionList& list);
void SetInstructionListFlags(CanvasInstructionList& list, uint16_t flags); // ORs them in
bool IsInstructionListEmpty(const CanvasInstructionList& list);
// The batch whose build reads the list's instructions; every change to them
// waits for it first.
void SetInstructionListReader(CanvasInstructionList& list, CanvasBatchData* reader);
void SetInstructionListRootSpaceMatrix(CanvasInstructionList& list, const Matrix4x4f& worldToRoot);
// Detaches every slot, releases the meshes held, empties the list.
void ReleaseInstructionList(CanvasInstructionList& list);
// Detaches one renderer slot from whatever list holds it (nothing when detached).
struct CanvasInstructionSlot;
void DetachCanvasInstructionSlot(CanvasInstructionSlot& slot);
// Copies a renderer's dirty state into its instructions and clears its bits.
class CanvasRenderer;
void SyncRenderer(CanvasRenderer& renderer);
// The per-frame canvas update: resort, sync, start the batch build; then
// the child canvases.
void UpdateCanvas(Canvas& canvas, bool driveRect);
// Waits for the build, then gives back the sub-batch blocks and the buffers.
void ReleaseBatchData(CanvasBatchData& batchData);
// Drawing: the overlay pass, and queuing as intermediate renderers (camera
// null: every camera). The counter orders the batches of one hook call.
void DrawOverlayCanvas(Canvas& canvas);
void QueueCanvas(Canvas& canvas, Camera* camera, uint16_t& counter, bool force);
} // namespace UI
