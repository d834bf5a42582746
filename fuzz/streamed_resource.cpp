// A streamed resource read straight from arbitrary bytes, as an owner's
// transfer reads it: the first byte picks the plain or the byte-swapped
// reader. Reading must stay inside the input, and writing what was read
// must give the same fields back.
#include "core/files/FileUtilities.h"
#include "Runtime/objects/serialize/BinaryWriteTransfer.h"
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "fuzz/driver/OwnedReader.h"

#include <cstdint>
#include <cstdlib>

namespace
{
struct Holder
{
    StreamedResource resource;
    template <class T> void Transfer(T& t) { t.Transfer(resource, "m_Resource"); }
};

template <class Read> void ReadInto(Holder& holder, const uint8_t* data, size_t size)
{
    OwnedReader reader(data, size);
    Read read(0, kMemTempAlloc);
    read.GetReader().Init(&reader, 0, size);
    holder.Transfer(read);
    read.GetReader().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Holder holder;
    if (data[0] & 1)
        ReadInto<SwappedReadTransfer>(holder, data + 1, size - 1);
    else
        ReadInto<BinaryReadTransfer>(holder, data + 1, size - 1);
    if (holder.resource.m_Source.size() > size)
        std::abort();

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0, &sink);
    holder.Transfer(write);
    write.CompleteWriting();
    Holder again;
    ReadInto<BinaryReadTransfer>(again, bytes.data(), bytes.size());
    if (again.resource != holder.resource)
        std::abort();
    return 0;
}
