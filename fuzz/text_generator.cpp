// The text mesh generator on the input's text as it is (fuzz/driver/
// TextMeshRun.h), so that settings and markup are explored quickly;
// text_generator_long repeats each text past the character limit.
#include "fuzz/driver/TextMeshRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    text_mesh::Run(data, size, false);
    return 0;
}
