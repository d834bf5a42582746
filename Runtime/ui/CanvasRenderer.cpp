/*
 * Records what changes on a UI graphic and leaves the copying to the canvas's sync. A setter
 * stores its value and calls MarkDirty, which gathers the bits and enters the renderer in the
 * registry's dirty set. Changes to the order or number of instructions (parent, sibling order, pop
 * instruction) ask for a resort of the list instead. SetCanvas keeps m_Canvas and
 * m_CanvasListIndex in step with the canvas's own renderer array. Destruction follows a fixed
 * order: slots, contents, dirty set, then the canvas's array.
 */
#include "Runtime/ui/CanvasRenderer.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasModule.h"

#include <algorithm>

namespace UI
{
VELTO_IMPLEMENT_OBJECT_CLASS(CanvasRenderer)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(CanvasRenderer)

namespace
{
constexpr int kAlphaOnlyTextureFormat = 1;
const char* const kMaterialIndexOutOfBounds = "Failed setting material. Index is out of bounds.";

void RendererTransformChangedHandler(Object* receiver, int, MessageData* data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data->GetInt());
}

void RendererCanvasGroupChangedHandler(Object* receiver, int, MessageData*)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}

// Returns true only when the stored ID changed, so callers mark nothing dirty for a repeated
// material or a bad index. With two materials, indices 0 and 1 are accepted and 2 fails. A null
// material is stored as ID 0.
bool SetMaterialAt(dynamic_array<InstanceID>& materials, Material* material, int index)
{
    VELTO_FAIL_IF_V(index < 0 || index >= static_cast<int>(materials.size()), kMaterialIndexOutOfBounds, false);
    const InstanceID id = material != nullptr ? material->GetInstanceID() : 0;
    if (materials[index] == id)
        return false;
    materials[index] = id;
    return true;
}

bool ResizeMaterials(dynamic_array<InstanceID>& materials, int count)
{
    // A negative count from script would turn into a huge unsigned size.
    count = std::max(count, 0);
    if (count == static_cast<int>(materials.size()))
        return false;
    // Added entries start at 0, the same value a null material leaves.
    materials.resize_initialized(static_cast<size_t>(count), 0);
    return true;
}
} // namespace

// With three sub-meshes, index 7 gives 2. The zero check comes first because count - 1 would
// otherwise give -1. A negative index is passed through unchanged when there are sub-meshes.
int ClampSubMeshIndex(const Mesh& mesh, int i)
{
    const int count = static_cast<int>(mesh.GetSubMeshCount());
    if (count == 0)
        return 0;
    return std::min(i, count - 1);
}

CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Velto::Component(label, mode), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_SharedMesh(nullptr), m_SubMeshes(label),
      m_Materials(label), m_PopMaterials(label), m_TextureID(0), m_AlphaTexture(0), m_DirtyFlags(0), m_Cull(0),
      m_ClipEnabled(0), m_ClipRect(0.0f, 0.0f, 0.0f, 0.0f), m_HasPopInstruction(0), m_Canvas(nullptr),
      m_CanvasListIndex(-1), m_VertexShare(0), m_IndexShare(0), m_DirtyCanvas(nullptr), m_DirtyIndex(-1)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // Does nothing if OnBeforeDestroy already ran; otherwise it takes the renderer out of the
    // canvas's array, which would be left with a dangling pointer.
    SetCanvas(nullptr);
    ReleaseMesh();
    m_SubMeshes.clear_dealloc();
    m_Materials.clear_dealloc();
    m_PopMaterials.clear_dealloc();
}

void CanvasRenderer::InitializeClass()
{
    RegisterMessageHandler(kClassCanvasRenderer, kOnTransformChanged, &RendererTransformChangedHandler,
                           kMessageParamInt);
    RegisterMessageHandler(kClassCanvasRenderer, kOnCanvasGroupChanged, &RendererCanvasGroupChangedHandler,
                           kMessageParamNone);
}

// The bits are kept even when there is no registry to enter the renderer in.
void CanvasRenderer::MarkDirty(uint16_t bits)
{
    m_DirtyFlags |= bits;
    if (CanvasRegistry* registry = GetCanvasRegistryPtr())
        registry->AddDirtyRenderer(m_Canvas, this);
}

// Changes only the canvas's renderer array; the dirty set and the instruction slots are left to
// the caller.
void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    if (m_Canvas != nullptr)
    {
        // The last entry takes the place of the one leaving.
        dynamic_array<CanvasRenderer*>& list = m_Canvas->m_Renderers;
        const size_t index = static_cast<size_t>(m_CanvasListIndex);
        VELTO_ASSERT(index < list.size() && list[index] == this);
        CanvasRenderer* last = list.back();
        // With [A, B, C, D], removing B gives [A, D, C], and D's index becomes 1. When the leaving
        // renderer is itself the last entry, these writes change nothing and its index is reset
        // below.
        list[index] = last;
        last->m_CanvasListIndex = m_CanvasListIndex;
        list.pop_back();
    }
    m_Canvas = canvas;
    m_CanvasListIndex = -1;
    if (canvas != nullptr)
    {
        m_CanvasListIndex = static_cast<int32_t>(canvas->m_Renderers.size());
        canvas->m_Renderers.push_back(this);
    }
}

