#pragma once
// Class IDs of the engine classes this build knows. Files store these numbers,
// so they never change. A module names its classes' IDs here or in its own
// headers; the IDs fall in three ranges below the cap, kept apart by the
// static_asserts at the end:
//   - the engine's classes: the numbers named here and in the modules'
//     headers, all below kFirstFreeClassID but the director's player;
//   - free for a new engine class: kFirstFreeClassID to kLastFreeClassID;
//     once it is used up, a new class takes kClassCount and raises the cap
//     (the registry's bit sets grow with its square);
//   - the tests' own classes: kFirstTestClassID to kLastTestClassID, never
//     registered by the engine (tests/objects checks the engine's rows).
#include <cstdint>

typedef int32_t ClassID;

enum : ClassID
{
    kClassObject = 0,
    kClassGameObject = 1,
    kClassComponent = 2,
    kClassLevelGameManager = 3,
    kClassTransform = 4,
    kClassTimeManager = 5,
    kClassGlobalGameManager = 6,
    kClassBehaviour = 8,
    kClassGameManager = 9,
    kClassAudioManager = 11,
    kClassInputManager = 13,
    // Not a class of this build: a game object drops a missing component of it
    // without a message.
    kClassSilentlyDroppedComponent = 17,
    kClassEditorExtension = 18,
    kClassPhysics2DSettings = 19,
    kClassCamera = 20,
    kClassMaterial = 21,
    kClassMeshRenderer = 23,
    kClassRenderer = 25,
    kClassTexture = 27,
    kClassTexture2D = 28,
    kClassGraphicsSettings = 30,
    kClassMeshFilter = 33,
    kClassMesh = 43,
    kClassQualitySettings = 47,
    kClassShader = 48,
    kClassTextAsset = 49,
    kClassRigidbody2D = 50,
    kClassCollider2D = 53,
    kClassRigidbody = 54, // not registered in this build
    kClassPhysicsManager = 55,
    kClassCollider = 56,
    kClassCircleCollider2D = 58,
    kClassPolygonCollider2D = 60,
    kClassBoxCollider2D = 61,
    kClassPhysicsMaterial2D = 62,
    kClassMeshCollider = 64,
    kClassBoxCollider = 65, // not registered in this build
    kClassEdgeCollider2D = 68,
    kClassAnimationClip = 74,
    kClassTagManager = 78,
    kClassAudioListener = 81,
    kClassAudioSource = 82,
    kClassAudioClip = 83,
    kClassRenderTexture = 84,
    kClassCubemap = 89,
    kClassAvatar = 90,
    kClassAnimatorController = 91,
    kClassGUILayer = 92,
    kClassRuntimeAnimatorController = 93,
    kClassScriptMapper = 94,
    kClassAnimator = 95,
    kClassDelayedCallManager = 98,
    kClassRenderSettings = 104,
    kClassLight = 108,
    kClassAnimation = 111,
    kClassMonoBehaviour = 114,
    kClassMonoScript = 115,
    kClassMonoManager = 116,
    kClassTexture3D = 117,
    kClassFlareLayer = 124,
    kClassFont = 128,
    kClassPlayerSettings = 129,
    kClassNamedObject = 130,
    kClassGUITexture = 131,
    kClassGUIText = 132,
    kClassGUIElement = 133,
    kClassSphereCollider = 135,
    kClassCapsuleCollider = 136, // not registered in this build
    kClassSkinnedMeshRenderer = 137,
    kClassBuildSettings = 141,
    kClassAssetBundle = 142,
    kClassResourceManager = 147,
    kClassNetworkView = 148,
    kClassNetworkManager = 149,
    kClassPreloadData = 150,
    kClassMasterServerInterface = 155,
    // Not a class of this build: its objects wake after the animators, before
    // the scripts.
    kClassLateAwakeObject = 156,
    kClassLightmapSettings = 157,
    kClassAudioBehaviour = 180,
    kClassCloth = 182, // not registered in this build
    // Not a class of this build: a level manager that an additive load keeps
    // loading.
    kClassAdditiveLevelManager = 196,
    kClassParticleSystem = 198,
    kClassParticleSystemRenderer = 199,
    kClassMotion = 207,
    kClassSpriteRenderer = 212,
    kClassSprite = 213,
    kClassCanvasRenderer = 222,
    kClassCanvas = 223,
    kClassRectTransform = 224,
    kClassCanvasGroup = 225,
    kClassEffector2D = 248,
    kClassAreaEffector2D = 249,
    kClassSampleClip = 271,
    kClassRuntimeInitializeOnLoadManager = 300,
    kClassCloudWebServicesManager = 301,
    kClassVeltoAnalyticsManager = 303,
    kClassDirectorPlayer = 320,

    // Free for the engine's next class.
    kFirstFreeClassID = 304,
    kLastFreeClassID = 304,
    // The tests' own classes.
    kFirstTestClassID = 305,
    kLastTestClassID = 319,

    // Class IDs covered by the registry's bit sets: the highest ID plus one.
    kClassCount = 321,
    kClassIDNone = -1,
};

static_assert(kClassVeltoAnalyticsManager < kFirstFreeClassID && kFirstFreeClassID <= kLastFreeClassID,
              "the free range starts above the engine's numbered classes");
static_assert(kLastFreeClassID < kFirstTestClassID && kFirstTestClassID <= kLastTestClassID,
              "the tests' range lies above the free one");
static_assert(kLastTestClassID < kClassDirectorPlayer && kClassDirectorPlayer < kClassCount,
              "the cap lies above every range");
