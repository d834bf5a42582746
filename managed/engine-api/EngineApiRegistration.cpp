/*
 * Keeps one list of registration block names and expands it twice: first into a declaration of
 * each block's function, then, inside RegisterEngineApiClasses, into a call that hands that
 * function's address to the registry. Since both expansions read the same list, a block can't be
 * added here without being declared. A listed name must match the Id of an AMBREL_CLASSES block
 * that is linked in, or the link fails because its address is taken. A block that is left off the
 * list brings no error here; its function is simply never added by this code.
 */
#include "managed/engine-api/EngineApiRegistration.h"

#include "Platform/ambrel/ClassBuilder.h"

// One AMBREL_CLASSES block per file, by file name.
#define VELTO_ENGINE_API_BLOCKS(X)                                                                                     \
    X(VeltoEngineAdvertisements)                                                                                       \
    X(VeltoEngineAnimationCurves)                                                                                      \
    X(VeltoEngineAnimationEvents)                                                                                      \
    X(VeltoEngineAnimations)                                                                                           \
    X(VeltoEngineAnimators)                                                                                            \
    X(VeltoEngineApplication)                                                                                          \
    X(VeltoEngineAssetBundles)                                                                                         \
    X(VeltoEngineAudio)                                                                                                \
    X(VeltoEngineDataAttributes)                                                                                       \
    X(VeltoEngineBehaviours)                                                                                           \
    X(VeltoEngineCameras)                                                                                              \
    X(VeltoEngineCanvas)                                                                                               \
    X(VeltoEngineCloudService)                                                                                         \
    X(VeltoEngineCollision)                                                                                            \
    X(VeltoEngineColors)                                                                                               \
    X(VeltoEngineComputeBuffer)                                                                                        \
    X(VeltoEngineDownloads)                                                                                            \
    X(VeltoEngineEvents)                                                                                               \
    X(VeltoEngineFonts)                                                                                                \
    X(VeltoEngineFormatUtility)                                                                                        \
    X(VeltoEngineGeometry)                                                                                             \
    X(VeltoEngineGradients)                                                                                            \
    X(VeltoEngineGUIEvent)                                                                                             \
    X(VeltoEngineGUIStyles)                                                                                            \
    X(VeltoEngineGUIUtility)                                                                                           \
    X(VeltoEngineGUIControls)                                                                                          \
    X(VeltoEngineGUILayout)                                                                                            \
    X(VeltoEngineGraphics)                                                                                             \
    X(VeltoEngineInput)                                                                                                \
    X(VeltoEngineMaterials)                                                                                            \
    X(VeltoEngineMathf)                                                                                                \
    X(VeltoEngineMeshes)                                                                                               \
    X(VeltoEngineNetworking)                                                                                           \
    X(VeltoEngineSendMouseEvents)                                                                                      \
    X(VeltoEngineSocial)                                                                                               \
    X(VeltoEngineSocialGameCenter)                                                                                     \
    X(VeltoEngineObjects)                                                                                              \
    X(VeltoEngineParticles)                                                                                            \
    X(VeltoEngineProceduralMaterials)                                                                                  \
    X(VeltoEngineRectTransformUtility)                                                                                 \
    X(VeltoEnginePhysics)                                                                                              \
    X(VeltoEnginePhysics2D)                                                                                            \
    X(VeltoEngineResources)                                                                                            \
    X(VeltoEngineRotations)                                                                                            \
    X(VeltoEngineScreenAndSettings)                                                                                    \
    X(VeltoEngineSphericalHarmonics)                                                                                   \
    X(VeltoEngineSprites)                                                                                              \
    X(VeltoEngineStackTraceUtility)                                                                                    \
    X(VeltoEngineStateMachineBehaviours)                                                                               \
    X(VeltoEngineTextGenerator)                                                                                        \
    X(VeltoEngineTextures)                                                                                             \
    X(VeltoEngineTrackedReference)                                                                                     \
    X(VeltoEngineTransforms)                                                                                           \
    X(VeltoEngineUnhandledExceptionHandler)                                                                            \
    X(VeltoEngineVectors)

// Turns one list entry into a function declaration. For VeltoEngineDownloads it yields void
// AMBREL_CLASSES_FUNCTION(VeltoEngineDownloads)(); and that inner macro builds the function's name
// from the Id, the same Id that AMBREL_CLASSES(VeltoEngineDownloads) is given where the block is
// defined. The semicolon belongs to this macro, which is why the entries of the list have no
// separators. The declarations must stand at global scope, like the blocks themselves: inside a
// namespace they would name different functions and the link would not find them.
#define VELTO_DECLARE_BLOCK(Id) void AMBREL_CLASSES_FUNCTION(Id)();
VELTO_ENGINE_API_BLOCKS(VELTO_DECLARE_BLOCK)
#undef VELTO_DECLARE_BLOCK

void RegisterEngineApiClasses()
{
// Passes the address of each block's function to the registry and calls none of them here, so no
// class is defined by this expansion itself. The entries are added from the top of the list to the
// bottom. A name listed twice would still compile, because a function may be declared more than
// once, but its block would be added twice, so each name belongs in the list once. The macro is
// undefined right after its use, as is the declaring one above, which leaves both names free.
#define VELTO_ADD_BLOCK(Id) ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(Id));
    VELTO_ENGINE_API_BLOCKS(VELTO_ADD_BLOCK)
#undef VELTO_ADD_BLOCK
}
