// Mathf and FloatLimits: rounding, smoothing, the colour-space internal calls
// and the registration.
#include "managed/engine-api/Mathf.h"

namespace VeltoEngine
{
// Constant-initialised, so they hold their values before any static
// constructor runs; the constructors set the same values.
float FloatLimits::minNormal = 1.17549435e-38f;
// The literal rounds to 2^-149, the smallest positive single-precision value.
float FloatLimits::minDenormal = 1.4e-45f;
bool FloatLimits::flushToZero = true;
float Mathf::Epsilon = 1.17549435e-38f;

int64_t Mathf::RandomToLong(ambrel::Ref<ambrel::SystemRandom> random)
{
    // Function-local static: the first call looks the class up and later calls reuse it.
    static ambrel::Class* const byteClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "Byte");
    auto* bytes = static_cast<ambrel::ArrayOf<uint8_t>*>(ambrel::NewArray(byteClass, 8));
    random->NextBytes(bytes);
    uint64_t value = 0;
    // Byte i lands at bits 8i to 8i+7 whatever the host's byte order. Widening before the shift
    // matters: a uint8_t promotes to int, where shifts of 32 or more are undefined. Bytes 01 02
    // followed by zeros give 0x0201, or 513.
    for (size_t i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>((*bytes)[i]) << (8 * i);
    return static_cast<int64_t>(value & 0x7FFFFFFFFFFFFFFFull);
}

void FloatLimits::Cctor()
{
    minNormal = 1.17549435e-38f;
    minDenormal = 1.4e-45f;
    flushToZero = true;
}

void Mathf::Cctor()
{
    // Must come first, as the next line reads the fields it sets. It is also registered as the
    // .cctor of FloatLimits; it assigns constants, so a second run changes nothing.
    FloatLimits::Cctor();
    // Approximately uses eight times Epsilon as its smallest tolerance; being above zero, it lets
    // two zeros pass the strict less-than there.
    Epsilon = FloatLimits::flushToZero ? FloatLimits::minNormal : FloatLimits::minDenormal;
}

double Mathf::RoundHalfToEven(float f)
{
    const double value = f;
    double integer;
    // modf gives both parts the sign of the value, so the negative branch tests for -0.5. 2.5
    // splits into 2 and 0.5 and stays 2; 3.5 has the odd part 3 and becomes 4; -3.5 becomes -4.
    const double fraction = std::modf(value, &integer);
    const bool even = std::fmod(integer, 2.0) == 0.0;
    if (value >= 0.0)
    {
        if (fraction == 0.5)
            return even ? integer : integer + 1.0;
        // The sum needs double precision: 0.49999997f + 0.5 would round up to 1 in float, and the
        // floor would give 1 instead of 0.
        return std::floor(value + 0.5);
    }
    if (fraction == -0.5)
        return even ? integer : integer - 1.0;
    return std::ceil(value - 0.5);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    // Keeps omega finite and positive when smoothTime is zero or negative.
    if (smoothTime < 0.0001f)
        smoothTime = 0.0001f;
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Rational approximation of exp(-x), the decay over this step: x = 1 gives 0.3683 against
    // 0.3679.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    // Limits the distance the spring sees: with maxSpeed 3 and smoothTime 1, a gap of 10 is
    // treated as 3.
    const float maxChange = maxSpeed * smoothTime;
    if (change < -maxChange)
        change = -maxChange;
    else if (change > maxChange)
        change = maxChange;
    const float shiftedTarget = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    // From 0 to 10 at rest, with smoothTime 1, deltaTime 0.5 and no effective speed limit: change
    // and temp are both -10, so output is 10 - 20 * 0.3683 = 2.63 and velocity 7.37.
    float output = shiftedTarget + (change + temp) * k;
    float velocity = (currentVelocity - omega * temp) * k;
    // True when the step has passed the target, from either side; the result then snaps to the
    // target itself.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = (output - target) / deltaTime;
    }
    currentVelocity = velocity;
    return output;
}

float Mathf::GammaToLinearSpace(float value)
{
    return AMBREL_ICALL("VeltoEngine.Mathf::GammaToLinearSpace(System.Single)", float (*)(float))(value);
}

