// What a freshly added effect holds before a scene sets anything: the
// values its constructor gives each tuning field, one table per effect.
#include "managed/game-support/image-effects/AmbientOcclusion.h"
#include "managed/game-support/image-effects/ColorEffects.h"
#include "managed/game-support/image-effects/ContrastEffects.h"
#include "managed/game-support/image-effects/CreaseShading.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "managed/game-support/image-effects/GlobalFog.h"
#include "managed/game-support/image-effects/SunShafts.h"
#include "managed/game-support/image-effects/Tonemapping.h"
#include "managed/game-support/image-effects/Vignette.h"
#include "tests/managed/game-support/image-effects/MiscEffectTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace effecttest
{
namespace
{
using namespace ImageEffects;

class EffectDefaults : public MiscEffectTest
{
public:
    template <typename T> T* Make() { return AddEffect<T>(); }
};

struct Field
{
    const char* name;
    double got, expected;
};

struct Defaults
{
    const char* effect;
    std::function<std::vector<Field>(EffectDefaults&)> fields;
};

template <typename T> T* Added(EffectDefaults& t)
{
    T* fx = t.Make<T>();
    EXPECT_NE(fx, nullptr);
    return fx;
}

const Defaults kDefaults[] = {
    {"BloomOptimized",
     [](EffectDefaults& t)
     {
         auto* p = Added<BloomOptimizedEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"threshold", f.threshold, 0.25},
                                   {"intensity", f.intensity, 0.75},
                                   {"blurSize", f.blurSize, 1.0},
                                   {"resolutionMode", double(f.resolutionMode), 0},
                                   {"blurIterations", double(f.blurIterations), 1},
                                   {"blurPassSet", double(f.blurPassSet), 0}};
     }},
    {"BlurOptimized",
     [](EffectDefaults& t)
     {
         auto* p = Added<BlurOptimizedEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"downsample", double(f.downsample), 1},
                                   {"blurSize", f.blurSize, 3.0},
                                   {"blurIterations", double(f.blurIterations), 2},
                                   {"blurPassSet", double(f.blurPassSet), 0}};
     }},
    {"Blur",
     [](EffectDefaults& t)
     {
         auto* p = Added<BlurEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"iterations", double(f.iterations), 3}, {"blurSpread", f.blurSpread, 0.6}};
     }},
    {"ContrastEnhance",
     [](EffectDefaults& t)
     {
         auto* p = Added<ContrastEnhanceEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{
             {"intensity", f.intensity, 0.5}, {"threshold", f.threshold, 0.0}, {"blurSpread", f.blurSpread, 1.0}};
     }},
    {"ContrastStretch",
     [](EffectDefaults& t)
     {
         auto* p = Added<ContrastStretchEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"adaptSpeed", f.adaptSpeed, 0.02},
                                   {"minimumLimit", f.minimumLimit, 0.2},
                                   {"maximumLimit", f.maximumLimit, 0.6},
                                   {"currentAdaptIndex", double(f.currentAdaptIndex), 0}};
     }},
    {"CreaseShading",
     [](EffectDefaults& t)
     {
         auto* p = Added<CreaseShadingEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{
             {"intensity", f.intensity, 0.5}, {"softness", double(f.softness), 1}, {"spread", f.spread, 1.0}};
     }},
    {"ScreenOverlay",
     [](EffectDefaults& t)
     {
         auto* p = Added<ScreenOverlayEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"overlayBlendMode", double(f.overlayBlendMode), 3},
                                   {"overlayIntensity", f.overlayIntensity, 1.0}};
     }},
    {"Vignette",
     [](EffectDefaults& t)
     {
         auto* p = Added<VignetteEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"aberrationMode", double(f.aberrationMode), 0},
                                   {"vignetteStrength", f.vignetteStrength, 0.036},
                                   {"lateralAberration", f.lateralAberration, 0.2},
                                   {"axialAberration", f.axialAberration, 0.5},
                                   {"edgeBlur", f.edgeBlur, 0.0},
                                   {"blurSpread", f.blurSpread, 0.75},
                                   {"luminanceFalloff", f.luminanceFalloff, 0.25},
                                   {"axialBlurDistance", f.axialBlurDistance, 2.5}};
     }},
    {"Tonemapping",
     [](EffectDefaults& t)
     {
         auto* p = Added<TonemappingEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"tonemapperType", double(f.tonemapperType), 3},
                                   {"adaptiveTextureSize", double(f.adaptiveTextureSize), 256},
                                   {"exposure", f.exposure, 1.5},
                                   {"middleGray", f.middleGray, 0.4},
                                   {"whitePoint", f.whitePoint, 2.0},
                                   {"adaptionSpeed", f.adaptionSpeed, 1.5}};
     }},
    {"GlobalFog",
     [](EffectDefaults& t)
     {
         auto* p = Added<GlobalFogEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"applyDistanceFog", double(f.applyDistanceFog), 1},
                                   {"skipFarDepth", double(f.skipFarDepth), 1},
                                   {"radialFogDistance", double(f.radialFogDistance), 0},
                                   {"applyHeightFog", double(f.applyHeightFog), 1},
                                   {"fogTopY", f.fogTopY, 1.0},
                                   {"heightFogDensity", f.heightFogDensity, 2.0},
                                   {"fogStartOffset", f.fogStartOffset, 0.0}};
     }},
    {"AmbientObscurance",
     [](EffectDefaults& t)
     {
         auto* p = Added<AmbientObscuranceEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"obscuranceIntensity", f.obscuranceIntensity, 0.5},
                                   {"sampleRadius", f.sampleRadius, 0.2},
                                   {"blurPasses", double(f.blurPasses), 1},
                                   {"blurSpread", f.blurSpread, 1.25},
                                   {"downsampleShift", double(f.downsampleShift), 0}};
     }},
    {"AmbientOcclusion",
     [](EffectDefaults& t)
     {
         auto* p = Added<AmbientOcclusionEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{
             {"sampleRadius", f.sampleRadius, 0.4},   {"occlusionStrength", f.occlusionStrength, 1.5},
             {"blurAmount", double(f.blurAmount), 2}, {"downsampleFactor", double(f.downsampleFactor), 2},
             {"attenuation", f.attenuation, 1.0},     {"minDepthDifference", f.minDepthDifference, 0.01}};
     }},
    {"SunShafts",
     [](EffectDefaults& t)
     {
         auto* p = Added<SunShaftsEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"shaftResolution", double(f.shaftResolution), 1},
                                   {"shaftBlendMode", double(f.shaftBlendMode), 0},
                                   {"radialBlurPasses", double(f.radialBlurPasses), 2},
                                   {"shaftColor.r", f.shaftColor.r, 1.0},
                                   {"shaftColor.a", f.shaftColor.a, 1.0},
                                   {"brightnessThreshold.r", f.brightnessThreshold.r, 0.87},
                                   {"brightnessThreshold.g", f.brightnessThreshold.g, 0.74},
                                   {"brightnessThreshold.b", f.brightnessThreshold.b, 0.65},
                                   {"brightnessThreshold.a", f.brightnessThreshold.a, 1.0},
                                   {"blurRadius", f.blurRadius, 2.5},
                                   {"shaftIntensity", f.shaftIntensity, 1.15},
                                   {"maxShaftRadius", f.maxShaftRadius, 0.75},
                                   {"useDepth", double(f.useDepth), 1}};
     }},
};

TEST_F(EffectDefaults, EachEffectStartsFromItsTuning)
{
    for (const Defaults& d : kDefaults)
    {
        SCOPED_TRACE(d.effect);
        for (const Field& f : d.fields(*this))
            EXPECT_NEAR(f.got, f.expected, 1e-6) << f.name;
    }
}
} // namespace
} // namespace effecttest
