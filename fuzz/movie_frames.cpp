// Movie reading on any bytes (fuzz/driver/MovieRead.h), every frame decoded:
// damaged frame data deep in a stream. Seeded with short movies, so that each
// input decodes few frames.
#include "fuzz/driver/MovieRead.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    movie_read::ReadMovie(data, size, INT_MAX);
    return 0;
}
