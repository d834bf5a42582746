// The stored probe set: any bytes must be refused or read into a set whose
// every index the lookup follows stays in bounds.
#include <cstddef>
#include <cstdint>

#include "Runtime/GI/LightProbes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LightProbes probes;
    if (!ReadLightProbeData(data, size, probes))
        return 0;
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(0.3f, 0.2f, 0.1f), Vector3f(-5, 7, 2),
                               Vector3f(1e6f, -1e6f, 3)};
    int hint = -1;
    for (const Vector3f& p : points)
    {
        float weights[4];
        SphericalHarmonicsL2 sh;
        LightProbes::GetInterpolatedSH(probes, p, hint, weights, sh, 1.0f);
    }
    for (int i = -1; i <= LightProbes::GetPositionCount(probes); ++i)
    {
        SphericalHarmonicsL2 sh;
        LightProbes::GetProbeSH(probes, i, sh, 1.0f);
    }
    for (const ProbeSetEntry& e : probes.probeSets)
        LightProbes::FindProbeSetOffset(probes, e.hash);
    return 0;
}
