#pragma once
// Shared helpers of the Kinetra tests: write/read round trips through every
// transfer kind, float comparisons with tolerances, a counting allocator.
#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "tests/animation/kinetra/KinetraBlobSample.h"
#include "tools/databuild/AnimationBuilders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace kinetra_test
{
template <class O>
dynamic_array<uint8_t> Write(O& object, bool swap = false)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    w.SetSwapOutput(swap);
    object.Transfer(w);
    w.CompleteWriting();
    return data;
}

template <class O>
void ReadBinary(O& object, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader source(data);
    BinaryReadTransfer r(0, kMemTempAlloc);
    r.GetReader().Init(&source, 0, data.size());
    object.Transfer(r);
    r.GetReader().End();
}

template <class O>
void ReadSwapped(O& object, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader source(data);
    SwappedReadTransfer r(kSwapEndianess, kMemTempAlloc);
    r.GetReader().Init(&source, 0, data.size());
    object.Transfer(r);
    r.GetReader().End();
}

template <class O>
TypeTree BuildTree(O& object)
{
    TypeTree tree;
    TypeTreeBuildTransfer t(tree, 0);
    t.Transfer(object, "Base");
    return tree;
}

// Reads data stored under tree (another layout, or the same one).
template <class O>
void ReadTypeChecked(O& object, const dynamic_array<uint8_t>& data, const TypeTree& tree, bool swapped = false)
{
    MemoryCacheReader source(data);
    TypeCheckedReadTransfer r(swapped ? TransferFlags(kSwapEndianess) : TransferFlags(0), kMemTempAlloc);
    r.SetupRead(&source, 0, data.size(), tree);
    r.Transfer(object, "Base");
    r.End();
}

enum class ReadKind
{
    kBinary,
    kSwapped,
    kTypeChecked,
    kTypeCheckedSwapped
};
inline const char* ReadKindName(ReadKind k)
{
    switch (k)
    {
    case ReadKind::kBinary: return "binary";
    case ReadKind::kSwapped: return "swapped";
    case ReadKind::kTypeChecked: return "type-checked";
    case ReadKind::kTypeCheckedSwapped: return "type-checked swapped";
    }
    return "";
}
constexpr ReadKind kAllReadKinds[] = {ReadKind::kBinary, ReadKind::kSwapped, ReadKind::kTypeChecked,
                                      ReadKind::kTypeCheckedSwapped};

inline bool IsSwappedKind(ReadKind k) { return k == ReadKind::kSwapped || k == ReadKind::kTypeCheckedSwapped; }

// Writes from in (in the byte order the kind reads) and reads into out.
template <class O>
void RoundTrip(O& in, O& out, ReadKind kind)
{
    const dynamic_array<uint8_t> data = Write(in, IsSwappedKind(kind));
    switch (kind)
    {
    case ReadKind::kBinary: ReadBinary(out, data); break;
    case ReadKind::kSwapped: ReadSwapped(out, data); break;
    case ReadKind::kTypeChecked: ReadTypeChecked(out, data, BuildTree(in)); break;
    case ReadKind::kTypeCheckedSwapped: ReadTypeChecked(out, data, BuildTree(in), true); break;
    }
}

// Counts live blocks; every block is a separate heap allocation.
class CountingAllocator final : public kinetra::memory::Allocator
{
public:
    ~CountingAllocator()
    {
        for (auto& [p, n] : m_Live)
            std::free(p);
    }
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        const uint64_t a = alignment < 16 ? 16 : alignment;
        void* p = std::aligned_alloc(a, (size + a - 1) / a * a + (size == 0 ? a : 0));
        m_Live[p] = size;
        ++m_Allocations;
        return p;
    }
    void Deallocate(void* p) override
    {
        if (p == nullptr)
            return;
        auto it = m_Live.find(p);
        ASSERT_NE(it, m_Live.end()) << "a block this allocator did not give";
        std::free(p);
        m_Live.erase(it);
    }
    size_t Live() const { return m_Live.size(); }
    size_t Allocations() const { return m_Allocations; }

private:
    std::map<void*, uint64_t> m_Live;
    size_t m_Allocations = 0;
};

inline ::testing::AssertionResult Near4(const kinetra::float4& a, const kinetra::float4& b, float tolerance = 1e-5f)
{
    if (std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance &&
        std::abs(a.w - b.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// Rotations equal up to sign (q and -q are the same rotation).
inline ::testing::AssertionResult NearRotation(const kinetra::float4& a, const kinetra::float4& b,
                                               float tolerance = 1e-5f)
{
    if (Near4(a, b, tolerance) || Near4(a, -b, tolerance))
        return ::testing::AssertionSuccess();
    return Near4(a, b, tolerance);
}
} // namespace kinetra_test
