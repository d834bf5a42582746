#pragma once
// The texture sample of "sharedassets0.assets": a generated 64 x 64 PNG,
// imported into a Texture2D ("VeltoSampleTexture") through the engine's own
// decoder, and a sprite sheet of its four 32 x 32 quarters ("VeltoSprite0"
// to "VeltoSprite3", left to right, bottom row first).
#include "core/math/Color.h"

#include <cstdint>
#include <vector>

class Object;
class SerializedFileWriter;

namespace databuild
{
struct TextureContentLayout
{
    static constexpr int kSize = 64;
    static constexpr int kSpriteSize = 32;
    static constexpr float kPixelsPerUnit = 32.0f;
    // The texture's first path ID in the file; the sprites follow it.
    static constexpr int64_t kFirstPathID = 1;
};

// The colour of texel (x, y) (y upwards): one colour per quarter, with a
// one-texel transparent frame around each.
Color32 SampleTexel(int x, int y);
// The PNG the builder imports (rows top first, as the file format stores).
std::vector<uint8_t> MakeSamplePNG();
// Imports the PNG, cuts the sprites and adds all five objects to the writer.
// The caller deletes the returned objects once the file is written.
std::vector<Object*> AddTextureContent(SerializedFileWriter& writer);
} // namespace databuild
