// Path normalisation must hold for any bytes: a relative result never climbs
// out of its base, and a second normalisation changes nothing (for a kept
// result, unless it still holds a ":").
#include "core/files/PathNameUtility.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const EngineString relative = NormalizePath(input, true);
    Check(relative.empty() || relative[0] != '/');
    Check(relative.find(':') == EngineString::npos);
    for (const EngineString& part : SplitPathComponents(relative, "/"))
        Check(part != "..");
    Check(NormalizePath(relative, true) == relative);

    const EngineString kept = NormalizePath(input, false);
    Check(kept.find("//") == EngineString::npos);
    // A kept ":" ends a prefix when the result is normalised again.
    if (kept.find(':') == EngineString::npos)
        Check(NormalizePath(kept, false) == kept);

    Check(StripDevicePrefix(input).size() <= input.size());

    // The helpers below must cope with any bytes.
    const EngineString parent = GetParentDirectory(input);
    Check(parent.size() <= input.size() || parent == "/");
    (void)GetFileExtension(input);
    (void)JoinPath(input, relative);
    return 0;
}
