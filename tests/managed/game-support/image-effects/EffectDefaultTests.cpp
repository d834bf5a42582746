// What a freshly added effect holds before a scene sets anything: the
// values its constructor gives each tuning field, one table per effect.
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
#include "managed/game-support/image-effects/EdgeDetection.h"
#include "managed/game-support/image-effects/FastBlurEffects.h"
#include "managed/game-support/image-effects/GlobalFog.h"
#include "managed/game-support/image-effects/NoiseEffects.h"
#include "managed/game-support/image-effects/SunShafts.h"
#include "managed/game-support/image-effects/Tonemapping.h"
#include "managed/game-support/image-effects/TrailAndTiltBlur.h"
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

// Checks the values each image effect holds straight after it is added, before the test draws a
// frame or sets a field. The table kDefaults pairs an effect's label with a function; that
// function adds the effect through Added and Make and returns Field rows, each with a name, the
// value read and the value expected. The single test at the end walks the table and compares row
// by row. AddColor and AddFlareColors append rows for colours. The effects share one fixture, and
// the loop itself removes none of them between entries. An effect without an entry in kDefaults is
// not checked, because the loop knows only that table.
class EffectDefaults : public MiscEffectTest
{
public:
    // Public because Added, a free function outside the fixture, calls it. The template argument
    // picks the effect class, so a table entry needs nothing from the fixture but this one call.
    template <typename T> T* Make() { return AddEffect<T>(); }
};

// One comparison, held as plain numbers so that floats, integers, flags and modes fit in the same
// table. A value with several parts, such as a colour or a vector, takes one row for each part
// that is checked. The row copies the number, so it no longer depends on the effect once it is
// built.
struct Field
{
    // Only the pointer is stored. The names in the tables are string literals, which last as long
    // as the program, so the rows can leave the function that built them. A name built at run time
    // in a local string would dangle here.
    const char* name;
    // A float widens to double without rounding, but it keeps the float's own error: a field set
    // to 0.6f arrives as about 0.600000024 while the expected literal is 0.6. The two differ by
    // about 2.4e-8, so they can't be compared for equality. Integers and flags need an explicit
    // double(...) in the tables, since brace initialisation rejects a narrowing conversion from a
    // variable; constants such as 0 or 1 pass as they are.
    double got, expected;
};

// One entry per effect. The rows come from a function rather than a stored list because they can
// be read only from a live effect, and that needs the running test's fixture.
struct Defaults
{
    // Used only as the trace label on failures. Nothing ties it to the class named inside the
    // function, so a copied entry needs both changed.
    const char* effect;
    // Each call adds a new effect to the fixture it is given, so calling it twice adds two. An
    // empty result means that the effect could not be added.
    std::function<std::vector<Field>(EffectDefaults&)> fields;
};

// Adds the effect and records a failure if none came back, but still returns the null pointer, so
// each caller must test it before reading a field. The check can't be an ASSERT, because those
// macros return without a value and this function has to return a pointer.
template <typename T> T* Added(EffectDefaults& t)
{
    T* fx = t.Make<T>();
    // Not fatal: the entry that called goes on, hands back an empty table, and the test moves to
    // the next effect. One effect that can't be added therefore costs one failure and doesn't hide
    // the others.
    EXPECT_NE(fx, nullptr);
    return fx;
}

// The four channels of a colour field, appended to a table.
void AddColor(std::vector<Field>& fields, const char* const (&names)[4], const VeltoEngine::Color& got,
              const VeltoEngine::Color& expected)
{
    // The rows are in the order red, green, blue, alpha, and the names must be given in that order
    // too, or a failure would name the wrong channel. The array reference in the signature fixes
    // the count at four, so a shorter list of names doesn't compile.
    fields.push_back({names[0], got.r, expected.r});
    fields.push_back({names[1], got.g, expected.g});
    fields.push_back({names[2], got.b, expected.b});
    fields.push_back({names[3], got.a, expected.a});
}

