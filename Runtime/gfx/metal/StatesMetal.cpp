// Render state of the Metal device: transforms, the shared state objects,
// the pipeline-state and depth-stencil caches and the dynamic raster state
// applied to the encoder before a draw.
#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/metal/DeviceMetal.h"

#include <cstdio>
#include <cstring>

namespace
{
// Returns one shared record per distinct description, keyed by its raw bytes, so equal bytes give
// the same pointer and the setters below can compare pointers instead of contents. Desc must be
// trivially copyable, and its padding bytes count as part of the key.
template <typename Map, typename Desc> auto* InternState(Map& map, const Desc& desc)
{
    std::array<uint8_t, sizeof(Desc)> key;
    std::memcpy(key.data(), &desc, sizeof(Desc));
    auto it = map.records.find(key);
    if (it != map.records.end())
        return it->second;
    auto* record = new typename Map::RecordType;
    record->sourceState = desc;
    map.records.emplace(key, record);
    return record;
}

// Turns a key struct into a byte array for the cache maps. Padding is copied as well, so callers
// zero the whole struct before filling in its fields.
template <typename T> std::array<uint8_t, sizeof(T)> KeyBytes(const T& key)
{
    std::array<uint8_t, sizeof(T)> bytes;
    std::memcpy(bytes.data(), &key, sizeof(T));
    return bytes;
}
} // namespace

// ---- tables -----------------------------------------------------------------------------------------
mtl::BlendFactor BlendFactorMetal(int factor)
{
    static const mtl::BlendFactor kTable[] = {
        mtl::BlendFactorZero,
        mtl::BlendFactorOne,
        mtl::BlendFactorDestinationColor,
        mtl::BlendFactorSourceColor,
        mtl::BlendFactorOneMinusDestinationColor,
        mtl::BlendFactorSourceAlpha,
        mtl::BlendFactorOneMinusSourceColor,
        mtl::BlendFactorDestinationAlpha,
        mtl::BlendFactorOneMinusDestinationAlpha,
        mtl::BlendFactorSourceAlphaSaturated,
        mtl::BlendFactorOneMinusSourceAlpha,
    };
    return factor >= 0 && factor <= 10 ? kTable[factor] : mtl::BlendFactorOne;
}

mtl::BlendOperation BlendOperationMetal(int op)
{
    // The cast relies on operations 0 to 4 having the same numbers in both enums; anything else
    // becomes Add.
    return op >= 0 && op <= 4 ? static_cast<mtl::BlendOperation>(op) : mtl::BlendOperationAdd;
}

mtl::CompareFunction CompareFunctionMetal(int func)
{
    // Both 0 and 8 map to Always. The stencil code further down also reads 0 as "no test for this
    // face", so it never passes 0 in for a stencil.
    static const mtl::CompareFunction kTable[] = {
        mtl::CompareFunctionAlways,    mtl::CompareFunctionNever,   mtl::CompareFunctionLess,
        mtl::CompareFunctionEqual,     mtl::CompareFunctionLessEqual, mtl::CompareFunctionGreater,
        mtl::CompareFunctionNotEqual,  mtl::CompareFunctionGreaterEqual, mtl::CompareFunctionAlways,
    };
    return func >= 0 && func <= 8 ? kTable[func] : mtl::CompareFunctionAlways;
}

mtl::StencilOperation StencilOperationMetal(int op)
{
    // Numbers 0 to 7 are cast directly and so must match Metal's order; others leave the stencil
    // value unchanged.
    return op >= 0 && op <= 7 ? static_cast<mtl::StencilOperation>(op) : mtl::StencilOperationKeep;
}

