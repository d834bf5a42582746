/*
 * Draws a camera's visible objects with a substitute shader, or as depth through their
 * shadow-caster passes. Both routes take either list form, turn it into one record per material
 * slot that has a usable subshader, sort the records by a packed key, and draw them with the
 * current camera's view matrix. The replacement route draws each pass of the chosen subshader
 * object by object, while the depth route gathers neighbours of equal state into batches. The
 * records point into the caller's list, so it must stay unchanged until the call returns. Separate
 * helpers turn spherical-harmonics lighting into shader vectors.
 */
#include "Runtime/camera/renderloops/ReplacementRendering.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/camera/renderloops/DrawBatcher.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderParserTypes.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <algorithm>
#include <cstring>

// A negative answer makes the callers here skip the slot. Without a replacement the object's own
// active subshader is used, and with a negative tag ID each object gets subshader 0. Otherwise the
// object's value for the tag is looked up first, and the replacement must have a subshader for
// that same value.
int FindReplacementSubShader(const Material* material, const Shader* objectShader, const Shader* replacement,
                             int tagID)
{
    if (replacement == nullptr)
        return objectShader != nullptr ? objectShader->GetActiveSubShaderIndex() : -1;
    if (tagID < 0)
        return 0;
    const int value = GetObjectTagValue(material, objectShader, tagID);
    if (value < 0)
        return -1;
    return replacement->FindSubShaderWithTag(tagID, value);
}

