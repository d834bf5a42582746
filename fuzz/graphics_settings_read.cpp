// The stored form of GraphicsSettings read from arbitrary bytes: the first
// byte picks the reader (native, swapped or type-checked against the current
// layout). Huge counts and short data must fail without a huge allocation,
// and whatever was read must be safe to hand to the render loops.
#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/shaders/Material.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdint>
#include <cstdlib>

namespace
{
using transfer_read::Require;

} // namespace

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
    GraphicsSettings* settings = NewObject<GraphicsSettings>();
    settings->Reset();
    transfer_read::ReadStoredForm(*settings, kind, data + 1, size - 1);
    settings->CheckConsistency();
    // Each entry took at least its stored bytes.
    Require(settings->GetAlwaysIncludedShaders().size() <= size);
    Require(settings->GetPreloadedShaders().size() <= size);
    WarmUpPreloadedShaders(*settings);
    PPtr<Material> cache;
    for (const BuiltinShaderSettings* slot :
         {&settings->GetDeferred(), &settings->GetDeferredReflections(), &settings->GetLegacyDeferred()})
    {
        Material* material = GetCustomRenderPathMaterial(slot->m_Shader, cache, 2);
        if (material != nullptr)
            DestroySingleObject(material);
        cache = PPtr<Material>();
    }
    DestroySingleObject(settings);
    return 0;
}