// Picks a format by counting up from the smallest one in a run of consecutive enum values: format
// 0 with dimension 3 is Float + 2, which is Float3. Unsupported combinations return Invalid.
mtl::VertexFormat VertexFormatMetal(int format, int dimension)
{
    switch (format)
    {
        case 0:
            return dimension >= 1 && dimension <= 4
                       ? static_cast<mtl::VertexFormat>(mtl::VertexFormatFloat + (dimension - 1))
                       : mtl::VertexFormatInvalid;
        case 1:
            // This run starts at two components, so dimension 1 has no entry and is rejected, as
            // in case 3.
            return dimension >= 2 && dimension <= 4
                       ? static_cast<mtl::VertexFormat>(mtl::VertexFormatHalf2 + (dimension - 2))
                       : mtl::VertexFormatInvalid;
        case 2:
            // The dimension is ignored: this format always reads four normalized bytes.
            return mtl::VertexFormatUChar4Normalized;
        case 3:
            return dimension >= 2 && dimension <= 4
                       ? static_cast<mtl::VertexFormat>(mtl::VertexFormatUChar2 + (dimension - 2))
                       : mtl::VertexFormatInvalid;
        default:
            return mtl::VertexFormatInvalid;
    }
}

// ---- state objects ----------------------------------------------------------------------------------
DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return InternState(m_BlendStates, state);
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    return InternState(m_DepthStates, state);
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return InternState(m_StencilStates, state);
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return InternState(m_RasterStates, state);
}

// Comparing pointers is enough because CreateRasterState hands out one record per description. The
// dirty flag delays the encoder calls until ApplyDepthStencilAndRaster, so several changes between
// draws cost one update.
void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state == m_Raster)
        return;
    m_Raster = state;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_Depth)
        return;
    // The depth state matters in two places: the depth-stencil object, refreshed through the flag
    // below, and the pipeline key, which reads its depthWrite.
    m_Depth = state;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference value is compared separately because it is no part of the cached object.
    // Changing only the reference still sets the flag, and the next apply finds the same object
    // again and sends the new number.
    if (state == m_Stencil && stencilRef == m_StencilRef)
        return;
    m_Stencil = state;
    m_StencilRef = stencilRef;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    // The mode takes part in choosing the front-face winding, so a change must resend the raster
    // state even when the state pointer stays the same.
    if (enable != m_UserBackfaceMode)
        m_RasterDirty = true;
    m_UserBackfaceMode = enable;
}

void GfxDeviceMetal::SetForceCullMode(int cullMode)
{
    // A value of -1 means no override, leaving the cull mode of the raster state in force.
    if (cullMode != m_ForcedCullMode)
        m_RasterDirty = true;
    m_ForcedCullMode = cullMode;
}

void GfxDeviceMetal::SetInvertWinding(bool invert)
{
    if (invert != m_TransformWindingFlip)
        m_RasterDirty = true;
    m_TransformWindingFlip = invert;
}

void GfxDeviceMetal::SetWireframe(bool wire)
{
    if (wire != m_Wireframe)
        m_RasterDirty = true;
    m_Wireframe = wire;
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    // These are added to the biases of the current raster state when it is applied; they do not
    // replace them. The flag is set without comparing old and new values.
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
    m_RasterDirty = true;
}

// ---- transforms -------------------------------------------------------------------------------------
void GfxDeviceMetal::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    // Bit 1 marks a changed world matrix, bit 2 a changed view and bit 4 a changed projection.
    m_TransformDirty |= 1u;
}

void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    // Sets both the view and world bits, because the world matrix is reset to identity below. A
    // caller must therefore set the view first and the world matrix after it.
    m_TransformDirty |= 3u;
    m_View = matrix;
    std::memcpy(m_BuiltinParams.matrices[kShaderMatView].m, matrix.GetPtr(), sizeof(float) * 16);
    // The product uses the device projection as it stands now. SetProjectionMatrix does not
    // rebuild it, so the projection has to be set before the view for both to be reflected here.
    m_ViewProjection = m_DeviceProjection * matrix;
    std::memcpy(m_BuiltinParams.matrices[kShaderMatViewProj].m, m_ViewProjection.GetPtr(), sizeof(float) * 16);
    m_World = Matrix4x4f(Matrix4x4f::IdentityTag());
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionAsPassed = matrix;
    // The matrix is kept twice: as the caller passed it, and as a copy converted in place to the
    // device's conventions, including the current inversion flag. The shader parameter receives
    // the converted one.
    m_DeviceProjection = matrix;
    CalculateDeviceProjectionMatrix(m_DeviceProjection, GetGfxCaps().usesGLProjection, m_InvertProjectionMatrix);
    std::memcpy(m_BuiltinParams.matrices[kShaderMatProj].m, m_DeviceProjection.GetPtr(), sizeof(float) * 16);
    m_TransformDirty |= 4u;
}