namespace
{
// One object and material to draw: 48 bytes.
struct DrawRecord
{
    uint32_t sortKey;
    // The full index, needed for drawing because the sort key keeps just its low five bits.
    int32_t subShader;
    Material* material;
    // Not owned; points at the caller's node, which has to outlive the draw loop.
    const VisibleNode* node;
    Shader* shader;
    int32_t materialIndex;
    uint32_t sortingKey;
    uint16_t drawItemTag;
    uint16_t subsetIndex;
};
// Holds with 8-byte pointers: the fields take 44 bytes and alignment pads them to 48. A new field
// or another order can change the size.
static_assert(sizeof(DrawRecord) == 48);

uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// From the top: 5 bits of subshader, 8 of static batch ID, 10 of depth (sign, exponent and one
// mantissa bit), 5 of material ID, then four zero bits. Subshader 1, batch 2, depth -10 and
// material ID 6 give 0x08160830. Higher bits of the IDs are cut off, so different batches or
// materials may share a key; it groups draws but does not identify them.
uint32_t MakeSortKey(int subShader, int staticBatchID, float viewDepth, const Material* material)
{
    const uint32_t id = material != nullptr ? uint32_t(material->GetInstanceID()) : 0u;
    // The depth is coarse: -8 and -11 fall into one step, -12 starts the next. Among negative
    // depths a larger magnitude gives a larger field, since the raw float bits are used.
    return (uint32_t(subShader & 31) << 27) | ((uint32_t(staticBatchID) & 0xFF) << 19) |
           (((FloatBits(viewDepth) >> 22) & 0x3FF) << 9) | (((id >> 1) & 31) << 4);
}

// Without a current camera the identity is used, so view depth is then simply the world z of the
// box centre.
Matrix4x4f CurrentWorldToCamera()
{
    Camera* camera = GetCameraManager().GetCurrentCamera();
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f(Matrix4x4f::IdentityTag{});
}

// Computes just the z row of the view transform on the centre of the world bounds, with w taken as
// 1; x and y are not needed for sorting.
float ViewDepth(const Matrix4x4f& view, const VisibleNode& node)
{
    const Vector3f& c = node.worldAABB.m_Center;
    return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

// Both list forms become (node, material index, material) triples.
template <typename Visit> void ForEachSlot(const dynamic_array<VisibleNode>& nodes, Visit visit)
{
    // Nodes carry no slots, so each renderer is asked for its materials; one with three slots is
    // visited three times. The material may be null, and the visitor has to handle that.
    for (const VisibleNode& node : nodes)
    {
        const int count = node.renderer->BaseGetMaterialCount();
        for (int i = 0; i < count; ++i)
            visit(node, i, node.renderer->BaseGetMaterial(i).Get(), node.renderer->BaseGetSubsetIndex(i));
    }
}

template <typename Visit> void ForEachSlot(const dynamic_array<RenderObjectData>& objects, Visit visit)
{
    // These records already stand for one slot each, so each is visited once with the material
    // stored at gather time. Its node pointer must not be null.
    for (const RenderObjectData& o : objects)
        visit(*o.node, int(o.materialIndex), o.material, int(o.subsetIndex));
}

template <typename List>
void ReplacementImpl(const List& list, Shader* replacement, const char* tagName, ShaderPassContext& context)
{
    // The runtime is dereferenced in the draw loop, so a shader without one draws nothing.
    if (replacement == nullptr || replacement->GetRuntime() == nullptr)
        return;
    // A null or empty name becomes -1, which selects subshader 0 for each slot instead of matching
    // tags.
    const int tagID = tagName != nullptr && tagName[0] != '\0' ? Prismel::GetShaderTagID(tagName) : -1;
    const Matrix4x4f view = CurrentWorldToCamera();
    Material* defaultMaterial = Material::GetDefaultMaterial();
    std::vector<DrawRecord> records;
    records.reserve(list.size() / 4);
    ForEachSlot(list, [&](const VisibleNode& node, int slot, Material* material, int subset) {
        // Slots without a material are still drawn here, with the default one; the depth pass
        // skips them.
        if (material == nullptr)
            material = defaultMaterial;
        if (material == nullptr)
            return;
        const int sub = FindReplacementSubShader(material, material->GetShader(), replacement, tagID);
        if (sub < 0)
            return;
        DrawRecord r;
        r.sortKey = MakeSortKey(sub, node.renderer->GetStaticBatchMeshID(), ViewDepth(view, node), material);
        r.subShader = sub;
        r.material = material;
        r.node = &node;
        r.shader = replacement;
        r.materialIndex = slot;
        r.sortingKey = node.renderer->GetSortingKey();
        r.drawItemTag = node.renderer->GetDrawItemTag();
        r.subsetIndex = uint16_t(subset);
        records.push_back(r);
    });
    // The renderer's sorting key outranks the packed key, and the draw-item tag settles what is
    // left. Records equal in all three come out in no fixed order, because std::sort is not
    // stable.
    std::sort(records.begin(), records.end(), [](const DrawRecord& a, const DrawRecord& b) {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.drawItemTag < b.drawItemTag;
    });
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    for (const DrawRecord& r : records)
    {
        SetLODFadeState(device, context, r.node->lodFade);
        const Prismel::SubShader& sub = *replacement->GetRuntime()->subShaders[size_t(r.subShader)];
        for (int p = 0; p < int(sub.passes.size()); ++p)
        {
            // The object's own material supplies the properties while the replacement supplies the
            // pass. A null result skips this pass, and the later passes are still tried.
            const VertexChannelBindings* channels = ApplyObjectPass(*r.material, replacement, r.subShader, p, context,
                                                                    r.node->renderer->GetCustomProperties());
            if (channels == nullptr)
                continue;
            SetObjectWorldMatrix(device, r.node->worldMatrix, uint32_t(r.node->transformType));
            r.node->renderer->Render(r.subsetIndex, *channels);
        }
    }
}

// Changes the caller's keyword set in place, so the caller must save and restore it. The disabling
// has to come first: two of the names in the list may be switched on again below, depending on the
// device and the quality settings.
void SetDirectionalShadowCasterKeywords(ShaderPassContext& context)
{
    static const char* const kOff[] = {"SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SCREEN", "SHADOWS_OFF",
                                       "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"};
    for (const char* name : kOff)
    {
        // A negative index means the name has no keyword, so there is nothing to clear.
        const int index = GetShaderKeywordIndex(name);
        if (index >= 0)
            context.keywords.Disable(index);
    }
    context.keywords.Enable(kKeywordShadowsDepth);
    if (GetGfxCaps().hasNativeShadowMap)
        context.keywords.Enable(kKeywordShadowsNative);
    const QualitySettings* quality = GetQualitySettingsPointer();
    if (quality != nullptr && quality->GetCurrent().shadowProjection == 1)
    {
        const int index = GetShaderKeywordIndex("SHADOWS_SPLIT_SPHERES");
        if (index >= 0)
            context.keywords.Enable(index);
    }
}

// What neighbouring records must share to be drawn in one batch. The defaults match no record, as
// a record's material is never null, so the first one always applies its pass.
struct DepthBatchState
{
    float lodFade = 0.0f;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    uint32_t hash = 0;
};

template <typename List>
void DepthPassImpl(const List& list, const ReplacementSpec& spec, bool staticBatchesOnly, ShaderPassContext& context)
{
    const Matrix4x4f view = CurrentWorldToCamera();
    std::vector<DrawRecord> records;
    records.reserve(list.size() / 2);
    ForEachSlot(list, [&](const VisibleNode& node, int slot, Material* material, int subset) {
        // Renderers that draw nothing but shadows must not appear in the camera's depth.
        if (material == nullptr || node.renderer->GetCastShadowsMode() == kRendererShadowsOnly)
            return;
        // Queue 2500 is still drawn; 2501 and above count as transparent and leave no depth.
        if (material->GetActualRenderQueue() > kRenderQueueOpaqueLast)
            return;
        Shader* shader = material->GetShader();
        const int sub = FindReplacementSubShader(material, shader, spec.shader, spec.tagID);
        if (sub < 0)
            return;
        Shader* drawShader = spec.shader != nullptr ? spec.shader : shader;
        int passIndex = 0;
        // Depth is drawn through the shadow-caster pass, so a subshader without one contributes
        // nothing.
        if (drawShader == nullptr || drawShader->GetShadowCasterPassToUse(sub, &passIndex) == nullptr)
            return;
        DrawRecord r;
        r.sortKey = MakeSortKey(sub, node.renderer->GetStaticBatchMeshID(), ViewDepth(view, node), material);
        r.subShader = sub;
        r.material = material;
        r.node = &node;
        r.shader = drawShader;
        r.materialIndex = slot;
        r.sortingKey = node.renderer->GetSortingKey();
        // Left at zero because this route's sort does not look at the tag.
        r.drawItemTag = 0;
        r.subsetIndex = uint16_t(subset);
        records.push_back(r);
    });
    // The keys are compared as signed numbers, so subshaders 16 to 31, whose top bit is set, come
    // before 0 to 15. Grouping by subshader is unaffected. The renderer's sorting key plays no
    // part here.
    std::sort(records.begin(), records.end(),
              [](const DrawRecord& a, const DrawRecord& b) { return int32_t(a.sortKey) < int32_t(b.sortKey); });

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    SetBuiltinVector(device, BuiltinVectorIndex("velto_LightShadowBias"), 0, 0, 0, 0);
    // The caster keywords are for this pass alone; the copy is put back once the last batch is
    // drawn.
    const ShaderKeywordSet savedKeywords = context.keywords;
    SetDirectionalShadowCasterKeywords(context);
    {
        DrawBatcher batcher(device, context);
        DepthBatchState current;
        const VertexChannelBindings* pass = nullptr;
        for (const DrawRecord& r : records)
        {
            DepthBatchState state;
            state.lodFade = r.node->lodFade;
            state.material = r.material;
            state.shader = r.shader;
            state.subShader = r.subShader;
            const ShaderPropertyBlock* block = r.node->renderer->GetCustomProperties();
            // Property blocks are compared by hash, not by content; objects without a block share
            // hash 0 and can batch together.
            state.hash = block != nullptr ? block->GetHash() : 0;
            // When just static batches may be merged, an object with batch mesh ID 0 first flushes
            // what is pending, so it does not join the objects before it.
            const bool ownBatch = staticBatchesOnly && r.node->renderer->GetStaticBatchMeshID() == 0;
            const bool differs = state.material != current.material || state.shader != current.shader ||
                                 state.subShader != current.subShader || state.hash != current.hash ||
                                 !SameLodFade(state.lodFade, current.lodFade);
            if (differs)
            {
                // Pending objects belong to the old state and must be drawn before the fade and
                // the pass change on the device.
                batcher.Flush();
                current = state;
                SetLODFadeState(device, context, state.lodFade);
                int passIndex = 0;
                Prismel::Pass* caster = r.shader->GetShadowCasterPassToUse(r.subShader, &passIndex);
                pass = caster != nullptr ? r.material->ApplyPass(*caster, context, r.shader, passIndex) : nullptr;
            }
            else if (ownBatch)
                batcher.Flush();
            // A pass that could not be applied leaves this null, and following objects of equal
            // state are skipped too, without another try.
            if (pass != nullptr)
                batcher.Add(*r.node->renderer, *r.node, r.subsetIndex, pass, true);
        }
        // Batches are otherwise flushed by the record after them, so the last one needs this call,
        // while the caster keywords are still set.
        batcher.Flush();
    }
    context.keywords = savedKeywords;
}
} // namespace

void RenderSceneShaderReplacement(const dynamic_array<VisibleNode>& nodes, Shader* replacement, const char* tagName,
                                  ShaderPassContext& context)
{
    ReplacementImpl(nodes, replacement, tagName, context);
}

void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, Shader* replacement,
                                  const char* tagName, ShaderPassContext& context)
{
    ReplacementImpl(objects, replacement, tagName, context);
}

