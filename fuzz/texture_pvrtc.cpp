// The PVRTC decoder on any blocks at odd sizes (1 x 1 up to 64 x 64), both
// bit rates: it reads only the level's bytes and writes only the padded
// output.
#include "Runtime/textures/PVRTCDecoder.h"
#include "Runtime/textures/TextureFormat.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int format = 30 + data[0] % 4;
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    data += 3;
    size -= 3;
    // Exactly the level's bytes, repeated from the input.
    std::vector<uint8_t> level(CalculateImageSize(width, height, format));
    for (size_t i = 0; i < level.size() && size > 0; ++i)
        level[i] = data[i % size];
    const int padded = (width + 3) & ~3;
    std::vector<uint8_t> out(size_t(padded) * ((height + 3) & ~3) * 4);
    if (!DecodePVRTC(format, width, height, level.data(), padded, out.data()))
        std::abort();
    return 0;
}
