#pragma once
// VeltoEngine.TrackedReference (handles that compare by native pointer) and
// VeltoEngine.UtcEpoch (time stamps in milliseconds since 1970, UTC).
#include "Platform/ambrel/ClassBuilder.h"

#include <cstdint>

namespace VeltoEngine
{
struct TrackedReference : ambrel::Object
{
    void* m_Ptr;

    // Both null: equal; one null: equal when the other's pointer is zero.
    static bool op_Equality(TrackedReference* x, TrackedReference* y);
    static bool op_Inequality(TrackedReference* x, TrackedReference* y) { return !op_Equality(x, y); }
    bool Equals(ambrel::Object* other);
    int32_t GetHashCode();
};

// System.DateTime's data: ticks (100 ns since 0001-01-01) in the low 62 bits,
// the kind in the top two (0 unspecified, 1 universal, 2 local).
struct DateTimeValue
{
    uint64_t dateData;
};
static_assert(sizeof(DateTimeValue) == 8);

constexpr uint64_t kDateTimeTicksMask = 0x3FFFFFFFFFFFFFFFull;
constexpr uint64_t kDateTimeKindUtc = 1ull << 62;
constexpr uint64_t kDateTimeKindLocal = 2ull << 62;
constexpr int64_t kTicksAt1970 = 621355968000000000ll;
constexpr int64_t kTicksPerMillisecond = 10000;

struct UtcEpoch
{
    static DateTimeValue epoch;
    static int64_t ToMilliseconds(DateTimeValue date);
};
} // namespace VeltoEngine
AMBREL_MANAGED_NAME(VeltoEngine::TrackedReference, "VeltoEngine", "TrackedReference")
