#pragma once
// SpriteRenderer: the renderer that draws one sprite tinted with a colour,
// through the device's dynamic vertex buffer, or as runs of sprites through
// dynamic batching. The sprite's textures reach the shader through the
// renderer's own properties, so all sprite renderers can share one material.
// Main thread.
#include "core/math/Color.h"
#include "Runtime/meshes/KeptPPtr.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SpriteRenderData.h"
#include "Runtime/textures/Sprite.h"

// One entry of a run the render loop hands over.
struct SpriteBatchEntry
{
    Matrix4x4f matrix;
    class SpriteRenderer* renderer;
    int subsetIndex;
    int transformType;
};

class SpriteRenderer : public Renderer
{
    VELTO_OBJECT_CLASS(SpriteRenderer, Renderer, kClassSpriteRenderer, "SpriteRenderer", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    void PostLoad(int mode) override;
    void ContextReset() override;
    void UpdateTransformInfo() override;
    void UpdateLocalAABB() override;
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    bool CanDynamicBatch() const override { return true; }
    // batch: SpriteBatchEntry[count].
    void RenderBatched(const void* batch, int count, const VertexChannelBindings& channels) override;

    void SetSprite(InstanceID sprite);
    Sprite* GetSprite() const { return m_Sprite.Get(); }
    InstanceID GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    // The same for the draw paths: the pointer is kept while no object has
    // left the instance-ID map and the reference names the same sprite.
    Sprite* GetSpriteForDraw() const;
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }
    void UpdateSpriteProperties();
    bool GetSpriteGeometryCounts(uint32_t& indexCount, uint32_t& vertexCount) const;
    // Null pointers when the sprite is missing or either array is empty.
    void GetSpriteGeometry(const SpriteRenderVertex*& vertices, const uint16_t*& indices) const;
    // The colour written into every vertex: linear when the colour space is.
    Color32 GetVertexColor() const;
    // The same for a colour space the caller looked up once for many sprites.
    Color32 GetVertexColorIn(int32_t colorSpace) const;

    static void InitializeClass();
    static void CleanupClass();
    static void SetDefaultSpriteMaterial(InstanceID material);
    static InstanceID GetDefaultSpriteMaterial();
    // Sprites drawn in one batched run at most, in indices.
    static constexpr uint32_t kMaxBatchIndices = 2048;
    static constexpr const char* kExternalAlphaKeyword = "VELTO_ETC1_EXTERNAL_ALPHA";

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
    mutable KeptPPtr<Sprite> m_DrawSprite;
};

// Draws a run of entries with the device's dynamic batching (exposed for tests).
void DrawSpriteBatchRun(const SpriteBatchEntry* entries, int count, uint32_t indexTotal, uint32_t vertexTotal,
                        const VertexChannelBindings& channels);
