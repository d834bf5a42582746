// The directory of a streamed web file from any bytes: it is read or refused
// cleanly, and every name it accepts stays inside the stream's folder.
#include "Runtime/online/FileStream.h"
#include "Runtime/online/WebStreamFormat.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
class DirectoryProbe : public UncompressedFileStream
{
public:
    using UncompressedFileStream::GetFiles;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    DirectoryProbe stream;
    const DirectoryReadResult result = stream.ReadDirectory(bytes.data(), bytes.size());
    for (const FileStreamEntry& entry : stream.GetFiles())
    {
        EngineString again;
        if (entry.end < entry.start || entry.name.empty() || entry.name.front() == '/' ||
            !NormalizeStreamFileName(entry.name, again) || again != entry.name)
            std::abort();
    }
    if (result != kDirectoryRead && !stream.GetFiles().empty())
        std::abort();
    return 0;
}
