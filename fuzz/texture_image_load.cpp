// PNG and JPEG data of any shape (hostile, truncated, huge headers) loaded
// into a texture: the load must end with a decoded image or the 8 x 8
// placeholder, never read or write past a buffer, and never allocate for a
// size the texture could not hold.
#include "core/log/StartupShutdown.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Texture2D.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        started = true;
        StartObjectModelClasses();
    }
    // A private copy, so a read past the input lands outside the block.
    std::vector<uint8_t> bytes(data, data + size);
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    const bool decoded = LoadImageIntoTexture(*texture, bytes.empty() ? nullptr : bytes.data(), bytes.size(), false,
                                              false);
    SharedTextureData* pixels = texture->GetPixelData();
    Require(pixels != nullptr);
    if (!decoded)
        Require(texture->GetDataWidth() == 8 && texture->GetTextureFormat() == kTexFormatRGB24);
    Require(pixels->GetDataSize() >= CalculateImageSize(texture->GetDataWidth(), texture->GetDataHeight(),
                                                        texture->GetTextureFormat()));
    std::vector<Color32> out(size_t(texture->GetDataWidth()) * texture->GetDataHeight());
    texture->GetPixels32(0, out.data(), int(out.size()));
    DestroySingleObject(texture);
    return 0;
}