void GfxDeviceMetal::GetWorldViewMatrix(Matrix4x4f& matrix) const
{
    // The product is computed only when world or view has changed since the last call. The method
    // is const, so the cached matrix and its bits are written through a const_cast; bit 4 is left
    // set because the projection plays no part here.
    if (m_TransformDirty & 3u)
    {
        GfxDeviceMetal* self = const_cast<GfxDeviceMetal*>(this);
        self->m_WorldView = m_View * m_World;
        self->m_TransformDirty &= ~3u;
    }
    matrix = m_WorldView;
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool enable)
{
    // This early return is essential: the negation below toggles the sign, so running it again for
    // an unchanged flag would undo the inversion.
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    float* m = m_DeviceProjection.GetPtr();
    // With column-major storage these four entries form the second row, which produces clip-space
    // y. Negating them mirrors the image vertically without converting the projection again.
    m[1] = -m[1], m[5] = -m[5], m[9] = -m[9], m[13] = -m[13];
    m_TransformDirty |= 4u;
    // The inversion flag feeds both the winding choice and the depth-stencil key, so both groups
    // have to be sent again.
    m_RasterDirty = m_DepthStencilDirty = true;
}

// ---- pipeline states --------------------------------------------------------------------------------
namespace
{
const VertexChannelsLayout& LayoutOf(const VertexDeclaration* declaration)
{
    // A declaration pointer is treated as the address of a channel layout and dereferenced at
    // once, so it must not be null.
    return *reinterpret_cast<const VertexChannelsLayout*>(declaration);
}

// Tells whether an attachment counts as absent for pipeline purposes: either no surface, or one
// flagged as having no storage. The null test must come first, as the flags are read through the
// pointer.
bool IsDummy(const RenderSurfaceBase* s)
{
    return s == nullptr || (s->flags & kMetalSurfaceNoStorage) != 0;
}
} // namespace

void GfxDeviceMetal::BuildPipelineKey(PipelineKey& key, const VertexStreamSource* streams, int streamCount,
                                      const VertexDeclaration* declaration,
                                      const VertexChannelBindings& bindings) const
{
    // The key is later compared byte by byte, so padding, unused strides and unused colour slots
    // all need a fixed value. Without this, identical setups could miss the cache.
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.vertexProgram = m_Programs[kShaderVertex];
    key.fragmentProgram = m_Programs[kShaderFragment];
    key.declaration = declaration;
    key.blend = m_Blend;
    key.bindings = bindings;
    // At most four streams enter the key; slots without a stream keep stride 0, which
    // GetPipelineState takes as "no layout".
    for (int s = 0; s < streamCount && s < 4; ++s)
        key.strides[s] = static_cast<uint8_t>(streams[s].stride);
    const RenderTargetSetup& setup = m_Active.setup;
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        auto* c = static_cast<const RenderSurfaceMetal*>(setup.color[i]);
        // Format 0 stands for no attachment, and GetPipelineState skips the blend setup for it.
        key.colorFormats[i] = !IsDummy(c) && c->texture ? uint64_t(c->texture->GetPixelFormat()) : 0;
    }
    auto* depth = static_cast<const RenderSurfaceMetal*>(setup.depth);
    if (!IsDummy(depth))
    {
        key.depthFormat = depth->texture ? uint64_t(depth->texture->GetPixelFormat()) : 0;
        // The stencil format comes from the surface's second texture, and only if the surface is
        // not marked as a colour surface. Otherwise it stays 0 and hasStencil is 0 too.
        key.stencilFormat =
            !depth->colorSurface && depth->secondTexture ? uint64_t(depth->secondTexture->GetPixelFormat()) : 0;
    }
    const RenderSurfaceBase* color0 = setup.color[0];
    // The first colour surface decides the sample count for the whole pipeline; without one it is
    // 1.
    key.sampleCount = color0 != nullptr ? static_cast<uint32_t>(color0->samples) : 1u;
    key.depthWrite = m_Depth != nullptr ? m_Depth->sourceState.depthWrite : 0;
    key.hasStencil = key.stencilFormat != 0 ? 1 : 0;
    const VertexChannelsLayout& layout = LayoutOf(declaration);
    // Shader inputs from 12 upward are the vertex attributes, so input 12 is attribute 0. An input
    // the shader wants but the mesh lacks, through a bad channel number or a channel of dimension
    // 0, marks the key as needing the default input.
    for (int t = 12; t < kVertexShaderInputCount; ++t)
    {
        if (!(bindings.targetMask & (1u << t)))
            continue;
        const int channel = bindings.channels[t];
        if (channel < 0 || channel >= kVertexChannelCount || layout.channels[channel].dimension == 0)
            key.needsDefaultInput = 1;
    }
}

