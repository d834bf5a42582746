// Pointer-compared handles and the analytics time stamps.
#include "managed/engine-api/TrackedReference.h"

#include "managed/engine-api/Objects.h"

#include <cmath>
#include <ctime>

// Compares handles by the native pointer they hold, with a zero pointer counting as null, and
// turns a DateTime into whole milliseconds since 1970. Equals and op_Inequality both rest on
// op_Equality, so the null rules live in one place. The block at the end registers both classes
// with the runtime.
AMBREL_MANAGED_NAME(VeltoEngine::DateTimeValue, "System", "DateTime")

namespace VeltoEngine
{
bool TrackedReference::op_Equality(TrackedReference* x, TrackedReference* y)
{
    if (x == nullptr && y == nullptr)
        return true;
    if (x == nullptr)
        return y->m_Ptr == nullptr;
    if (y == nullptr)
        return x->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedReference::Equals(ambrel::Object* other)
{
    // A null other is equal to this handle when this handle's own pointer is zero.
    return op_Equality(As<TrackedReference>(other), this);
}

int32_t TrackedReference::GetHashCode()
{
    // Keeps the low 32 bits of the pointer, so handles with equal pointers get equal hashes.
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(m_Ptr));
}

// 1970-01-01 00:00:00, universal time.
DateTimeValue UtcEpoch::epoch{static_cast<uint64_t>(kTicksAt1970) | kDateTimeKindUtc};

int64_t UtcEpoch::ToMilliseconds(DateTimeValue date)
{
    // The kind bits have to go first, or they would swamp the tick count.
    int64_t ticks = static_cast<int64_t>(date.dateData & kDateTimeTicksMask);
    // Local and unspecified times are taken as local, as ToUniversalTime does.
    if ((date.dateData & ~kDateTimeTicksMask) != kDateTimeKindUtc)
    {
        // The offset is looked up for this date because daylight saving changes it; at UTC+1
        // tm_gmtoff is 3600 and 36,000,000,000 ticks come off.
        const std::time_t seconds = static_cast<std::time_t>((ticks - kTicksAt1970) / 10000000);
        std::tm local{};
        localtime_r(&seconds, &local);
        ticks -= static_cast<int64_t>(local.tm_gmtoff) * 10000000;
    }
    const int64_t since = ticks - static_cast<int64_t>(epoch.dateData & kDateTimeTicksMask);
    // 15000 ticks are 1.5 ms and give 2; 25000 are 2.5 ms and also give 2.
    const double milliseconds = static_cast<double>(since) / static_cast<double>(kTicksPerMillisecond);
    // The class library's double to long: nearest, halves to even.
    return static_cast<int64_t>(std::nearbyint(milliseconds));
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineTrackedReference)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    DefineClass<TrackedReference>(kEngineAssembly, "VeltoEngine", "TrackedReference")
        .Field("m_Ptr", &TrackedReference::m_Ptr, kFieldPrivate)
        .Method<&TrackedReference::op_Equality>("op_Equality")
        .Method<&TrackedReference::op_Inequality>("op_Inequality")
        .Method<&TrackedReference::Equals>("Equals", kMethodPublic | kMethodVirtual)
        .Method<&TrackedReference::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    DefineClass(kEngineAssembly, "VeltoEngine.Cloud", "UtcEpoch", sizeof(Object))
        .Flags(kTypeSealed | kTypeAbstract)
        .StaticField("epoch", &UtcEpoch::epoch, kFieldPublic | kFieldStatic | kFieldInitOnly)
        .Method<&UtcEpoch::ToMilliseconds>("ToMilliseconds");
}
