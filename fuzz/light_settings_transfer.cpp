// The stored forms of Light and RenderSettings read from arbitrary bytes: the
// first byte picks the class and the reader (native, swapped or type-checked
// against the current layout). After the consistency check what the render
// loops compute from the values (a light's matrices, attenuation and
// importance; the scene's fog and ambient probe) must not fault, and what
// was read must write and read back.
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <algorithm>
#include <cstdint>

namespace
{
using transfer_read::Require;

template <class T> T* Read(int kind, const uint8_t* data, size_t size)
{
    T* object = NewObject<T>();
    object->Reset();
    transfer_read::ReadStoredForm(*object, kind, data, size);
    object->CheckConsistency();
    return object;
}

// Written again and read into a fresh object: the same bytes come out.
template <class T> void RoundTrip(T& object)
{
    dynamic_array<uint8_t> first(kMemTempAlloc);
    {
        MemoryCacheWriter sink(first);
        BinaryWriteTransfer write(0, &sink);
        object.TransferBinaryWrite(write);
        write.CompleteWriting();
    }
    T* again = NewObject<T>();
    again->Reset();
    transfer_read::ReadStoredForm(*again, 0, first.data(), first.size());
    dynamic_array<uint8_t> second(kMemTempAlloc);
    {
        MemoryCacheWriter sink(second);
        BinaryWriteTransfer write(0, &sink);
        again->TransferBinaryWrite(write);
        write.CompleteWriting();
    }
    Require(first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin()));
    DestroySingleObject(again);
}

void UseLight(Light& light)
{
    Require(light.GetType() >= 0 && light.GetType() <= 3);
    Require(!(light.GetRange() < 0.0f));
    light.GetShadowResolution(1024);
    for (float d : {0.0f, 1.0f, 1e6f})
        light.AttenuateApprox(d);
    light.GetImportance();
    light.GetLightmappingMode();
    Matrix4x4f matrix = Matrix4x4f::identity;
    light.ComputeLightMatrix(Matrix4x4f::identity, matrix);
    light.GetSpotProjection();
}

void UseRenderSettings(RenderSettings& settings)
{
    for (float d : {0.0f, 10.0f, 1e9f})
        settings.CalculateFogFactor(d);
    settings.GetEffectiveFogMode();
    settings.GetAmbientSkyColor();
    settings.UpdateAmbientProbe();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        transfer_read::StartClassesOnce();
        // Damaged input is reported on every run; the console would dominate.
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    if ((data[0] / 3) % 2 == 0)
    {
        Light* light = Read<Light>(kind, data + 1, size - 1);
        UseLight(*light);
        RoundTrip(*light);
        DestroySingleObject(light);
    }
    else
    {
        RenderSettings* settings = Read<RenderSettings>(kind, data + 1, size - 1);
        UseRenderSettings(*settings);
        RoundTrip(*settings);
        DestroySingleObject(settings);
    }
    return 0;
}
