// Property: a name from a stream's directory that is accepted never leaves
// its base folder once joined to it, and normalising it again changes nothing.
#include "core/files/PathNameUtility.h"
#include "Runtime/online/WebStreamFormat.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    EngineString safe;
    if (!NormalizeStreamFileName(name, safe))
        return 0;
    if (safe.empty() || safe.front() == '/' || safe.find(':') != EngineString::npos ||
        safe.find('\\') != EngineString::npos)
        std::abort();
    for (const EngineString& part : SplitPathComponents(safe, "/"))
        if (part.empty() || part == "." || part == "..")
            std::abort();
    EngineString again;
    if (!NormalizeStreamFileName(safe, again) || again != safe)
        std::abort();
    const EngineString joined = JoinPath("mem:/Base", safe);
    if (!IsSubPathOf(joined, "mem:/Base"))
        std::abort();
    return 0;
}