// Looks the key up and builds the pipeline on a miss. The map keeps ownership and the caller gets
// a plain pointer, which may be null. The key must describe the render targets that are active
// now, because the colour count is read from m_Active and not from the key.
mtl::RenderPipelineState* GfxDeviceMetal::GetPipelineState(const PipelineKey& key)
{
    const auto bytes = KeyBytes(key);
    auto it = m_Pipelines.find(bytes);
    // A failed build is cached as null, so the same key returns null again without another attempt
    // or another log message.
    if (it != m_Pipelines.end())
        return it->second.get();

    mtl::RenderPipelineDescriptor desc;
    desc.depthAttachmentPixelFormat = static_cast<mtl::PixelFormat>(key.depthFormat);
    desc.stencilAttachmentPixelFormat = static_cast<mtl::PixelFormat>(key.stencilFormat);
    desc.sampleCount = key.sampleCount;
    for (int i = 0; i < m_Active.setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        mtl::RenderPipelineColorAttachmentDescriptor& c = desc.colorAttachments[i];
        c.pixelFormat = static_cast<mtl::PixelFormat>(key.colorFormats[i]);
        if (key.blend == nullptr || key.colorFormats[i] == 0)
            continue;
        const GfxBlendState& b = key.blend->sourceState;
        // One, Zero and Add give source * 1 + destination * 0, which is just the source, so
        // blending can stay off.
        const bool opaque = b.srcBlend == 1 && b.dstBlend == 0 && b.srcBlendAlpha == 1 && b.dstBlendAlpha == 0 &&
                            b.blendOp == 0 && b.blendOpAlpha == 0;
        // A partial write mask also turns blending on, because the mask is assigned only after the
        // early continue. With opaque factors and mask 7, the colour is still the plain source,
        // but the mask gets set.
        c.blendingEnabled = !opaque || b.renderTargetWriteMask != 15;
        if (!c.blendingEnabled)
            continue;
        c.rgbBlendOperation = BlendOperationMetal(b.blendOp);
        c.alphaBlendOperation = BlendOperationMetal(b.blendOpAlpha);
        c.sourceRGBBlendFactor = BlendFactorMetal(b.srcBlend);
        c.sourceAlphaBlendFactor = BlendFactorMetal(b.srcBlendAlpha);
        c.destinationRGBBlendFactor = BlendFactorMetal(b.dstBlend);
        c.destinationAlphaBlendFactor = BlendFactorMetal(b.dstBlendAlpha);
        c.writeMask = b.renderTargetWriteMask;
    }
    if (key.vertexProgram != nullptr)
        desc.vertexFunction = key.vertexProgram->GetFunction();
    if (key.fragmentProgram != nullptr)
    {
        desc.fragmentFunction = key.fragmentProgram->GetFunction();
        // The label is read only while building, so renaming a program later does not change
        // pipelines already in the cache.
        if (!key.fragmentProgram->GetLabel().empty())
            desc.label = key.fragmentProgram->GetLabel();
    }

    desc.vertexDescriptor = std::make_shared<mtl::VertexDescriptor>();
    const VertexChannelsLayout& layout = LayoutOf(key.declaration);
    // Slots 0 to 3 are the mesh streams and slot 4 is the default data. Only slots that some
    // attribute reads get a layout below.
    bool used[5] = {};
    for (int a = 0; a < 16; ++a)
    {
        const int target = 12 + a;
        if (!(key.bindings.targetMask & (1u << target)))
            continue;
        const int channel = key.bindings.channels[target];
        // Starts from the default channel and replaces it only if the mesh really supplies the
        // data, using the same test as needsDefaultInput in BuildPipelineKey.
        VertexChannelsLayout::Channel info = m_DefaultChannel;
        if (channel >= 0 && channel < kVertexChannelCount && layout.channels[channel].dimension != 0)
            info = layout.channels[channel];
        // Stream numbers of 4 and above all land in slot 4. Buffer indices are one higher than
        // slots, so stream 0 reads buffer 1 and the default data reads buffer 5; the layouts below
        // must use the same offset.
        const int stream = std::min<int>(info.stream, 4);
        desc.vertexDescriptor->attributes[a] = {VertexFormatMetal(info.format, info.dimension), info.offset,
                                                static_cast<uint64_t>(stream + 1)};
        used[stream] = true;
    }
    for (int s = 0; s < 4; ++s)
        if (key.strides[s] != 0 && used[s])
            desc.vertexDescriptor->layouts[s + 1] = {key.strides[s], mtl::VertexStepFunctionPerVertex, 1};
    if (used[4])
        desc.vertexDescriptor->layouts[5] = {16, mtl::VertexStepFunctionConstant, 0};

    mtl::Ref<mtl::Error> error;
    mtl::Ref<mtl::RenderPipelineState> state =
        desc.vertexFunction ? m_Device->NewRenderPipelineStateWithDescriptor(desc, &error) : nullptr;
    if (error)
        ConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n", error->LocalizedDescription().c_str(),
                      error->LocalizedFailureReason().c_str());
    // Taken before the move, which leaves the reference empty; the object itself lives on in the
    // map.
    mtl::RenderPipelineState* result = state.get();
    m_Pipelines.emplace(bytes, std::move(state));
    return result;
}

