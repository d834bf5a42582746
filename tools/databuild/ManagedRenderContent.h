#pragma once
// The managed rendering sample of the first scene, for scripts that drive
// rendering through the managed API: its own orthographic camera seeing only
// its layer, a quad with a white material, a sprite of a uniformly coloured
// texture, and a mesh whose vertices are all at its origin (nothing drawn)
// until a script gives it a shape.
#include "core/math/Color.h"
#include "core/math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
class SerializedFileWriter;
namespace Velto
{
class GameObject;
}

namespace databuild
{
struct ManagedRenderLayout
{
    static constexpr int kLayer = 8;
    // Far from the other samples; the camera looks along +z at this centre.
    static constexpr float kCenterX = 100.0f, kCenterY = 0.0f;
    static constexpr float kOrthographicSize = 2.0f;
    // Quads are one unit wide, one unit from the centre on each axis.
    static constexpr float kQuadOffset = 1.0f;
    // The sprite's texture: every texel this colour.
    static constexpr uint8_t kPaletteR = 0, kPaletteG = 255, kPaletteB = 255;
    // Game object names the scripts find.
    static constexpr const char* kCamera = "Managed Render Camera";
    static constexpr const char* kTintedQuad = "Tinted Quad";
    static constexpr const char* kMovingSprite = "Moving Sprite";
    static constexpr const char* kEditedMesh = "Edited Mesh";
};

// Made objects: written into the writer at creation, destroyed with this.
class ManagedRenderContent
{
public:
    ManagedRenderContent() = default;
    ManagedRenderContent(ManagedRenderContent&& other) noexcept;
    ~ManagedRenderContent();
    ManagedRenderContent(const ManagedRenderContent&) = delete;
    ManagedRenderContent& operator=(const ManagedRenderContent&) = delete;

    std::vector<Velto::GameObject*> roots;
    std::vector<Object*> assets;
};

// Adds the sample to the writer from pathID on; objectCount grows by what was
// added. Nothing is added when a class or shader it needs is missing.
ManagedRenderContent AddManagedRenderContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount);
} // namespace databuild
