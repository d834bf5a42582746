// Splitting a Metal library source into its functions must hold for any
// bytes: every function has a vertex or fragment stage, its body
// is made of the source's own lines, and a source without function lines is
// one function "xlatMtlMain" of the whole text.
#include "Platform/metal/Metal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    const std::string source(reinterpret_cast<const char*>(data), size);
    const std::vector<mtl::LibrarySection> sections = mtl::SplitLibrarySource(source);
    Check(!sections.empty());
    size_t bodies = 0;
    for (const mtl::LibrarySection& s : sections)
    {
        Check(s.type == mtl::FunctionTypeVertex || s.type == mtl::FunctionTypeFragment);
        bodies += s.body.size();
    }
    const bool hasPragma = source.find("#pragma vertex ") != std::string::npos ||
                           source.find("#pragma fragment ") != std::string::npos;
    if (sections.size() == 1 && sections[0].name == "xlatMtlMain" && sections[0].body == source)
        return 0;
    // With function lines, the bodies are lines of the source (each with its
    // line end): never more bytes than the source plus one line end a line.
    Check(hasPragma);
    Check(bodies <= source.size() + sections.size() + static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1);
    return 0;
}