// The ghost colours both blooms start from.
void AddFlareColors(std::vector<Field>& fields, const VeltoEngine::Color& a, const VeltoEngine::Color& b,
                    const VeltoEngine::Color& c, const VeltoEngine::Color& d)
{
    // Each Field copies the pointers out of these arrays, so the rows rely on the literals and not
    // on the arrays themselves.
    static const char* const kA[4] = {"flareColorA.r", "flareColorA.g", "flareColorA.b", "flareColorA.a"};
    static const char* const kB[4] = {"flareColorB.r", "flareColorB.g", "flareColorB.b", "flareColorB.a"};
    static const char* const kC[4] = {"flareColorC.r", "flareColorC.g", "flareColorC.b", "flareColorC.a"};
    static const char* const kD[4] = {"flareColorD.r", "flareColorD.g", "flareColorD.b", "flareColorD.a"};
    // The four expected colours differ from one another in at least one channel, so two ghosts
    // swapped in a constructor make rows fail. A and B, for example, differ only in green, 0.4
    // against 0.8. The braces build a temporary colour that lives until the call ends, which is
    // enough because AddColor copies its channels as numbers. The four calls add 16 rows in all.
    AddColor(fields, kA, a, {0.4f, 0.4f, 0.8f, 0.75f});
    AddColor(fields, kB, b, {0.4f, 0.8f, 0.8f, 0.75f});
    AddColor(fields, kC, c, {0.8f, 0.4f, 0.8f, 0.75f});
    AddColor(fields, kD, d, {0.8f, 0.4f, 0.0f, 0.75f});
}

