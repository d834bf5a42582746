#include "managed/game/GameRegistration.h"

#include "Platform/ambrel/ClassBuilder.h"

void AMBREL_CLASSES_FUNCTION(SampleScripts)();
void AMBREL_CLASSES_FUNCTION(CanvasSampleScripts)();
void AMBREL_CLASSES_FUNCTION(TweenSampleScripts)();
void AMBREL_CLASSES_FUNCTION(ControlSampleScripts)();
void AMBREL_CLASSES_FUNCTION(IMGUISampleScripts)();
void AMBREL_CLASSES_FUNCTION(LocalizationKit)();
void AMBREL_CLASSES_FUNCTION(VectrosityKit)();
void AMBREL_CLASSES_FUNCTION(IOSFeaturesKit)();
void AMBREL_CLASSES_FUNCTION(GameEditorSelection)();
void AMBREL_CLASSES_FUNCTION(GameSplinePathDrawer)();
void AMBREL_CLASSES_FUNCTION(CurvyKit)();
void AMBREL_CLASSES_FUNCTION(GameMessenger)();
void AMBREL_CLASSES_FUNCTION(GameLevelPieces)();
void AMBREL_CLASSES_FUNCTION(GameEditorHistory)();
void AMBREL_CLASSES_FUNCTION(GameJson)();
void AMBREL_CLASSES_FUNCTION(GameSettings)();
void AMBREL_CLASSES_FUNCTION(GameSkins)();
void AMBREL_CLASSES_FUNCTION(GameSoundPlayer)();
void AMBREL_CLASSES_FUNCTION(GameEventTracker)();
void AMBREL_CLASSES_FUNCTION(GameCurveAnimators)();
void AMBREL_CLASSES_FUNCTION(GamePrefabRegistry)();
void AMBREL_CLASSES_FUNCTION(GameLevelSpawner)();
void AMBREL_CLASSES_FUNCTION(GameLevelScreens)();
void AMBREL_CLASSES_FUNCTION(GameClearBodiesButton)();
void AMBREL_CLASSES_FUNCTION(GameLevelRules)();
void AMBREL_CLASSES_FUNCTION(GameLevelTriggers)();
void AMBREL_CLASSES_FUNCTION(GameLevelDisplay)();
void AMBREL_CLASSES_FUNCTION(ThrownBody)();
void AMBREL_CLASSES_FUNCTION(AimAids)();
void AMBREL_CLASSES_FUNCTION(BodyFace)();
void AMBREL_CLASSES_FUNCTION(MeshColorPulse)();
void AMBREL_CLASSES_FUNCTION(GameSceneUtilities)();
void AMBREL_CLASSES_FUNCTION(GameEditorTools)();
void AMBREL_CLASSES_FUNCTION(GameAudio)();
void AMBREL_CLASSES_FUNCTION(GamePhysicsTuningPanel)();
void AMBREL_CLASSES_FUNCTION(GameSceneLoader)();
void AMBREL_CLASSES_FUNCTION(GameMenuScreens)();
void AMBREL_CLASSES_FUNCTION(GameLevelBackdrop)();

void RegisterGameClasses()
{
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(SampleScripts));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(CanvasSampleScripts));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(TweenSampleScripts));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(ControlSampleScripts));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(IMGUISampleScripts));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(LocalizationKit));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(VectrosityKit));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(IOSFeaturesKit));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameEditorSelection));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameSplinePathDrawer));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(CurvyKit));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameMessenger));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameLevelPieces));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameEditorHistory));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameJson));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameSettings));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameSkins));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameSoundPlayer));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameEventTracker));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameCurveAnimators));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GamePrefabRegistry));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameLevelSpawner));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameLevelScreens));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameClearBodiesButton));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameLevelRules));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameLevelTriggers));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameLevelDisplay));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(ThrownBody));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(AimAids));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(BodyFace));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(MeshColorPulse));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameSceneUtilities));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameEditorTools));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameAudio));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GamePhysicsTuningPanel));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameSceneLoader));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameMenuScreens));
    ambrel::AddRegistrationFunction(&AMBREL_CLASSES_FUNCTION(GameLevelBackdrop));
}