void RenderSceneDepthPass(const dynamic_array<VisibleNode>& nodes, const ReplacementSpec& spec,
                          bool staticBatchesOnly, ShaderPassContext& context)
{
    DepthPassImpl(nodes, spec, staticBatchesOnly, context);
}

void RenderSceneDepthPass(const dynamic_array<RenderObjectData>& objects, const ReplacementSpec& spec,
                          bool staticBatchesOnly, ShaderPassContext& context)
{
    DepthPassImpl(objects, spec, staticBatchesOnly, context);
}

// The input holds nine coefficients per colour channel, red first. Rows 0 to 2 take the linear and
// constant terms, rows 3 to 5 four quadratic ones, and row 6 the last coefficient of each channel.
void ComputeSHConstants(const float sh[27], float out[7][4])
{
    for (int c = 0; c < 3; ++c)
    {
        const float* s = sh + 9 * c;
        // The term s[6] * (3z² - 1) is split: its -s[6] joins the constant here and 3 * s[6] goes
        // to the z² factor below. With s[0] = 1 and s[6] = 0.5 the two values are 0.5 and 1.5.
        out[c][0] = s[3], out[c][1] = s[1], out[c][2] = s[2], out[c][3] = s[0] - s[6];
        out[3 + c][0] = s[4], out[3 + c][1] = s[5], out[3 + c][2] = 3.0f * s[6], out[3 + c][3] = s[7];
    }
    out[6][0] = sh[8], out[6][1] = sh[17], out[6][2] = sh[26], out[6][3] = 1.0f;
}

void SetSHConstants(DrawBatcher& batcher, const float sh[27])
{
    // Objects already queued were added under the previous lighting, so they are drawn before the
    // vectors change.
    batcher.Flush();
    static const char* const kNames[7] = {"velto_SHAr", "velto_SHAg", "velto_SHAb", "velto_SHBr",
                                          "velto_SHBg", "velto_SHBb", "velto_SHC"};
    // The names are looked up on the first call and kept. Just the first element starts at -2, the
    // rest at 0, so testing it stands for all seven.
    static int indices[7] = {-2};
    if (indices[0] == -2)
        for (int i = 0; i < 7; ++i)
            indices[i] = BuiltinVectorIndex(kNames[i]);
    float v[7][4];
    ComputeSHConstants(sh, v);
    for (int i = 0; i < 7; ++i)
        batcher.SetPerObjectVector(indices[i], Vector4f(v[i][0], v[i][1], v[i][2], v[i][3]));
}
