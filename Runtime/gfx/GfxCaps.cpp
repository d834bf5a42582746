/*
 * Sets the capability defaults that stand until a device fills the record, derives the deferred
 * flags afterwards, and hands out the one process-wide instance.
 */
#include "Runtime/gfx/GfxCaps.h"

#include <cstring>

GfxCaps::GfxCaps()
{
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 21;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        supportsRenderTextureFormat[i] = i == 7 || i == 9;
    std::memset(randomWriteFormatTable, 0xFF, sizeof(randomWriteFormatTable));
}

void GfxCaps::FinishInitialization(uint64_t physicalMemoryMB)
{
    // A physicalMemoryMB of 0 passes the memory test; only 1 to 449 fail it.
    hasLegacyDeferred = shaderCapsLevel >= 30 && hasRenderTextures && supportsRenderTextureFormat[1] &&
                        hasRenderTargetStencil && hasTwoSidedStencil &&
                        (physicalMemoryMB >= 450 || physicalMemoryMB == 0);
    hasDeferredShading = false;
}

GfxCaps& GetGfxCaps()
{
    static GfxCaps caps;
    return caps;
}
