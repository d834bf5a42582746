// The stored forms of Light and RenderSettings read from arbitrary bytes: the
// first byte picks the class and the reader (native, swapped or type-checked
// against the current layout). After the consistency check what the render
// loops compute from the values (a light's matrices, attenuation and
// importance; the scene's fog and ambient probe) must not fault, and what
// was read must write and read back.
#include "Runtime/GI/Light.h"
#include "Runtime/GI/RenderSettings.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <algorithm>
#include <cstdint>

namespace
{
using transfer_read::Require;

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
    transfer_read::StartQuietlyOnce();
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    if ((data[0] / 3) % 2 == 0)
    {
        Light* light = transfer_read::ReadConsistent<Light>(kind, data + 1, size - 1);
        UseLight(*light);
        transfer_read::RoundTrip(*light);
        DestroySingleObject(light);
    }
    else
    {
        RenderSettings* settings = transfer_read::ReadConsistent<RenderSettings>(kind, data + 1, size - 1);
        UseRenderSettings(*settings);
        transfer_read::RoundTrip(*settings);
        DestroySingleObject(settings);
    }
    return 0;
}
