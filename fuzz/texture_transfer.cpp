// The stored forms of Texture2D, Texture3D, Cubemap, RenderTexture and Sprite
// read from arbitrary bytes (seeded by the writer, with older versions):
// reading must fail cleanly or give an object whose pixel record holds what
// its counts claim, whose uploads stay inside it and whose sprite indices
// name vertices.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture3D.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using transfer_read::Require;

// Checks one object after it has been read; the entry point passes this function and the class
// filter to the reader, which applies them to the input. The object's own consistency pass runs
// first, then the branch for its class tests sizes, pointers and indices and calls the methods
// that walk the loaded data. A broken rule ends in Require.
void Check(Object& object)
{
    object.CheckConsistency();
    if (Texture2D* t = dynamic_instanceid_cast<Texture2D>(&object))
    {
        if (SharedTextureData* data = t->GetPixelData())
        {
            Require(data->GetImageSize() >=
                    CalculateMipMapsSize(data->GetWidth(), data->GetHeight(), data->GetFormat(), data->GetMipCount()));
            ImageReference view;
            // Each level that yields a view must end inside the allocation: 64 bytes a row and 16
            // rows need 1024 bytes from the view's start.
            for (int m = 0; m < data->GetMipCount(); ++m)
                if (t->GetImageReference(view, 0, m))
                    Require(view.GetImageData() + size_t(view.GetRowBytes()) * view.GetHeight() <=
                            data->GetData() + data->GetAllocatedSize());
            // The cap bounds the cost of unpacking to 65,536 pixels. Each side of the buffer
            // counts as at least 16, so a 4 x 4 texture still gets 256 entries.
            if (data->GetWidth() <= 256 && data->GetHeight() <= 256)
            {
                std::vector<Color32> pixels(size_t(std::max(data->GetWidth(), 16)) * std::max(data->GetHeight(), 16));
                t->GetPixels32(0, pixels.data(), int(pixels.size()));
                t->RebuildMipMap();
            }
        }
    }
    else if (Texture3D* v = dynamic_instanceid_cast<Texture3D>(&object))
    {
        if (v->GetData() != nullptr)
            v->RebuildMipMap();
    }
    else if (RenderTexture* r = dynamic_instanceid_cast<RenderTexture>(&object))
    {
        r->PostLoad(kPostLoadFromFile);
        // The ranges are tested on what PostLoad leaves, not on the stored values.
        Require(r->GetWidth() >= 1 && r->GetAntiAliasing() >= 1 && r->GetAntiAliasing() <= 8);
    }
    else if (Sprite* s = dynamic_instanceid_cast<Sprite>(&object))
    {
        const SpriteRenderData& rd = s->GetRenderData();
        for (uint16_t i : rd.indices)
            Require(i < rd.vertices.size());
        // The results are dropped; the calls only run the calculations on loaded data.
        s->GetBounds();
        s->GetInnerUV();
    }
}

bool IsTextureClass(ClassID id)
{
    return id == kClassTexture2D || id == kClassTexture3D || id == kClassCubemap || id == kClassRenderTexture ||
           id == kClassSprite;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 16, &IsTextureClass, &Check);
    return 0;
}
