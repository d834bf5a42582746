#pragma once
// A rectangle cut out of a texture with the small mesh that draws it:
// vertices in world units around a pivot, 16-bit indices, and the mapping
// from vertex positions to texture coordinates (SpriteRenderData). Sprite
// renderers, UI images and 2D colliders use it.
#include "core/math/AABB.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/textures/Texture2D.h"

#include <cstdint>
#include <vector>

// Position and texture coordinate: 20 bytes, positions first.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(SpriteVertex) == 20, "sprite batching reads 20-byte vertices");

enum SpritePackingRotation : uint32_t
{
    kSpriteRotationNone = 0,
    kSpriteRotationFlipHorizontal = 1,
    kSpriteRotationFlipVertical = 2,
    kSpriteRotation180 = 3,
    kSpriteRotation90 = 4,
};

enum SpriteMeshType : uint32_t
{
    kSpriteMeshFullRect = 0,
    kSpriteMeshTight = 1,
};

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect = Rectf(0, 0, 0, 0);
    Vector2f textureRectOffset = Vector2f(0, 0);
    // Bits 2-5 packing rotation, bit 6 tight mesh; other bits kept as stored.
    uint32_t settingsRaw = 0;
    // (x scale, x offset, y scale, y offset) from position to texture pixels.
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);
    bool uvsDirty = true;

    uint32_t GetPackingRotation() const { return (settingsRaw >> 2) & 0xF; }
    void SetPackingRotation(uint32_t rotation) { settingsRaw = (settingsRaw & ~0x3Cu) | ((rotation & 0xF) << 2); }
    bool IsTightMesh() const { return (settingsRaw & 0x40u) != 0; }

    // The simple four-vertex quad of a rectangle around the offset pivot.
    void GenerateQuad(const Rectf& rect, const Vector2f& offset, float pixelsToUnits);
    // Recomputes the coordinates when dirty (or forced) and the texture
    // resolves; a sprite without a texture keeps its coordinates.
    void UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect);

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class Sprite;

// Something that holds a sprite and must hear when it goes away.
struct SpriteUser
{
    SpriteUser* prev = nullptr;
    SpriteUser* next = nullptr;
    Sprite* sprite = nullptr;
    void (*onSpriteDestroyed)(SpriteUser& user) = nullptr;
};

class Sprite : public NamedObject
{
    VELTO_OBJECT_CLASS(Sprite, NamedObject, kClassSprite, "Sprite", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    // pivot is normalised (0..1 across the rect).
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                    uint32_t extrude, uint32_t meshType, const Vector4f& border);

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    // The pivot that the stored offset and texture rectangle give.
    Vector2f GetNormalizedPivot() const;

    AABB GetBounds(float cx = 0.0f, float cy = 0.0f) const;
    Vector4f GetPadding() const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;

    // Outline paths of the texture's alpha in world units around the pivot;
    // a negative extrude takes the sprite's own. False when nothing came out.
    bool GenerateOutline(int alphaTolerance, int keepHoles, std::vector<std::vector<Vector2f>>& paths, int extrude,
                         float detail);

    // The sprite renderer's last render-thread use of the geometry.
    void SetRenderFence(uint32_t fence)
    {
        m_RenderFence = fence;
        m_FenceValid = true;
    }
    // Where a batched draw stores that fence directly.
    uint32_t* GetRenderFenceSlot() { return &m_RenderFence; }
    bool* GetRenderFenceValidSlot() { return &m_FenceValid; }
    void AddUser(SpriteUser& user);
    void RemoveUser(SpriteUser& user);

    // After the GPU sizes of textures changed (texture limit, reloads).
    static void MarkAllUVsDirty();

    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void WaitForRenderFence();
    void NotifyUsers();

    Rectf m_Rect = Rectf(0, 0, 0, 0);
    Vector2f m_Offset = Vector2f(0, 0);
    Vector4f m_Border = Vector4f(0, 0, 0, 0);
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    uint32_t m_RenderFence = 0;
    bool m_FenceValid = false;
    SpriteUser* m_Users = nullptr;
};

// x0 = floor(x), y0 = floor(y), x1/y1 = ceil of the far edges; true when
// the rectangle lies outside a width x height texture (x1, y1 are clamped).
bool RectToPixelBounds(int width, int height, const Rectf& rect, int& x0, int& y0, int& x1, int& y1);

// Traces the opaque region of rect in the texture: any of the outputs may be
// null. Logs when the texture has no readable pixels.
void GenerateSpriteMesh(Texture2D* texture, const Rectf& rect, const Vector2f& pivotOffset, int alphaTolerance,
                        int keepHoles, int extrude, int generatorFlag, std::vector<std::vector<Vector2f>>* outlines,
                        float pixelsPerUnit, float detail, std::vector<SpriteVertex>* vertices,
                        std::vector<uint16_t>* indices, Rectf* shapeBounds, Vector4f* uvTransform);

// Vertex channels a sprite draw feeds: position, colour and uv0 (0xD) plus
// normal and tangent (0x82) when the pass's bindings ask for them.
uint32_t GetSpriteChannelMask(uint32_t sourceChannelMask);