float Mathf::LinearToGammaSpace(float value)
{
    return AMBREL_ICALL("VeltoEngine.Mathf::LinearToGammaSpace(System.Single)", float (*)(float))(value);
}
}

AMBREL_CLASSES(VeltoEngineMathf)
{
    using namespace ambrel;
    using VeltoEngine::FloatLimits;
    using VeltoEngine::Mathf;
    constexpr const char* kEngine = "VeltoEngine.dll";
    constexpr uint16_t kStaticReadOnly = kFieldPublic | kFieldStatic | kFieldInitOnly;

    // Abstract plus sealed is how the runtime's metadata marks a static class. The fields are
    // registered by address, so managed and native code share one storage.
    DefineClass(kEngine, "VeltoEngine", "FloatLimits", sizeof(ambrel::Object))
        .Flags(kTypeAbstract | kTypeSealed)
        .StaticField("minNormal", &FloatLimits::minNormal, kStaticReadOnly)
        .StaticField("minDenormal", &FloatLimits::minDenormal, kStaticReadOnly)
        .StaticField("flushToZero", &FloatLimits::flushToZero, kStaticReadOnly)
        .Method<&FloatLimits::Cctor>(".cctor", kMethodPrivate);

    using F1 = float (*)(float);
    using F2 = float (*)(float, float);
    using F3 = float (*)(float, float, float);
    using I2 = int32_t (*)(int32_t, int32_t);
    // Overloaded functions need a cast to pick one; the managed side tells the equal names apart
    // by signature.
    DefineClass(kEngine, "VeltoEngine", "Mathf", sizeof(ambrel::Object))
        .Flags(kTypeAbstract | kTypeSealed)
        .StaticField("Epsilon", &Mathf::Epsilon, kStaticReadOnly)
        .Method<&Mathf::Cctor>(".cctor", kMethodPrivate)
        .Method<&Mathf::Sin>("Sin")
        .Method<&Mathf::Cos>("Cos")
        .Method<&Mathf::Tan>("Tan")
        .Method<&Mathf::Acos>("Acos")
        .Method<&Mathf::Atan2>("Atan2")
        .Method<&Mathf::Sqrt>("Sqrt")
        .Method<&Mathf::Abs>("Abs")
        .Method<&Mathf::Pow>("Pow")
        .Method<static_cast<F1>(&Mathf::Log)>("Log")
        .Method<static_cast<F2>(&Mathf::Log)>("Log")
        .Method<static_cast<F2>(&Mathf::Min)>("Min")
        .Method<static_cast<F2>(&Mathf::Max)>("Max")
        .Method<static_cast<I2>(&Mathf::Min)>("Min")
        .Method<static_cast<I2>(&Mathf::Max)>("Max")
        .Method<static_cast<F3>(&Mathf::Clamp)>("Clamp")
        .Method<static_cast<int32_t (*)(int32_t, int32_t, int32_t)>(&Mathf::Clamp)>("Clamp")
        .Method<&Mathf::Clamp01>("Clamp01")
        .Method<&Mathf::Lerp>("Lerp")
        .Method<&Mathf::InverseLerp>("InverseLerp")
        .Method<&Mathf::Floor>("Floor")
        .Method<&Mathf::Round>("Round")
        .Method<&Mathf::FloorToInt>("FloorToInt")
        .Method<&Mathf::CeilToInt>("CeilToInt")
        .Method<&Mathf::RoundToInt>("RoundToInt")
        .Method<&Mathf::Sign>("Sign")
        .Method<&Mathf::Repeat>("Repeat")
        .Method<&Mathf::PingPong>("PingPong")
        .Method<&Mathf::DeltaAngle>("DeltaAngle")
        .Method<&Mathf::Approximately>("Approximately")
        .Method<&Mathf::SmoothDamp>("SmoothDamp")
        .Method<&Mathf::RandomToLong>("RandomToLong")
        .Method<&Mathf::GammaToLinearSpace>("GammaToLinearSpace")
        .Method<&Mathf::LinearToGammaSpace>("LinearToGammaSpace");
}
