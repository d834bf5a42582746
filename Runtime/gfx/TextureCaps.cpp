#include "Runtime/gfx/TextureCaps.h"

#include <initializer_list>

TextureCaps::TextureCaps()
{
    // Uncompressed formats and the ES 3 compressed ones (ETC, EAC, ETC2).
    for (int f : {1, 2, 3, 4, 5, 7, 13, 14, 15, 16, 17, 18, 19, 20, 34, 41, 42, 43, 44, 45, 46, 47})
        supportsTextureFormat[f] = true;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        colorSampleMask[i] = 0x17;
        colorSampleMaskSRGB[i] = 0x17;
    }
}

TextureCaps& GetTextureCaps()
{
    static TextureCaps caps;
    return caps;
}
