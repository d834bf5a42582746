// Movie reading on any bytes (fuzz/driver/MovieRead.h): the container, its
// keys and the first frames only, so that damaged headers are explored
// quickly; movie_frames decodes every frame.
#include "fuzz/driver/MovieRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    movie_read::ReadMovie(data, size, 2);
    return 0;
}