// Returns the object for a combination of depth state, stencil state and projection inversion,
// creating it on first use. The cache keeps ownership. The fields are copied one by one into a
// zeroed key, so the caller's own padding cannot affect the lookup.
mtl::DepthStencilState* GfxDeviceMetal::GetDepthStencilState(const DepthStencilKey& given)
{
    // Compared as bytes: the padding is zeroed.
    DepthStencilKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.depth = given.depth;
    key.stencil = given.stencil;
    key.invertProjection = given.invertProjection;
    const auto bytes = KeyBytes(key);
    auto it = m_DepthStencils.find(bytes);
    if (it != m_DepthStencils.end())
        return it->second.get();
    std::shared_ptr<mtl::StencilDescriptor> front, back;
    if (key.stencil != nullptr)
    {
        const GfxStencilState& s = key.stencil->sourceState;
        // Builds the descriptor for one face. Note the argument order: function, pass, fail, depth
        // fail. The read and write masks come from the shared state, so both faces use the same
        // ones.
        auto face = [&s](int func, int pass, int fail, int zfail) {
            auto d = std::make_shared<mtl::StencilDescriptor>();
            d->stencilCompareFunction = CompareFunctionMetal(func);
            d->stencilFailureOperation = StencilOperationMetal(fail);
            d->depthFailureOperation = StencilOperationMetal(zfail);
            d->depthStencilPassOperation = StencilOperationMetal(pass);
            d->readMask = s.readMask;
            d->writeMask = s.writeMask;
            return d;
        };
        // Function 0 leaves the face without a descriptor; the two faces are decided
        // independently.
        if (s.stencilFuncFront != 0)
            front = face(s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront);
        if (s.stencilFuncBack != 0)
            back = face(s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack);
    }
    mtl::DepthStencilDescriptor desc;
    // With no depth state set, the default-constructed one supplies the values.
    const GfxDepthState depth = key.depth != nullptr ? key.depth->sourceState : GfxDepthState();
    desc.depthCompareFunction = CompareFunctionMetal(depth.depthFunc);
    desc.depthWriteEnabled = depth.depthWrite != 0;
    const MetalShellGlue& glue = ShellGlueMetal();
    // A missing version callback counts as true. The faces are swapped only when the callback
    // exists, returns false and the projection is inverted; every other case keeps front as front.
    const bool asGiven = glue.systemVersion8_1 == nullptr || glue.systemVersion8_1();
    if (asGiven || !key.invertProjection)
    {
        desc.frontFaceStencil = front;
        desc.backFaceStencil = back;
    }
    else
    {
        desc.frontFaceStencil = back;
        desc.backFaceStencil = front;
    }
    char label[32];
    // The number is the cache size before insertion, so the first object is named DepthState_#0.
    std::snprintf(label, sizeof(label), "DepthState_#%i", static_cast<int>(m_DepthStencils.size()));
    desc.label = label;
    mtl::Ref<mtl::DepthStencilState> state = m_Device->NewDepthStencilStateWithDescriptor(desc);
    mtl::DepthStencilState* result = state.get();
    m_DepthStencils.emplace(bytes, std::move(state));
    return result;
}

