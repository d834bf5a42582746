// Corrupt or hostile "VeltoWeb" payloads fed in pieces to the compressed
// memory stream: decoding fails with a message or succeeds, never more; the
// first byte chooses the piece size.
#include "core/files/FileSystem.h"
#include "Runtime/online/FileStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool mounted = (GetFileSystem().MountMemoryFileSystem(), true);
    (void)mounted;
    if (size < 2)
        return 0;
    const size_t piece = 1 + data[0] * 64;
    std::vector<uint8_t> bytes(data + 1, data + size);
    {
        CompressedFileStreamMemory stream;
        for (size_t at = 0; at < bytes.size(); at += piece)
        {
            const size_t n = std::min(piece, bytes.size() - at);
            std::vector<uint8_t> chunk(bytes.begin() + at, bytes.begin() + at + n);
            stream.Process(chunk.data(), chunk.size());
            // Sizes from the data must not make the decoder run away.
            if (stream.GetProcessedSize() > stream.GetTotalSize())
                std::abort();
        }
        stream.Finish();
    }
    return 0;
}
