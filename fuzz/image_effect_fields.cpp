// Reads arbitrary bytes as the stored fields of an image effect on a camera
// and renders a frame with it on the GLES driver (none: nothing to do). The
// first byte picks the effect among those whose stored numbers size, count
// or shift the work of OnRenderImage (downsampling, iterations, passes,
// curves); the effect's shaders are set again after the read, so the frame
// runs the effect itself. A damaged value must neither fault nor leave a
// temporary texture handed out.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "managed/game-support/image-effects/AmbientOcclusion.h"
#include "managed/game-support/image-effects/BloomEffect.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "managed/game-support/image-effects/SunShafts.h"
#include "managed/game-support/image-effects/Tonemapping.h"
#include "managed/game-support/image-effects/TrailAndTiltBlur.h"
#include "tests/managed/game-support/image-effects/EffectTestSupport.h"
#include "tests/support/EngineTestEnvironment.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using namespace ImageEffects;

class Stage : public effecttest::EffectTest
{
public:
    void TestBody() override {}
    bool Start()
    {
        // What a test program's entry does first.
        velto::test::InitializeEngineForTests();
        SetUp();
        if (target == nullptr)
            return false;
        // Damaged values are reported on every run; the console would dominate.
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        m_Effects = {Add<AmbientObscuranceEffect>(), Add<AmbientOcclusionEffect>(), Add<TiltShiftEffect>(),
                     Add<BlurOptimizedEffect>(),     Add<BloomOptimizedEffect>(),    Add<TonemappingEffect>(),
                     Add<SunShaftsEffect>(),         Add<BloomEffect>()};
        for (MonoBehaviour* effect : m_Effects)
            if (effect == nullptr)
                return false;
        return true;
    }
    void Run(size_t which, const uint8_t* data, size_t size)
    {
        MonoBehaviour& effect = *m_Effects[which % m_Effects.size()];
        for (MonoBehaviour* other : m_Effects)
            other->SetEnabled(other == &effect);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(data, data + size);
        MemoryCacheReader source(bytes);
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetReader().Init(&source, 0, bytes.size());
        TransferScriptingObject(transfer, effect.GetInstance(), effect.GetScriptClass(), effect.GetScriptCache());
        transfer.GetReader().End();
        databuild::FillImageEffectShaders(effect, Scene().assets);
        // A component the read left switched off is switched on again.
        effect.SetEnabled(true);
        Render(1);
        if (TemporariesInUse() != 0)
            std::abort();
    }

private:
    template <typename T> MonoBehaviour* Add()
    {
        const ambrel::Class* klass = VeltoEngine::ManagedClassOf<T>();
        return AddEffect(klass->nameSpace.c_str(), klass->name.c_str());
    }
    std::vector<MonoBehaviour*> m_Effects;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Stage* stage = [] {
        auto* s = new Stage();
        return s->Start() ? s : nullptr;
    }();
    if (stage == nullptr || size == 0)
        return 0;
    stage->Run(data[0], data + 1, size - 1);
    return 0;
}