Canvas* CanvasRenderer::FindCanvas() const
{
    Velto::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? static_cast<Canvas*>(FindComponentInParents(*go, kClassCanvas)) : nullptr;
}

// If C is nested in B and B in A, and only A has instructions, all three are marked and the search
// ends at A. If C has instructions, only C is marked. Null is accepted, so callers can pass a
// failed lookup.
void CanvasRenderer::MarkCanvasChainForResort(Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    canvas->SetResort();
    // A canvas that draws nothing yet has no placeholder in the canvases
    // above it: they resort too, up to the first one that draws something.
    if (!IsInstructionListEmpty(canvas->GetInstructionList()))
        return;
    for (Canvas* up = canvas->GetParentCanvas(); up != nullptr; up = up->GetParentCanvas())
    {
        up->SetResort();
        if (!IsInstructionListEmpty(up->GetInstructionList()))
            break;
    }
}

// Setters ---------------------------------------------------------------------

void CanvasRenderer::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    MarkDirty(kColorDirty | kRebatch);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The rect is compared only while clipping is on: DisableRectClipping keeps the old rect, and
    // enabling the same one again must still be recorded.
    if (m_ClipEnabled && m_ClipRect.x == rect.x && m_ClipRect.y == rect.y && m_ClipRect.width == rect.width &&
        m_ClipRect.height == rect.height)
        return;
    m_ClipRect = rect;
    m_ClipEnabled = 1;
    MarkDirty(kClipDirty | kRebatch);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_ClipEnabled)
        return;
    m_ClipEnabled = 0;
    MarkDirty(kClipDirty | kRebatch);
}

void CanvasRenderer::SetHasPopInstruction(bool value)
{
    if (value == (m_HasPopInstruction != 0))
        return;
    m_HasPopInstruction = value ? 1 : 0;
    // The pop instruction is a second entry in the list, so its coming or going needs the
    // renderers attached anew, which a dirty bit does not ask for. Without a canvas only the flag
    // is kept.
    if (m_Canvas != nullptr)
        m_Canvas->SetResort();
}

void CanvasRenderer::SetMaterialCount(int count)
{
    if (ResizeMaterials(m_Materials, count))
        MarkDirty(kMaterialDirty | kRebatch);
}

void CanvasRenderer::SetMaterial(Material* material, int index)
{
    if (SetMaterialAt(m_Materials, material, index))
        MarkDirty(kMaterialDirty | kRebatch);
}

InstanceID CanvasRenderer::GetMaterialID(int index) const
{
    // An index out of range gives 0, just like an entry without a material.
    return index >= 0 && index < GetMaterialCount() ? m_Materials[index] : 0;
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    if (ResizeMaterials(m_PopMaterials, count))
        MarkDirty(kMaterialDirty | kRebatch);
}

void CanvasRenderer::SetPopMaterial(Material* material, int index)
{
    if (SetMaterialAt(m_PopMaterials, material, index))
        MarkDirty(kMaterialDirty | kRebatch);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    uint32_t id = 0;
    uint8_t alpha = 0;
    if (texture != nullptr)
    {
        id = texture->GetTextureID();
        // The class is checked before the cast, so only a 2D texture can set the alpha flag.
        if (texture->GetClassID() == kClassTexture2D &&
            static_cast<Texture2D*>(texture)->GetTextureFormat() == kAlphaOnlyTextureFormat)
            alpha = 1;
    }
    if (id == m_TextureID && alpha == m_AlphaTexture)
        return;
    m_TextureID = id;
    m_AlphaTexture = alpha;
    MarkDirty(kMaterialDirty | kRebatch);
}

void CanvasRenderer::ReleaseMesh()
{
    if (m_SharedMesh != nullptr)
    {
        m_SharedMesh->Release(kMemVertexData);
        m_SharedMesh = nullptr;
    }
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // There is no early exit for an unchanged mesh: its shared data, bounds and sub-meshes are
    // read again on each call. A null mesh leaves default bounds and no sub-meshes.
    ReleaseMesh();
    m_SubMeshes.clear();
    m_LocalBounds = MinMaxAABB();
    if (mesh != nullptr)
    {
        // A reference, not a copy: the mesh unshares before it writes again.
        m_SharedMesh = mesh->AcquireSharedMeshData();
        const AABB& box = mesh->GetLocalAABB();
        m_LocalBounds = MinMaxAABB(box.GetMin(), box.GetMax());
        const int count = static_cast<int>(mesh->GetSubMeshCount());
        for (int i = 0; i < count; ++i)
            m_SubMeshes.push_back(mesh->GetSubMesh(static_cast<uint32_t>(ClampSubMeshIndex(*mesh, i))));
    }
    MarkDirty(kBoundsDirty | kLocalBoundsDirty | kMeshDirty | kRebatch);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    SetMaterialCount(0);
    SetTexture(nullptr);
    // The material count and texture setters mark nothing when already empty, so everything is
    // marked here regardless, with kForceSync on top. The clip rect, cull flag and pop materials
    // keep their values.
    MarkDirty(kBoundsDirty | kLocalBoundsDirty | kMaterialDirty | kMeshDirty | kColorDirty | kForceSync | kRebatch);
}

