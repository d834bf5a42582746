/*
 * Hands the class registry the registration function of each block in the game's list. The names
 * are written once, in VELTO_GAME_BLOCKS, which is expanded twice: at file scope to declare the
 * functions, then inside RegisterGameClasses to add their addresses. Each name must be the one its
 * file gives to AMBREL_CLASSES, as CanvasSampleScripts, ControlSampleScripts and
 * IMGUISampleScripts do. The blocks hold the DefineClass calls; the code here passes on their
 * addresses and does not call them itself. To add a block, write it in its own file and add its
 * name to the list.
 */
#include "managed/game/GameRegistration.h"

#include "Platform/ambrel/ClassBuilder.h"

// One AMBREL_CLASSES block per file, by file name; the kits' blocks
// (managed/kits/) go into the game's assembly list too.
#define VELTO_GAME_BLOCKS(X)                                                                                           \
    X(SampleScripts)                                                                                                   \
    X(CanvasSampleScripts)                                                                                             \
    X(TweenSampleScripts)                                                                                              \
    X(ControlSampleScripts)                                                                                            \
    X(IMGUISampleScripts)                                                                                              \
    X(LocalizationKit)                                                                                                 \
    X(VectrosityKit)                                                                                                   \
    X(IOSFeaturesKit)                                                                                                  \
    X(GameSplinePathDrawer)                                                                                            \
    X(CurvyKit)                                                                                                        \
    X(GameMessenger)                                                                                                   \
    X(GameLevelPieces)                                                                                                 \
    X(GameEditorCore)                                                                                                  \
    X(GameJson)                                                                                                        \
    X(GameSettings)                                                                                                    \
    X(GameSkins)                                                                                                       \
    X(GameSoundPlayer)                                                                                                 \
    X(GameEventTracker)                                                                                                \
    X(GameCurveAnimators)                                                                                              \
    X(GamePrefabRegistry)                                                                                              \
    X(GameLevelSpawner)                                                                                                \
    X(GameLevelScreens)                                                                                                \
    X(GameClearBodiesButton)                                                                                           \
    X(GameLevelRules)                                                                                                  \
    X(GameLevelTriggers)                                                                                               \
    X(GameLevelDisplay)                                                                                                \
    X(GamePlayCamera)                                                                                                  \
    X(ThrownBody)                                                                                                      \
    X(AimAids)                                                                                                         \
    X(BodyFace)                                                                                                        \
    X(MeshColorPulse)                                                                                                  \
    X(GameSceneLoader)                                                                                                 \
    X(GameLevelTimer)                                                                                                  \
    X(GameSceneUI)                                                                                                     \
    X(GameHud)                                                                                                         \
    X(GameTutorial)                                                                                                    \
    X(GameLevelTable)                                                                                                  \
    X(GameHintRecorder)                                                                                                \
    X(GameMenuScreens)                                                                                                 \
    X(GameLevelSelect)                                                                                                 \
    X(GameLevelBackdrop)                                                                                               \
    X(GameLevelFile)                                                                                                   \
    X(GameTapSpawner)                                                                                                  \
    X(GameSceneUtilities)                                                                                              \
    X(GameEditorTools)                                                                                                 \
    X(GameAudio)                                                                                                       \
    X(GameWidgets)                                                                                                     \
    X(GameDropdownList)                                                                                                \
    X(GamePagedGrid)                                                                                                   \
    X(GameLanguageSelector)                                                                                            \
    X(GamePhysicsTuningPanel)                                                                                          \
    X(GameSettingsScreen)                                                                                              \
    X(GameLocalizedText)                                                                                               \
    X(GameSceneComponents)                                                                                             \
    X(GameLevelNumberList)                                                                                             \
    X(GameCenterService)                                                                                               \
    X(GameAchievements)                                                                                                \
    X(GameAchievementTrackers)                                                                                         \
    X(GameScreenshots)                                                                                                 \
    X(GameSmallServices)                                                                                               \
    X(GameLogConsole)                                                                                                  \
    X(GameSpriteImageLoader)                                                                                           \
    X(GamePlayLoader)                                                                                                  \
    X(GameEditorInspector)                                                                                             \
    X(GameEditorFiles)

// Turns one name of the list into a prototype. For CanvasSampleScripts it declares the function
// whose body is the AMBREL_CLASSES(CanvasSampleScripts) block at the end of that file. The
// prototypes are needed because none of the blocks' headers is included here. The function name is
// built by AMBREL_CLASSES_FUNCTION rather than spelled out, so this code does not depend on how
// such names are formed. The semicolon belongs to the macro, since the list puts nothing between
// its entries.
#define VELTO_DECLARE_BLOCK(Id) void AMBREL_CLASSES_FUNCTION(Id)();
// Expanded outside any namespace, because the AMBREL_CLASSES blocks stand at global scope too;
// inside a namespace the prototypes would name other functions and the link would fail. It must
// also come before RegisterGameClasses, which takes the addresses. A listed name with no block
// behind it compiles but does not link. The opposite slip is silent: a block left out of the list
// still builds, but its classes are not registered from here.
VELTO_GAME_BLOCKS(VELTO_DECLARE_BLOCK)
#undef VELTO_DECLARE_BLOCK

void RegisterGameClasses()
{
// Makes one call for each name, in list order, so SampleScripts is added first and GameEditorFiles
// last. The explicit reference has a second effect: if a block's file is linked from a static
// library, taking its function's address makes the linker pull the file in, which a
// self-registering global object would not ensure. Being in this list does not decide a class's
// assembly; the first argument of DefineClass does, as with the sample scripts, which name
// kSampleAssembly.
#define VELTO_ADD_BLOCK(Id) ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(Id));
    // Nothing here remembers an earlier call, so a second one would pass every address again;
    // calling once is up to the caller. A name listed twice would likewise be added twice,
    // although its repeated prototype is legal C++ and gives no error.
    VELTO_GAME_BLOCKS(VELTO_ADD_BLOCK)
#undef VELTO_ADD_BLOCK
}
