/*
 * Keeps one list of registration block names and expands it twice, so that declarations and
 * registrations cannot drift apart. The first expansion declares the function behind each name;
 * the second, inside RegisterGameSupportClasses, hands the address of each function to the class
 * registry. The blocks themselves are written elsewhere with AMBREL_CLASSES, and a name in the
 * list has to match the name given there.
 */
#include "managed/game-support/GameSupportRegistration.h"

#include "Platform/ambrel/ClassBuilder.h"

// One AMBREL_CLASSES block per file, by file name.
#define VELTO_GAME_SUPPORT_BLOCKS(X)                                                                                   \
    X(TweenEasing)                                                                                                     \
    X(TweenSplineSolvers)                                                                                              \
    X(TweenSplinePath)                                                                                                 \
    X(TweenPathPreview)                                                                                                \
    X(VeltoTweenBase)                                                                                                  \
    X(VeltoTweenProperty)                                                                                              \
    X(VeltoTweener)                                                                                                    \
    X(VeltoTweenParameters)                                                                                            \
    X(VeltoTweenEngine)                                                                                                \
    X(VeltoTweenSequence)                                                                                              \
    X(TweenMemberAccess)                                                                                               \
    X(TweenValueProperties)                                                                                            \
    X(TweenNamedProperties)                                                                                            \
    X(TweenTransformProperties)                                                                                        \
    X(TweenSmoothedValues)                                                                                             \
    X(TweenPathProperties)                                                                                             \
    X(TweenShortcuts)                                                                                                  \
    X(ImageEffectBases)                                                                                                \
    X(ImageEffectUtilities)                                                                                            \
    X(ImageEffectGridMeshes)                                                                                           \
    X(ImageEffectsBloom)                                                                                               \
    X(ImageEffectsBloomAndFlares)                                                                                      \
    X(ImageEffectsAntialiasing)                                                                                        \
    X(ImageEffectsEdgeDetection)                                                                                       \
    X(ImageEffectsDisplacement)                                                                                        \
    X(ImageEffectsColor)                                                                                               \
    X(ImageEffectsVignette)                                                                                            \
    X(FastBlurEffects)                                                                                                 \
    X(ImageEffectsColorCorrection)                                                                                     \
    X(ImageEffectsContrast)                                                                                            \
    X(ImageEffectsTrailAndTilt)                                                                                        \
    X(ImageEffectsNoise)                                                                                               \
    X(ImageEffectsTonemapping)                                                                                         \
    X(ImageEffectsGlobalFog)                                                                                           \
    X(ImageEffectsAmbientOcclusion)                                                                                    \
    X(ImageEffectsSunShafts)                                                                                           \
    X(ImageEffectsCreaseShading)                                                                                       \
    X(ImageEffectsCameraMotionBlur)                                                                                    \
    X(ImageEffectsDepthOfField)                                                                                        \
    X(ImageEffectsDepthOfFieldDeprecated)

// The list holds bare X(Name) entries without semicolons, so the macro brings its own.
// X(TweenEasing) becomes a declaration of a void function without parameters, named by
// AMBREL_CLASSES_FUNCTION(TweenEasing). Both macros must build the name the same way, or the
// second expansion would refer to undeclared functions.
#define VELTO_DECLARE_BLOCK(Id) void AMBREL_CLASSES_FUNCTION(Id)();
// Expanded at global scope, so the blocks have to be defined at global scope too;
// ImageEffectsAmbientOcclusion, for one, stands after the closing brace of its namespace. A listed
// name with no matching block compiles here and fails at link time. A block left out of the list
// gives no error, but its classes are not added by this function.
VELTO_GAME_SUPPORT_BLOCKS(VELTO_DECLARE_BLOCK)
#undef VELTO_DECLARE_BLOCK

void RegisterGameSupportClasses()
{
// Takes the address of the block without calling it, so no class is defined at this point; when
// the blocks run is up to the registry. The address is also a real reference to the block's file,
// which makes a linker pull that file in even when it sits in a static library and nothing else
// uses it.
#define VELTO_ADD_BLOCK(Id) ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(Id));
    // Blocks are added in list order, from TweenEasing to ImageEffectsDepthOfFieldDeprecated.
    // Nothing here remembers an earlier call, so a second one would hand the whole list to the
    // registry again.
    VELTO_GAME_SUPPORT_BLOCKS(VELTO_ADD_BLOCK)
#undef VELTO_ADD_BLOCK
}
