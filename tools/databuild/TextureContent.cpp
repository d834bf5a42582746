/*
 * Draws a four-coloured test image, sends it through PNG encoding and decoding into a texture, and
 * cuts that texture into four sprites. SampleTexel defines the picture, MakeSamplePNG encodes it,
 * and AddTextureContent loads the bytes and hands the objects to the writer. Drawing and cutting
 * both count quarters from the bottom left, row by row, so sprite i shows colour i.
 */
#include "tools/databuild/TextureContent.h"

#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"

#include <string>

namespace databuild
{
namespace
{
const Color32 kQuarterColors[4] = {Color32(230, 40, 40, 255), Color32(40, 200, 60, 255), Color32(50, 80, 230, 255),
                                   Color32(240, 220, 30, 255)};
} // namespace

Color32 SampleTexel(int x, int y)
{
    const int s = TextureContentLayout::kSpriteSize;
    const int lx = x % s, ly = y % s;
    if (lx == 0 || ly == 0 || lx == s - 1 || ly == s - 1)
        return Color32(0, 0, 0, 0);
    // Both coordinates must lie in 0 to 63. Texel (40, 10) gives 0 * 2 + 1 = 1, the green bottom
    // right quarter; (31, 10) is already on the frame.
    return kQuarterColors[(y / s) * 2 + x / s];
}

std::vector<uint8_t> MakeSamplePNG()
{
    const int size = TextureContentLayout::kSize;
    // Bottom row first, as images are stored; the encoder writes it upside
    // down into the file's top-first rows.
    Image image(size, size, kTexFormatRGBA32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const Color32 c = SampleTexel(x, y);
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    std::vector<uint8_t> bytes;
    EncodeImageToPNG(image, bytes);
    return bytes;
}

std::vector<Object*> AddTextureContent(SerializedFileWriter& writer)
{
    std::vector<Object*> made;
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName("VeltoSampleTexture");
    const std::vector<uint8_t> png = MakeSamplePNG();
    // On failure the list comes back empty and the writer has received nothing.
    if (!texture->LoadImage(png.data(), png.size()))
    {
        DestroySingleObject(texture);
        return made;
    }
    texture->SetFilterMode(0);
    made.push_back(texture);
    int64_t pathID = TextureContentLayout::kFirstPathID;
    // The texture takes path ID 1, the sprites 2 to 5.
    writer.AddObject(texture, pathID++);
    const float s = float(TextureContentLayout::kSpriteSize);
    for (int i = 0; i < 4; ++i)
    {
        Sprite* sprite = NewObject<Sprite>();
        sprite->Reset();
        sprite->SetName(("VeltoSprite" + std::to_string(i)).c_str());
        // Sprite 2 starts at (0, 32), the top left quarter. At 32 pixels per unit each sprite is
        // one unit wide, and its border of 1 is as wide as the transparent frame.
        sprite->Initialize(texture, Rectf(float(i % 2) * s, float(i / 2) * s, s, s), Vector2f(0.5f, 0.5f),
                           TextureContentLayout::kPixelsPerUnit, 0, kSpriteMeshFullRect, Vector4f(1, 1, 1, 1));
        made.push_back(sprite);
        writer.AddObject(sprite, pathID++);
    }
    return made;
}
} // namespace databuild
