// Which effects ask the camera for its depth texture, frame after frame: an
// effect that reads depth sets bit 1 of the camera's request again in each
// frame's support check (a request cleared between frames comes back);
// a colour-only effect leaves the request as it was.
#include "Runtime/camera/Camera.h"
#include "managed/game-support/image-effects/AmbientOcclusion.h"
#include "managed/game-support/image-effects/Antialiasing.h"
#include "managed/game-support/image-effects/BloomAndFlaresEffect.h"
#include "managed/game-support/image-effects/BloomEffect.h"
#include "managed/game-support/image-effects/CameraMotionBlur.h"
#include "managed/game-support/image-effects/ColorCorrectionEffects.h"
#include "managed/game-support/image-effects/ColorEffects.h"
#include "managed/game-support/image-effects/ContrastEffects.h"
#include "managed/game-support/image-effects/CreaseShading.h"
#include "managed/game-support/image-effects/DepthOfField.h"
#include "managed/game-support/image-effects/DepthOfFieldDeprecated.h"
#include "managed/game-support/image-effects/Displacement.h"
#include "managed/game-support/image-effects/EdgeDetection.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "managed/game-support/image-effects/GlobalFog.h"
#include "managed/game-support/image-effects/NoiseEffects.h"
#include "managed/game-support/image-effects/SunShafts.h"
#include "managed/game-support/image-effects/Tonemapping.h"
#include "managed/game-support/image-effects/TrailAndTiltBlur.h"
#include "managed/game-support/image-effects/Vignette.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"

#include <ostream>

namespace effecttest
{
namespace
{
using namespace ImageEffects;

// Runs one parameterised test over a table of image effects and checks what each leaves in the
// camera's depth request. A table row holds a label, a function that adds the effect through the
// fixture, and the expected answer. The test adds the effect, renders a frame, clears the request,
// renders again and reads the mode. The fixture is declared ahead of its definition because the
// row's function pointer takes it by reference, while the fixture itself needs the complete row
// type as its parameter.
class EffectDepthRequests;

struct DepthCase
{
    const char* name;
    // Adds the effect (tuned as the case needs) and says whether it worked.
    bool (*add)(EffectDepthRequests&);
    // True demands that bit 1 be set, whatever else is; false demands a mode of exactly 0.
    bool readsDepth;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DepthCase. Without it a failure would show the row as raw bytes.
void PrintTo(const DepthCase& c, std::ostream* out)
{
    *out << c.name;
}

class EffectDepthRequests : public MiscEffectTest, public ::testing::WithParamInterface<DepthCase>
{
public:
    // The helpers are public because AddPlain and the table's lambdas, which are not members, call
    // them.
    template <typename T> bool Plain() { return AddEffect<T>() != nullptr; }
    // The same effect sits in the table twice: untouched it must not ask for depth, with
    // curvesMode 1 it must.
    bool CurvesAdvanced()
    {
        ColorCorrectionCurvesEffect* fx = AddEffect<ColorCorrectionCurvesEffect>();
        if (fx != nullptr)
            fx->curvesMode = 1;
        return fx != nullptr;
    }
    // Counterpart of the plain SunShafts row, which expects a depth request; switching useDepth
    // off must remove it.
    bool SunShaftsWithoutDepth()
    {
        SunShaftsEffect* fx = AddEffect<SunShaftsEffect>();
        if (fx != nullptr)
            fx->useDepth = false;
        return fx != nullptr;
    }
};

// Wraps the member template in an ordinary function, since a pointer to member would not convert
// to DepthCase::add.
template <typename T> bool AddPlain(EffectDepthRequests& t)
{
    return t.Plain<T>();
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// the row.
const DepthCase kCases[] = {
    {"Antialiasing", &AddPlain<AntialiasingEffect>, false},
    {"Bloom", &AddPlain<BloomEffect>, false},
    {"BloomAndFlares", &AddPlain<BloomAndFlaresEffect>, false},
    {"BloomOptimized", &AddPlain<BloomOptimizedEffect>, false},
    {"BlurOptimized", &AddPlain<BlurOptimizedEffect>, false},
    {"ColorCorrectionCurvesSimple", &AddPlain<ColorCorrectionCurvesEffect>, false},
    {"ColorCorrectionCurvesAdvanced", [](EffectDepthRequests& t) { return t.CurvesAdvanced(); }, true},
    {"ColorCorrectionLookup", &AddPlain<ColorCorrectionLookupEffect>, false},
    {"ContrastEnhance", &AddPlain<ContrastEnhanceEffect>, false},
    {"Fisheye", &AddPlain<FisheyeEffect>, false},
    {"ScreenOverlay", &AddPlain<ScreenOverlayEffect>, false},
    {"Vignette", &AddPlain<VignetteEffect>, false},
    {"Tonemapping", &AddPlain<TonemappingEffect>, false},
    {"FilmicGrain", &AddPlain<FilmicGrainEffect>, false},
    {"SunShaftsWithoutDepth", [](EffectDepthRequests& t) { return t.SunShaftsWithoutDepth(); }, false},
    {"CameraMotionBlur", &AddPlain<CameraMotionBlurEffect>, true},
    {"CreaseShading", &AddPlain<CreaseShadingEffect>, true},
    {"DepthOfField", &AddPlain<DepthOfFieldEffect>, true},
    {"DepthOfFieldDeprecated", &AddPlain<DepthOfFieldDeprecatedEffect>, true},
    {"EdgeDetection", &AddPlain<EdgeDetectionEffect>, true},
    {"GlobalFog", &AddPlain<GlobalFogEffect>, true},
    {"AmbientObscurance", &AddPlain<AmbientObscuranceEffect>, true},
    {"SunShafts", &AddPlain<SunShaftsEffect>, true},
    {"TiltShift", &AddPlain<TiltShiftEffect>, true},
};

TEST_P(EffectDepthRequests, EachFramesSupportCheckAsksForDepthOnlyWhenTheEffectReadsIt)
{
    const DepthCase& c = GetParam();
    // Stops here if the effect was not added; otherwise a colour-only row would pass with nothing
    // running, as the mode would simply stay 0.
    ASSERT_TRUE(c.add(*this));
    Render(1);
    // Whatever enabling asked for, the next frame's check asks again.
    GetCamera().SetDepthTextureMode(0);
    Render(1);
    const int mode = GetCamera().GetDepthTextureMode();
    // The mask tolerates further bits: mode 3 gives 3 & 1 = 1 and passes, while mode 2 gives 0 and
    // fails. The other branch compares the whole mode, so a request for any other bit fails too.
    if (c.readsDepth)
        EXPECT_EQ(mode & 1, 1) << "mode " << mode;
    else
        EXPECT_EQ(mode, 0);
}

// The row's name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Effects, EffectDepthRequests, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });
} // namespace
} // namespace effecttest