void CanvasRenderer::SetCull(bool value)
{
    if (value == (m_Cull != 0))
        return;
    m_Cull = value ? 1 : 0;
    MarkDirty(kCullDirty | kRebatch);
}

// Messages ----------------------------------------------------------------------

void CanvasRenderer::OnTransformChanged(int mask)
{
    // The whole canvas moved (it heard this walk before us): the instruction
    // keeps its place among the batches, only its matrix and bounds change.
    // They are kept in the root canvas's space, so a move of the root canvas
    // itself changes nothing of them: the draw takes the root's matrix.
    if ((mask & kInheritedChange) && m_Canvas != nullptr && m_Canvas->MovedInCurrentChangeWalk() &&
        !(m_Canvas->GetRenderMode() != kRenderWorld && m_Canvas->GetPixelPerfect()))
    {
        // kRebatch is left out on purpose of the bits here, since the batches stay as they are.
        if (!m_Canvas->GetRootCanvas()->MovedInCurrentChangeWalk())
            MarkDirty(kBoundsDirty | kTransformDirty | kClipDirty);
        return;
    }

    if (mask & kParentChanged)
    {
        // Comes before SetCanvas because the removal needs the old canvas, which SetCanvas
        // overwrites.
        if (CanvasRegistry* registry = GetCanvasRegistryPtr())
            registry->RemoveDirtyRenderer(m_Canvas, this);
        SetCanvas(FindCanvas());
        if (m_Canvas != nullptr)
        {
            m_Canvas->SetResort();
            // The main slot can still sit in the former canvas's list. That list must resort as
            // well, or it would keep an instruction for a renderer that has moved away.
            if (m_MainSlot.IsAttached() && m_MainSlot.list != &m_Canvas->GetInstructionList())
                SetInstructionListFlags(*m_MainSlot.list, kInstructionListResort);
            MarkCanvasChainForResort(m_Canvas);
        }
        else if (m_MainSlot.IsAttached())
        {
            SetInstructionListFlags(*m_MainSlot.list, kInstructionListResort);
        }
    }

    // Instructions follow hierarchy order, so a new sibling position needs a resort; a detached
    // slot has no position to correct.
    if ((mask & kSiblingOrderChanged) && m_MainSlot.IsAttached())
        SetInstructionListFlags(*m_MainSlot.list, kInstructionListResort);

    if ((mask & (kPositionChanged | kRotationChanged | kScaleChanged)) && m_Canvas != nullptr &&
        m_Canvas->GetRenderMode() != kRenderWorld && m_Canvas->GetPixelPerfect())
    {
        // On a pixel-perfect canvas outside world mode, a plain move, turn or scale is announced
        // as a change of dimensions, so listeners to that message on the game object respond to it
        // too.
        if (Velto::GameObject* go = GetGameObjectPtr())
            go->SendMessage(kOnRectTransformDimensionsChange);
    }

    // A pending resort attaches the renderer afresh, and that refreshes these bits anyway.
    if (m_MainSlot.IsAttached() && (GetInstructionListFlags(*m_MainSlot.list) & kInstructionListResort))
        return;
    MarkDirty(kBoundsDirty | kTransformDirty | kClipDirty | kRebatch);
}

// Object operations -------------------------------------------------------------

void CanvasRenderer::OnBeforeDestroy()
{
    // Detaching first makes the lists drop their handles to the slots, which are members of this
    // object, along with the instructions' mesh references.
    DetachCanvasInstructionSlot(m_MainSlot);
    DetachCanvasInstructionSlot(m_PopSlot);
    Clear();
    // Has to follow Clear, whose MarkDirty calls enter the renderer in a dirty set again; removed
    // earlier, it would leave a pointer to a destroyed object there. m_DirtyCanvas names the
    // canvas whose set holds it.
    if (CanvasRegistry* registry = GetCanvasRegistryPtr())
        registry->RemoveDirtyRenderer(m_DirtyCanvas, this);
    SetCanvas(nullptr);
    Super::OnBeforeDestroy();
}

void CanvasRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // An attached renderer already has its canvas and its place in the list, so it needs neither
    // the lookup nor a resort.
    if (!IsActive() || (mode & 1) || m_MainSlot.IsAttached())
        return;
    SetCanvas(FindCanvas());
    MarkCanvasChainForResort(m_Canvas);
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The resort attaches the renderer again and so refreshes its instructions; a detached one has
    // none to refresh.
    if (m_MainSlot.IsAttached())
        SetInstructionListFlags(*m_MainSlot.list, kInstructionListResort);
}
} // namespace UI