void GfxDeviceMetal::ApplyDepthStencilAndRaster()
{
    // Returning before the flags are touched keeps the changes pending, so they reach the encoder
    // on a later call once there is one.
    if (!m_Encoder)
        return;
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        DepthStencilKey key;
        // Zeroed so that the key holds no undefined bytes before its fields are set.
        std::memset(static_cast<void*>(&key), 0, sizeof(key));
        key.depth = m_Depth;
        key.stencil = m_Stencil;
        key.invertProjection = m_InvertProjectionMatrix ? 1 : 0;
        m_Encoder->SetDepthStencilState(GetDepthStencilState(key));
        // Sent together with the state object, since SetStencilState uses the same flag for a
        // change of either.
        m_Encoder->SetStencilReferenceValue(static_cast<uint32_t>(m_StencilRef));
    }
    // If no raster state has been set yet, the flag stays raised and the update waits for one.
    if (m_RasterDirty && m_Raster != nullptr)
    {
        m_RasterDirty = false;
        const GfxRasterState& r = m_Raster->sourceState;
        const int cull = m_ForcedCullMode != -1 ? m_ForcedCullMode : r.cullMode;
        // Each of the three flags reverses the winding, and two reversals cancel out. With all
        // false, (false == false) == false is false, giving clockwise; with only the inverted
        // projection it becomes true, giving counter-clockwise; adding the transform flip makes it
        // false again. With culling off, the winding is always clockwise.
        const bool ccw = cull != 0 && ((m_TransformWindingFlip == m_UserBackfaceMode) == m_InvertProjectionMatrix);
        // Mode 1 culls front faces and mode 2 back faces; any other value, including 0, culls
        // nothing.
        m_Encoder->SetCullMode(cull == 1 ? mtl::CullModeFront : cull == 2 ? mtl::CullModeBack : mtl::CullModeNone);
        m_Encoder->SetFrontFacingWinding(ccw ? mtl::WindingCounterClockwise : mtl::WindingClockwise);
        // The state's own biases and the global ones add up, so a state bias of 1 with a global
        // bias of 2 sends 3.
        m_Encoder->SetDepthBias(static_cast<float>(r.depthBias) + m_GlobalDepthBias,
                                r.slopeScaledDepthBias + m_GlobalSlopeDepthBias, 0.0f);
        m_Encoder->SetTriangleFillMode(m_Wireframe ? mtl::TriangleFillModeLines : mtl::TriangleFillModeFill);
    }
}
