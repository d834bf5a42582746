/*
 * Gives camera effect components their shaders while data is built. A static table pairs an effect
 * class and field name with a shader file. FillImageEffectShaders walks the rows for one
 * component, keeps those whose class is in its inheritance chain, builds a new Shader from the
 * built-in text with Metal programs added, and writes the managed wrapper straight into the script
 * instance's memory. The table is shared mutable state: ScopedImageEffectShaderRows appends rows
 * and later takes as many off the end, so such scopes have to nest.
 */
#include "tools/databuild/ImageEffectContent.h"
#include "tools/databuild/MetalPrograms.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/Shader.h"
#include "tools/databuild/SampleContent.h"
#include "tools/databuild/ShaderContent.h"

#include <cstring>

namespace databuild
{
namespace
{
// The one mutable copy of the table, built on the first call, so it is ready even for code that
// runs during static initialization. Rows hold plain char pointers, not copies of the text, so the
// strings of added rows have to outlive their stay here. If two rows name the same field of a
// class, the later one overwrites the earlier one's shader.
std::vector<ImageEffectShaderRow>& Rows()
{
    // One row per shader field, grouped by effect:
    //   {"SepiaToneEffect", "shader", "ImageEffects-SepiaTone.shader"},
    static std::vector<ImageEffectShaderRow> rows = {
        {"BloomEffect", "flareShader", "ImageEffects-BloomLensGhosts.shader"},
        {"BloomEffect", "blendShader", "ImageEffects-BloomBlend.shader"},
        {"BloomEffect", "blurAndFlaresShader", "ImageEffects-BloomBlurAndFlares.shader"},
        {"BloomEffect", "brightPassShader", "ImageEffects-BloomBrightPass.shader"},
        {"BloomAndFlaresEffect", "flareShader", "ImageEffects-BloomLensGhosts.shader"},
        {"BloomAndFlaresEffect", "vignetteShader", "ImageEffects-BloomVignette.shader"},
        {"BloomAndFlaresEffect", "separableBlurShader", "ImageEffects-SeparableBlur.shader"},
        {"BloomAndFlaresEffect", "addShader", "ImageEffects-BloomAdd.shader"},
        {"BloomAndFlaresEffect", "blendShader", "ImageEffects-BloomBlend.shader"},
        {"BloomAndFlaresEffect", "streakShader", "ImageEffects-BloomBlurAndFlares.shader"},
        {"BloomAndFlaresEffect", "brightPassShader", "ImageEffects-BloomAlphaBrightPass.shader"},
        {"AntialiasingEffect", "shaderMode0", "ImageEffects-AntialiasingBlend.shader"},
        {"AntialiasingEffect", "shaderMode1", "ImageEffects-AntialiasingThreshold.shader"},
        {"AntialiasingEffect", "shaderMode2", "ImageEffects-AntialiasingRotatedGrid.shader"},
        {"AntialiasingEffect", "shaderMode3", "ImageEffects-AntialiasingAxisBlur.shader"},
        {"AntialiasingEffect", "shaderMode4", "ImageEffects-AntialiasingTangent.shader"},
        {"AntialiasingEffect", "shaderMode5", "ImageEffects-AntialiasingDirectional.shader"},
        {"AntialiasingEffect", "shaderMode6", "ImageEffects-AntialiasingTwoStep.shader"},
        {"EdgeDetectionEffect", "edgeShader", "ImageEffects-EdgeDetection.shader"},
        {"FisheyeEffect", "fisheyeShader", "ImageEffects-Fisheye.shader"},
        {"TwirlEffect", "shader", "ImageEffects-Twirl.shader"},
        {"VortexEffect", "shader", "ImageEffects-Vortex.shader"},
        {"GrayscaleEffect", "shader", "ImageEffects-Grayscale.shader"},
        {"SepiaToneEffect", "shader", "ImageEffects-SepiaTone.shader"},
        {"ScreenOverlayEffect", "overlayShader", "ImageEffects-ScreenOverlay.shader"},
        {"VignetteEffect", "vignetteShader", "ImageEffects-Vignette.shader"},
        {"VignetteEffect", "blurShader", "ImageEffects-SeparableBlur.shader"},
        {"VignetteEffect", "aberrationShader", "ImageEffects-ChromaticAberration.shader"},
        {"BloomOptimizedEffect", "bloomShader", "ImageEffects-FastBloom.shader"},
        {"BlurOptimizedEffect", "blurShader", "ImageEffects-FastBlur.shader"},
        {"BlurEffect", "blurShader", "ImageEffects-BlurConeTap.shader"},
        {"ColorCorrectionCurvesEffect", "curvesShader", "ImageEffects-ColorCorrectionCurves.shader"},
        {"ColorCorrectionCurvesEffect", "depthCurvesShader", "ImageEffects-ColorCorrectionCurvesDepth.shader"},
        {"ColorCorrectionCurvesEffect", "selectiveShader", "ImageEffects-ColorCorrectionSelective.shader"},
        {"ColorCorrectionLookupEffect", "lookupShader", "ImageEffects-ColorCorrectionLookup.shader"},
        {"ColorCorrectionRampEffect", "shader", "ImageEffects-ColorCorrectionRamp.shader"},
        {"ContrastEnhanceEffect", "blurShader", "ImageEffects-SeparableBlur.shader"},
        {"ContrastEnhanceEffect", "compositeShader", "ImageEffects-ContrastComposite.shader"},
        {"ContrastStretchEffect", "luminanceShader", "ImageEffects-ContrastLuminance.shader"},
        {"ContrastStretchEffect", "reduceShader", "ImageEffects-ContrastReduce.shader"},
        {"ContrastStretchEffect", "adaptShader", "ImageEffects-ContrastAdapt.shader"},
        {"ContrastStretchEffect", "applyShader", "ImageEffects-ContrastApply.shader"},
        {"AccumulationMotionBlurEffect", "shader", "ImageEffects-AccumulationBlur.shader"},
        {"TiltShiftEffect", "tiltShiftShader", "ImageEffects-TiltShift.shader"},
        {"FilmicGrainEffect", "grainShader", "ImageEffects-FilmicGrain.shader"},
        {"FilmicGrainEffect", "computeGrainShader", "ImageEffects-FilmicGrainFrames.shader"},
        {"NoiseAndScratchesEffect", "basicNoiseShader", "ImageEffects-NoiseBasic.shader"},
        {"NoiseAndScratchesEffect", "colorNoiseShader", "ImageEffects-NoiseColor.shader"},
        {"TonemappingEffect", "tonemapShader", "ImageEffects-Tonemapping.shader"},
        {"GlobalFogEffect", "fogShader", "ImageEffects-GlobalFog.shader"},
        {"AmbientObscuranceEffect", "obscuranceShader", "ImageEffects-AmbientObscurance.shader"},
        {"AmbientOcclusionEffect", "occlusionShader", "ImageEffects-AmbientOcclusion.shader"},
        {"SunShaftsEffect", "shaftsShader", "ImageEffects-SunShafts.shader"},
        {"SunShaftsEffect", "clearShader", "ImageEffects-SimpleClear.shader"},
        {"CreaseShadingEffect", "blurShader", "ImageEffects-SeparableBlur.shader"},
        {"CreaseShadingEffect", "depthShader", "ImageEffects-CreaseDepth.shader"},
        {"CreaseShadingEffect", "applyShader", "ImageEffects-CreaseApply.shader"},
        {"CameraMotionBlurEffect", "motionBlurShader", "ImageEffects-CameraMotionBlur.shader"},
        {"CameraMotionBlurEffect", "computeMotionBlurShader", "ImageEffects-CameraMotionBlurTiles.shader"},
        {"CameraMotionBlurEffect", "velocityClearShader", "ImageEffects-VelocityClear.shader"},
        {"DepthOfFieldEffect", "dofShader", "ImageEffects-DepthOfField.shader"},
        {"DepthOfFieldEffect", "bokehShader", "ImageEffects-DepthOfFieldBokeh.shader"},
        {"DepthOfFieldDeprecatedEffect", "blurShader", "ImageEffects-DepthOfFieldDeprecatedBlur.shader"},
        {"DepthOfFieldDeprecatedEffect", "dofShader", "ImageEffects-DepthOfFieldDeprecated.shader"},
        {"DepthOfFieldDeprecatedEffect", "bokehShader", "ImageEffects-DepthOfFieldDeprecatedBokeh.shader"},
    };
    return rows;
}
} // namespace

// A view of the live table, not a snapshot. Adding rows can reallocate the vector, so an iterator
// or row reference taken from it must not be kept across the start of a
// ScopedImageEffectShaderRows.
const std::vector<ImageEffectShaderRow>& ImageEffectShaderRows()
{
    return Rows();
}

ScopedImageEffectShaderRows::ScopedImageEffectShaderRows(const std::vector<ImageEffectShaderRow>& rows)
    : m_Count(rows.size())
{
    // Appended at the end, so that the count alone is enough to find these rows again in the
    // destructor.
    Rows().insert(Rows().end(), rows.begin(), rows.end());
}

ScopedImageEffectShaderRows::~ScopedImageEffectShaderRows()
{
    // Cuts m_Count rows off the end without checking whose they are. Scopes have to end in reverse
    // order of creation: if A adds 2 rows and B then adds 3, ending A first would drop two of B's
    // rows.
    Rows().resize(Rows().size() - m_Count);
}

Shader* MakeImageEffectShader(const char* shaderFile)
{
    const char* text = FindBuiltinShaderSource(shaderFile);
    // Tested before any object is made, so an unknown file name leaves nothing to clean up.
    if (text == nullptr)
        return nullptr;
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    // The string with the added programs is a temporary that lives to the end of this statement,
    // long enough for EngineString to read its characters.
    shader->SetScript(EngineString(AddMetalPrograms(text).c_str()));
    return shader;
}

namespace
{
// The field of the class or of its nearest base that declares it.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const char* name)
{
    // Starts at the most derived class, so a field redeclared there hides one of the same name in
    // a base.
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (ScriptingFieldPtr field = ScriptingClassGetFieldByName(klass, name))
            return field;
    return nullptr;
}

// Compares class names up the parent chain, the class itself included. The namespace is not
// checked separately.
bool IsOrDerivesFrom(ScriptingClassPtr klass, const char* className)
{
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (std::strcmp(ScriptingClassGetName(klass), className) == 0)
            return true;
    return false;
}
} // namespace

int FillImageEffectShaders(MonoBehaviour& component, std::vector<Object*>& made,
                           const std::vector<ImageEffectShaderRow>& rows)
{
    ScriptingClassPtr klass = component.GetScriptClass();
    ScriptingObjectPtr instance = component.GetInstance();
    // Without a script class or a live instance there is no memory to write into; made stays as it
    // was.
    if (klass == nullptr || instance == nullptr)
        return 0;
    int filled = 0;
    for (const ImageEffectShaderRow& row : rows)
    {
        // A script class derived from BloomEffect passes for all four BloomEffect rows. Rows of
        // several classes in one chain all apply.
        if (!IsOrDerivesFrom(klass, row.className))
            continue;
        ScriptingFieldPtr field = FindField(klass, row.field);
        // The shader is made once the field is known to exist, so a row with an unknown field name
        // creates no orphan object. A missing field and a missing source both end as null and skip
        // the row silently; the caller can tell from the lower return value.
        Shader* shader = field != nullptr ? MakeImageEffectShader(row.shaderFile) : nullptr;
        if (shader == nullptr)
            continue;
        // Recorded as soon as it exists, so the caller can write or destroy every shader made
        // here. Each row gets its own object, even when two rows name the same file.
        made.push_back(shader);
        ScriptingObjectPtr wrapper = ManagedWrapperOf(shader);
        // The field offset is applied in bytes from the start of the instance, and the reference
        // to the wrapper is copied, not the object behind it. The field was matched by name and
        // its type is not checked, so a row has to name a field that holds a Shader reference; a
        // field of another type would have its bytes overwritten.
        std::memcpy(static_cast<char*>(static_cast<void*>(instance)) + ScriptingFieldGetOffset(field), &wrapper,
                    sizeof(wrapper));
        ++filled;
    }
    return filled;
}
} // namespace databuild
