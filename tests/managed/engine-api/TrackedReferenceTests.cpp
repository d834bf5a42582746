// Pointer-compared handles and epoch milliseconds.
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/TrackedReference.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using VeltoEngine::DateTimeValue;
using VeltoEngine::TrackedReference;
using VeltoEngine::UtcEpoch;

// Checks two small values that managed code relies on: wrappers that are equal when they hold the
// same native pointer, and date values turned into milliseconds since 1970. A null reference and a
// wrapper around a null pointer count as the same thing, in either operand order.
TEST(TrackedReferences, CompareByNativePointer)
{
    apitest::StartEngineApi();
    ambrel::Class* k = VeltoEngine::ManagedClassOf<TrackedReference>();
    int a = 0, b = 0;
    auto make = [&](void* p)
    {
        auto* r = static_cast<TrackedReference*>(ambrel::NewObject(k));
        r->m_Ptr = p;
        return r;
    };
    // x and y are separate objects around one pointer, so they are equal only if the pointer and
    // not the object is compared.
    TrackedReference *x = make(&a), *y = make(&a), *z = make(&b), *zero = make(nullptr);
    struct Case
    {
        TrackedReference* l;
        TrackedReference* r;
        bool equal;
    };
    for (const Case c : {Case{x, y, true}, Case{x, z, false}, Case{zero, nullptr, true}, Case{nullptr, zero, true},
                         Case{nullptr, nullptr, true}, Case{x, nullptr, false}})
    {
        EXPECT_EQ(TrackedReference::op_Equality(c.l, c.r), c.equal);
        EXPECT_EQ(TrackedReference::op_Inequality(c.l, c.r), !c.equal);
    }
    EXPECT_TRUE(x->Equals(y));
    EXPECT_FALSE(x->Equals(ambrel::NewString("x"))) << "another class counts as null";
    // An object of another class is treated as null, so it equals the wrapper whose pointer is
    // null, though it does not equal x.
    EXPECT_TRUE(zero->Equals(ambrel::NewString("x")));
    // Equal wrappers must have equal hashes, or a hashed collection would miss one when asked for
    // the other.
    EXPECT_EQ(x->GetHashCode(), y->GetHashCode());
}

TEST(UtcEpochs, MillisecondsSince1970InUniversalTime)
{
    struct Case
    {
        int64_t ticksAfterEpoch;
        int64_t milliseconds;
    };
    // A millisecond is 10000 ticks, and halves go to the even neighbour: 15000 ticks are 1.5 and
    // give 2, 25000 are 2.5 and also give 2. Times before 1970 are negative, and 864000000000
    // ticks are one day.
    for (const Case c :
         {Case{0, 0}, Case{10000, 1}, Case{15000, 2}, Case{25000, 2}, Case{-10000, -1}, Case{864000000000ll, 86400000}})
    {
        // Ticks and kind share one 64-bit field, so the UTC flag is combined with the tick count
        // and the ticks are made unsigned first.
        DateTimeValue d{static_cast<uint64_t>(VeltoEngine::kTicksAt1970 + c.ticksAfterEpoch) |
                        VeltoEngine::kDateTimeKindUtc};
        EXPECT_EQ(UtcEpoch::ToMilliseconds(d), c.milliseconds) << c.ticksAfterEpoch;
    }
    EXPECT_EQ(UtcEpoch::ToMilliseconds(UtcEpoch::epoch), 0);
}
} // namespace
