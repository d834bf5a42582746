// The text mesh generator on the input's text repeated past the character
// limit (fuzz/driver/TextMeshRun.h): the cut at kTextMaxCharacters and the
// 16-bit vertex indices of a full mesh. Each input lays out 16,000 and more
// characters.
#include "fuzz/driver/TextMeshRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    text_mesh::Run(data, size, true);
    return 0;
}