// Building this table only stores the functions; no effect is made until the test calls them, so
// it can be initialised before the engine or a fixture is running. The lambdas capture nothing and
// get all they need through their parameter. Entries don't depend on each other, and their order
// is just the order in which the effects are added. A new effect needs its header included and one
// entry here.
const Defaults kDefaults[] = {
    {"BloomOptimized",
     [](EffectDefaults& t)
     {
         auto* p = Added<BloomOptimizedEffect>(t);
         // Every entry repeats this guard, as the reference taken below it must not come from a
         // null pointer. The empty vector is written with its full type because the lambda's
         // return type is deduced, and all its returns have to agree.
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // Fields are read directly after the add, so a row shows what the constructor left plus
         // anything that adding the effect does to it. A changed default in the effect's
         // constructor has to be matched here.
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
         // The names blurSize, blurIterations and blurPassSet also occur in the BloomOptimized
         // entry, where the first two expect other numbers: 1.0 and 1 there, 3.0 and 2 here. The
         // trace label tells the two apart when a row fails.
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
         // The last row is a running index rather than a setting. It is listed because the effect
         // must start from slot 0, and it can be checked here because the test draws no frame.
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
         // A mode is compared by its number, not by a name. Renumbering the modes without
         // adjusting the default makes this row fail, which matters wherever the number itself has
         // been stored.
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
         // Rows that expect zero, such as edgeBlur, do work too: they fail if the constructor
         // begins to give the field another value.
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
                                   {"adaptionSpeed", f.adaptionSpeed, 1.5},
                                   {"adaptationFormat", double(f.adaptationFormat), 2}};
     }},
    {"GlobalFog",
     [](EffectDefaults& t)
     {
         auto* p = Added<GlobalFogEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // Flags become 1 or 0. Whole numbers convert to double exactly, so the comparison's small
         // tolerance can't hide a flipped flag or a mode that is off by one.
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
         // The support flag is expected to be 0 at this point, while bokehSupported in the
         // DepthOfFieldDeprecated entry is expected to be 1. The two effects start from opposite
         // assumptions, so one row is no model for the other.
         return std::vector<Field>{
             {"sampleRadius", f.sampleRadius, 0.4},   {"occlusionStrength", f.occlusionStrength, 1.5},
             {"blurAmount", double(f.blurAmount), 2}, {"downsampleFactor", double(f.downsampleFactor), 2},
             {"attenuation", f.attenuation, 1.0},     {"minDepthDifference", f.minDepthDifference, 0.01},
             {"sampleQuality", double(f.sampleQuality), 1}, {"occlusionSupported", double(f.occlusionSupported), 0}};
     }},
    {"SunShafts",
     [](EffectDefaults& t)
     {
         auto* p = Added<SunShaftsEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // The threshold's red, green and blue all differ (0.87, 0.74, 0.65), so channels given in
         // the wrong order show up as failures.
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
    {"DepthOfField",
     [](EffectDefaults& t)
     {
         auto* p = Added<DepthOfFieldEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // The depth of field tests lean on these values wherever they leave a field alone. With
         // the disc method (0), quality 2, half resolution and no foreground blur, the default
         // frame is their "disc half" case: passes 0, 6, 17 and 18. The numbers also lie inside
         // the limits applied when drawing: focusRange 0.05 is within 0 to 2, maxBlurRadius 2.0 is
         // above the floor of 0.1, and aperture 0.5 is kept as it is and gives a curve slope of 1.
         // Changing a default here can therefore change what those tests draw.
         return std::vector<Field>{{"showFocus", double(f.showFocus), 0},
                                   {"focusDistance", f.focusDistance, 10.0},
                                   {"focusRange", f.focusRange, 0.05},
                                   {"aperture", f.aperture, 0.5},
                                   {"maxBlurRadius", f.maxBlurRadius, 2.0},
                                   {"fullResolution", double(f.fullResolution), 0},
                                   {"blurMethod", double(f.blurMethod), 0},
                                   {"blurQuality", double(f.blurQuality), 2},
                                   {"foregroundBlur", double(f.foregroundBlur), 0},
                                   {"foregroundSpread", f.foregroundSpread, 1.0},
                                   {"bokehThreshold", f.bokehThreshold, 0.5},
                                   {"bokehSpawnHeuristic", f.bokehSpawnHeuristic, 0.0875},
                                   {"bokehScale", f.bokehScale, 1.2},
                                   {"bokehIntensity", f.bokehIntensity, 2.5}};
     }},
    {"DepthOfFieldDeprecated",
     [](EffectDefaults& t)
     {
         auto* p = Added<DepthOfFieldDeprecatedEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // Several names are shared with the DepthOfField entry but expect other numbers:
         // focusDistance is 1.0 here and 10.0 there, bokehScale 2.4 against 1.2, bokehIntensity
         // 0.15 against 2.5. The effects are separate classes, and their tables have to be kept
         // apart.
         return std::vector<Field>{{"layerMode", double(f.layerMode), 1},
                                   {"resolutionMode", double(f.resolutionMode), 4},
                                   {"simpleMode", double(f.simpleMode), 1},
                                   {"focusDistance", f.focusDistance, 1.0},
                                   {"smoothness", f.smoothness, 0.5},
                                   {"focusDepth", f.focusDepth, 0.0},
                                   {"nearCurve", f.nearCurve, 1.0},
                                   {"farCurve", f.farCurve, 1.0},
                                   {"focusSize", f.focusSize, 0.0},
                                   {"blurIterations", double(f.blurIterations), 2},
                                   {"maxBlurSpread", f.maxBlurSpread, 1.75},
                                   {"foregroundExtrude", f.foregroundExtrude, 1.15},
                                   {"showFocus", double(f.showFocus), 0},
                                   {"bokehLayers", double(f.bokehLayers), 1},
                                   {"bokehEnabled", double(f.bokehEnabled), 0},
                                   {"bokehSupported", double(f.bokehSupported), 1},
                                   {"bokehScale", f.bokehScale, 2.4},
                                   {"bokehIntensity", f.bokehIntensity, 0.15},
                                   {"bokehThresholdContrast", f.bokehThresholdContrast, 0.1},
                                   {"bokehThresholdLuminance", f.bokehThresholdLuminance, 0.55},
                                   {"bokehDownsample", double(f.bokehDownsample), 1}};
     }},
    {"EdgeDetection",
     [](EffectDefaults& t)
     {
         auto* p = Added<EdgeDetectionEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // Both edgeMode and previousMode are expected to be 3, so a new default mode that is
         // given to both fields means two rows to change, the first and the last.
         return std::vector<Field>{{"edgeMode", double(f.edgeMode), 3},
                                   {"depthSensitivity", f.depthSensitivity, 1.0},
                                   {"normalSensitivity", f.normalSensitivity, 1.0},
                                   {"luminanceThreshold", f.luminanceThreshold, 0.2},
                                   {"edgeExponent", f.edgeExponent, 1.0},
                                   {"sampleDistance", f.sampleDistance, 1.0},
                                   {"edgesOnlyAmount", f.edgesOnlyAmount, 0.0},
                                   {"backgroundColor.r", f.backgroundColor.r, 1.0},
                                   {"backgroundColor.g", f.backgroundColor.g, 1.0},
                                   {"backgroundColor.b", f.backgroundColor.b, 1.0},
                                   {"backgroundColor.a", f.backgroundColor.a, 1.0},
                                   {"previousMode", double(f.previousMode), 3}};
     }},
    {"FilmicGrain",
     [](EffectDefaults& t)
     {
         auto* p = Added<FilmicGrainEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // The vectors are split into x, y and z rows because a Field holds a single number. A
         // failure then names the exact component, such as channelTiling.y.
         return std::vector<Field>{{"intensityScale", f.intensityScale, 0.25},
                                   {"overallIntensity", f.overallIntensity, 0.5},
                                   {"shadowIntensity", f.shadowIntensity, 1.0},
                                   {"highlightIntensity", f.highlightIntensity, 1.0},
                                   {"midGray", f.midGray, 0.2},
                                   {"useComputePath", double(f.useComputePath), 0},
                                   {"softness", f.softness, 0.0},
                                   {"monochromeGrain", double(f.monochromeGrain), 0},
                                   {"channelIntensities.x", f.channelIntensities.x, 1.0},
                                   {"channelIntensities.y", f.channelIntensities.y, 1.0},
                                   {"channelIntensities.z", f.channelIntensities.z, 1.0},
                                   {"channelTiling.x", f.channelTiling.x, 64.0},
                                   {"channelTiling.y", f.channelTiling.y, 64.0},
                                   {"channelTiling.z", f.channelTiling.z, 64.0},
                                   {"monochromeTiling", f.monochromeTiling, 64.0},
                                   {"grainFilterMode", double(f.grainFilterMode), 1}};
     }},
    {"NoiseAndScratches",
     [](EffectDefaults& t)
     {
         auto* p = Added<NoiseAndScratchesEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // The settings with a Min and a Max are checked at both ends, which also pins their
         // order: 0.1 below 0.2 for the grain and 0.05 below 0.25 for the scratches. The last
         // three rows are the scratch's countdown and offsets, which start at zero.
         return std::vector<Field>{{"monochrome", double(f.monochrome), 1},
                                   {"useBasicFallback", double(f.useBasicFallback), 0},
                                   {"grainStrengthMin", f.grainStrengthMin, 0.1},
                                   {"grainStrengthMax", f.grainStrengthMax, 0.2},
                                   {"grainScale", f.grainScale, 2.0},
                                   {"scratchStrengthMin", f.scratchStrengthMin, 0.05},
                                   {"scratchStrengthMax", f.scratchStrengthMax, 0.25},
                                   {"scratchRate", f.scratchRate, 10.0},
                                   {"scratchJitter", f.scratchJitter, 0.01},
                                   {"scratchTimeLeft", f.scratchTimeLeft, 0.0},
                                   {"scratchOffsetX", f.scratchOffsetX, 0.0},
                                   {"scratchOffsetY", f.scratchOffsetY, 0.0}};
     }},
    {"AccumulationMotionBlur",
     [](EffectDefaults& t)
     {
         auto* p = Added<AccumulationMotionBlurEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"trailAmount", f.trailAmount, 0.8}, {"softenTrail", double(f.softenTrail), 0}};
     }},
    {"TiltShift",
     [](EffectDefaults& t)
     {
         auto* p = Added<TiltShiftEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"focusMode", double(f.focusMode), 0}, {"blurQuality", double(f.blurQuality), 1}};
     }},
    {"Antialiasing",
     [](EffectDefaults& t)
     {
         auto* p = Added<AntialiasingEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         return std::vector<Field>{{"mode", double(f.mode), 1},
                                   {"debugView", double(f.debugView), 0},
                                   {"sharpenSecondPass", double(f.sharpenSecondPass), 0}};
     }},
    {"Bloom",
     [](EffectDefaults& t)
     {
         auto* p = Added<BloomEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // A named vector, not a returned temporary, since the flare colours are appended below:
         // 20 rows here and 16 more make 36. Names needn't be unique, and flareColorD.b and
         // flareColorD.a occur both here and in AddFlareColors. A new default for either channel
         // has to be entered in both places.
         std::vector<Field> fields{{"blendMode", double(f.blendMode), 1},
                                   {"hdrMode", double(f.hdrMode), 0},
                                   {"blurSpread", f.blurSpread, 2.5},
                                   {"quality", double(f.quality), 1},
                                   {"bloomIntensity", f.bloomIntensity, 0.5},
                                   {"bloomThreshold", f.bloomThreshold, 0.5},
                                   {"bloomThresholdColor.r", f.bloomThresholdColor.r, 1},
                                   {"bloomThresholdColor.g", f.bloomThresholdColor.g, 1},
                                   {"bloomThresholdColor.b", f.bloomThresholdColor.b, 1},
                                   {"bloomThresholdColor.a", f.bloomThresholdColor.a, 1},
                                   {"bloomBlurIterations", double(f.bloomBlurIterations), 2},
                                   {"flareBlurIterations", double(f.flareBlurIterations), 2},
                                   {"flareRotation", f.flareRotation, 0},
                                   {"flareMode", double(f.flareMode), 1},
                                   {"flareStretchWidth", f.flareStretchWidth, 2.5},
                                   {"flareIntensity", f.flareIntensity, 0},
                                   {"flareThreshold", f.flareThreshold, 0.3},
                                   {"flareSaturation", f.flareSaturation, 0.75},
                                   {"flareColorD.b", f.flareColorD.b, 0},
                                   {"flareColorD.a", f.flareColorD.a, 0.75}};
         AddFlareColors(fields, f.flareColorA, f.flareColorB, f.flareColorC, f.flareColorD);
         return fields;
     }},
    {"BloomAndFlares",
     [](EffectDefaults& t)
     {
         auto* p = Added<BloomAndFlaresEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // Much of this list looks like the Bloom entry, but the tuning differs: blurSpread is 1.5
         // against 2.5, bloomIntensity 1.0 against 0.5, flareStretchWidth 3.5 against 2.5. The
         // flares also start differently, with intensity 1.0 and flaresEnabled 0 here, and
         // intensity 0 in Bloom.
         std::vector<Field> fields{{"blendMode", double(f.blendMode), 1},
                                   {"hdrMode", double(f.hdrMode), 0},
                                   {"blurSpread", f.blurSpread, 1.5},
                                   {"sourceAlphaAsMask", f.sourceAlphaAsMask, 0.5},
                                   {"bloomIntensity", f.bloomIntensity, 1.0},
                                   {"bloomThreshold", f.bloomThreshold, 0.5},
                                   {"bloomBlurIterations", double(f.bloomBlurIterations), 2},
                                   {"flaresEnabled", double(f.flaresEnabled), 0},
                                   {"flareBlurIterations", double(f.flareBlurIterations), 2},
                                   {"flareMode", double(f.flareMode), 1},
                                   {"flareStretchWidth", f.flareStretchWidth, 3.5},
                                   {"flareIntensity", f.flareIntensity, 1.0},
                                   {"flareThreshold", f.flareThreshold, 0.3}};
         // Both blooms go through this one helper, so giving just one of them new flare colours
         // means splitting the expected values first.
         AddFlareColors(fields, f.flareColorA, f.flareColorB, f.flareColorC, f.flareColorD);
         return fields;
     }},
    {"CameraMotionBlur",
     [](EffectDefaults& t)
     {
         auto* p = Added<CameraMotionBlurEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // The layer mask is a class, so its number is read through get_value(); 0 means that no
         // layer bit is set. The rows whose names begin with previous hold state carried between
         // frames, and they can be checked because the test draws none. The 0.005 of depthSoftness
         // is the smallest non-zero value expected in the whole table, still 5000 times the
         // comparison's tolerance.
         return std::vector<Field>{{"blurFilter", double(f.blurFilter), 2},
                                   {"previewMode", double(f.previewMode), 0},
                                   {"previewMotion.x", f.previewMotion.x, 1},
                                   {"previewMotion.y", f.previewMotion.y, 1},
                                   {"previewMotion.z", f.previewMotion.z, 1},
                                   {"translationScale", f.translationScale, 0},
                                   {"rotationScale", f.rotationScale, 1.0},
                                   {"maxVelocity", f.maxVelocity, 8.0},
                                   {"minVelocity", f.minVelocity, 0.1},
                                   {"velocityScale", f.velocityScale, 0.375},
                                   {"depthSoftness", f.depthSoftness, 0.005},
                                   {"velocityDownsample", double(f.velocityDownsample), 1},
                                   {"excludeLayers", double(f.excludeLayers.get_value()), 0},
                                   {"jitter", f.jitter, 0.05},
                                   {"showVelocity", double(f.showVelocity), 0},
                                   {"showVelocityScale", f.showVelocityScale, 1.0},
                                   {"previousFrameCount", double(f.previousFrameCount), 0},
                                   {"previousForward.z", f.previousForward.z, 1},
                                   {"previousUp.y", f.previousUp.y, 1},
                                   {"previousPosition.x", f.previousPosition.x, 0}};
     }},
    {"ColorCorrectionCurves",
     [](EffectDefaults& t)
     {
         auto* p = Added<ColorCorrectionCurvesEffect>(t);
         if (p == nullptr)
             return std::vector<Field>{};
         auto& f = *p;
         // Five rows here and four for each colour below make 13. refreshPending is expected to be
         // set from the start, so it reads as 1.
         std::vector<Field> fields{{"depthCorrection", double(f.depthCorrection), 0},
                                   {"saturation", f.saturation, 1.0},
                                   {"selectiveCorrection", double(f.selectiveCorrection), 0},
                                   {"curvesMode", double(f.curvesMode), 0},
                                   {"refreshPending", double(f.refreshPending), 1}};
         static const char* const kFrom[4] = {"selectiveFromColor.r", "selectiveFromColor.g", "selectiveFromColor.b",
                                              "selectiveFromColor.a"};
         static const char* const kTo[4] = {"selectiveToColor.r", "selectiveToColor.g", "selectiveToColor.b",
                                            "selectiveToColor.a"};
         // Both colours start as opaque white, so these eight rows can't tell the two colours
         // apart. The names passed in are what shows which one changed.
         AddColor(fields, kFrom, f.selectiveFromColor, {1.0f, 1.0f, 1.0f, 1.0f});
         AddColor(fields, kTo, f.selectiveToColor, {1.0f, 1.0f, 1.0f, 1.0f});
         return fields;
     }},
};

// One test covers the whole table, and the checks it makes are not fatal, so a single run reports
// every row that is off, across all the effects.
TEST_F(EffectDefaults, EachEffectStartsFromItsTuning)
{
    for (const Defaults& d : kDefaults)
    {
        // Set before the entry's function is called, so the label is attached to a failed add
        // inside Added as well as to the rows. It ends with the loop's turn, and the next effect
        // starts with its own.
        SCOPED_TRACE(d.effect);
        // The function runs once per effect: the loop keeps the returned vector alive until its
        // last row is compared, and an empty one makes no comparisons. The tolerance of 1e-6
        // absorbs float rounding for small values only. From 32 upwards a float can be off by up
        // to about 1.9e-6, so a fractional default of that size could fail although it is right.
        // The large values in the table, 64 and 256, are whole and so exact.
        for (const Field& f : d.fields(*this))
            EXPECT_NEAR(f.got, f.expected, 1e-6) << f.name;
    }
}
} // namespace
} // namespace effecttest
