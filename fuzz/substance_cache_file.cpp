// One output-cache file of any bytes: it reads only when its length is its
// pixel count plus the header and the pixels are the chain the header names;
// what it gives has exactly that many bytes.
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/procedural/SubstanceLinkingInternal.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    static const std::string folder = "/tmp/velto-fuzz-substance-cache-" + std::to_string(getpid());
    static const bool made = std::system(("mkdir -p " + folder).c_str()) == 0;
    if (!made)
        return 0;
    SubstanceOutputDescriptor output;
    output.textureInstanceID = 7;
    output.textureFormat = size > 0 && (data[0] & 1) ? kTexFormatARGB32 : kTexFormatRGBA32;
    output.textureUID = uint64_t(42) << 32;
    {
        FILE* f = std::fopen((folder + "/42.cache").c_str(), "wb");
        if (f == nullptr)
            return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    SubstanceResults results;
    std::string path;
    if (ReadSubstanceCacheFile(path, results, folder, output))
    {
        const SubstanceTextureResult& r = results.at(7);
        const int mips = r.mipCount != 0 ? r.mipCount : CalculateMipMapCount(r.width, r.height, 1);
        const uint32_t bytes = CalculateImageChainSize(r.width, r.height, output.textureFormat, mips);
        transfer_read::Require(size == size_t(bytes) + 12);
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < bytes; ++i)
            sum = uint8_t(sum + static_cast<const uint8_t*>(r.pixels)[i]);
        SubstanceSystem::OnFree(r.pixels);
    }
    else
        transfer_read::Require(results.empty());
    return 0;
}
