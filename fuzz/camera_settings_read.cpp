// The stored forms of Camera and QualitySettings read from arbitrary bytes:
// the first byte picks the class and the reader (native, swapped or
// type-checked against the current layout). After the read and the
// consistency check every value must be usable: finite, clamped clip planes
// and paths, LOD bias not NaN, a current level that exists.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/player/RegistrationLists.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using transfer_read::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        StartObjectModelClasses();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    if ((data[0] / 3) % 2 == 0)
    {
        Camera* camera = transfer_read::ReadConsistent<Camera>(kind, data + 1, size - 1);
        Require(std::isfinite(camera->GetNear()) && std::isfinite(camera->GetFar()));
        Require(camera->GetFar() >= camera->GetNear() + 0.009f);
        Require(camera->GetOrthographic() || camera->GetNear() >= 0.01f);
        Require(camera->GetRenderingPath() >= -1 && camera->GetRenderingPath() <= 3);
        camera->GetProjectionMatrix();
        camera->IsValidToRender();
        DestroySingleObject(camera);
    }
    else
    {
        QualitySettings* settings = transfer_read::ReadConsistent<QualitySettings>(kind, data + 1, size - 1);
        Require(!settings->GetLevels().empty());
        Require(settings->GetCurrentIndex() >= 0 && size_t(settings->GetCurrentIndex()) < settings->GetLevels().size());
        for (const QualitySetting& level : settings->GetLevels())
        {
            Require(!std::isnan(level.lodBias) && level.lodBias >= 0.0f);
            Require(level.maximumLODLevel >= 0 && level.maximumLODLevel <= 7);
        }
        DestroySingleObject(settings);
    }
    return 0;
}
