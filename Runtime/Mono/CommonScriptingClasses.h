/*
 * Holds two row lists, one of managed classes and one of managed methods, and a struct whose
 * fields are generated from them. Each list takes the name of a macro and applies it to every row,
 * so one row gives both the field and the strings that identify the managed item, and the two
 * can't drift apart. A row's last argument separates entries whose absence is an error from those
 * a build may lack. FillCommonScriptingClasses takes the struct and fills it; until then each
 * pointer is null, and code that uses an optional entry has to test it first.
 */
#pragma once
// The managed classes and methods native code needs, looked up by name once
// when the scripting manager loads. Required entries log when missing; every
// missing entry stays null.
#include "Runtime/objects/ScriptingTypes.h"

// X(member, assembly, namespace, class, required)
// Resolution, CacheIndex, AssemblyIsEditorAssembly and ReflectionProbeBlendInfo
// are optional: no managed API of this build declares them, and nothing
// native reads them.
#define VELTO_COMMON_SCRIPTING_CLASSES(X)                                                                     \
    X(monoBehaviour, "VeltoEngine.dll", "VeltoEngine", "MonoBehaviour", true)                                 \
    X(component, "VeltoEngine.dll", "VeltoEngine", "Component", true)                                         \
    X(scriptableObject, "VeltoEngine.dll", "VeltoEngine", "ScriptableObject", true)                           \
    X(vector3, "VeltoEngine.dll", "VeltoEngine", "Vector3", true)                                             \
    X(vector4, "VeltoEngine.dll", "VeltoEngine", "Vector4", true)                                             \
    X(rect, "VeltoEngine.dll", "VeltoEngine", "Rect", true)                                                   \
    X(quaternion, "VeltoEngine.dll", "VeltoEngine", "Quaternion", true)                                       \
    X(matrix4x4, "VeltoEngine.dll", "VeltoEngine", "Matrix4x4", true)                                         \
    X(bounds, "VeltoEngine.dll", "VeltoEngine", "Bounds", true)                                               \
    X(resolution, "VeltoEngine.dll", "VeltoEngine", "Resolution", false)                                      \
    X(particle, "VeltoEngine.dll", "VeltoEngine", "Particle", true)                                           \
    X(color, "VeltoEngine.dll", "VeltoEngine", "Color", true)                                                 \
    X(camera, "VeltoEngine.dll", "VeltoEngine", "Camera", true)                                               \
    X(renderTexture, "VeltoEngine.dll", "VeltoEngine", "RenderTexture", true)                                 \
    X(layerMask, "VeltoEngine.dll", "VeltoEngine", "LayerMask", true)                                         \
    X(waitForSeconds, "VeltoEngine.dll", "VeltoEngine", "WaitForSeconds", true)                               \
    X(waitForFixedUpdate, "VeltoEngine.dll", "VeltoEngine", "WaitForFixedUpdate", true)                       \
    X(waitForEndOfFrame, "VeltoEngine.dll", "VeltoEngine", "WaitForEndOfFrame", true)                         \
    X(coroutine, "VeltoEngine.dll", "VeltoEngine", "Coroutine", true)                                         \
    X(veltoEngineObject, "VeltoEngine.dll", "VeltoEngine", "Object", true)                                    \
    X(serializeField, "VeltoEngine.dll", "VeltoEngine", "SerializeField", true)                               \
    X(iSerializationCallbackReceiver, "VeltoEngine.dll", "VeltoEngine", "ISerializationCallbackReceiver", true) \
    X(animationCurve, "VeltoEngine.dll", "VeltoEngine", "AnimationCurve", true)                               \
    X(boneWeight, "VeltoEngine.dll", "VeltoEngine", "BoneWeight", true)                                       \
    X(assetBundleRequest, "VeltoEngine.dll", "VeltoEngine", "AssetBundleRequest", true)                       \
    X(asyncOperation, "VeltoEngine.dll", "VeltoEngine", "AsyncOperation", true)                               \
    X(resourceRequest, "VeltoEngine.dll", "VeltoEngine", "ResourceRequest", true)                             \
    X(assetBundleCreateRequest, "VeltoEngine.dll", "VeltoEngine", "AssetBundleCreateRequest", true)           \
    X(cacheIndex, "VeltoEngine.dll", "VeltoEngine", "CacheIndex", false)                                      \
    X(keyframe, "VeltoEngine.dll", "VeltoEngine", "Keyframe", true)                                           \
    X(assemblyIsEditorAssembly, "VeltoEngine.dll", "VeltoEngine", "AssemblyIsEditorAssembly", false)          \
    X(gradient, "VeltoEngine.dll", "VeltoEngine", "Gradient", true)                                           \
    X(gradientColorKey, "VeltoEngine.dll", "VeltoEngine", "GradientColorKey", true)                           \
    X(gradientAlphaKey, "VeltoEngine.dll", "VeltoEngine", "GradientAlphaKey", true)                           \
    X(sharedBetweenAnimatorsAttribute, "VeltoEngine.dll", "VeltoEngine", "SharedBetweenAnimatorsAttribute", true) \
    X(stateMachineBehaviour, "VeltoEngine.dll", "VeltoEngine", "StateMachineBehaviour", true)                 \
    X(display, "VeltoEngine.dll", "VeltoEngine", "Display", true)                                             \
    X(vector2, "VeltoEngine.dll", "VeltoEngine", "Vector2", false)                                            \
    X(rectOffset, "VeltoEngine.dll", "VeltoEngine", "RectOffset", false)                                      \
    X(color32, "VeltoEngine.dll", "VeltoEngine", "Color32", false)                                            \
    X(raycastHit, "VeltoEngine.dll", "VeltoEngine", "RaycastHit", false)                                      \
    X(raycastHit2D, "VeltoEngine.dll", "VeltoEngine", "RaycastHit2D", false)                                  \
    X(animationState, "VeltoEngine.dll", "VeltoEngine", "AnimationState", false)                              \
    X(collider, "VeltoEngine.dll", "VeltoEngine", "Collider", false)                                          \
    X(characterInfo, "VeltoEngine.dll", "VeltoEngine", "CharacterInfo", false)                                \
    X(www, "VeltoEngine.dll", "VeltoEngine", "WWW", false)                                                    \
    X(mesh, "VeltoEngine.dll", "VeltoEngine", "Mesh", false)                                                  \
    X(lod, "VeltoEngine.dll", "VeltoEngine", "LOD", false)                                                    \
    X(collision, "VeltoEngine.dll", "VeltoEngine", "Collision", false)                                        \
    X(contactPoint, "VeltoEngine.dll", "VeltoEngine", "ContactPoint", false)                                  \
    X(controllerColliderHit, "VeltoEngine.dll", "VeltoEngine", "ControllerColliderHit", false)                \
    X(collision2D, "VeltoEngine.dll", "VeltoEngine", "Collision2D", false)                                    \
    X(contactPoint2D, "VeltoEngine.dll", "VeltoEngine", "ContactPoint2D", false)                              \
    X(clothSphereColliderPair, "VeltoEngine.dll", "VeltoEngine", "ClothSphereColliderPair", false)            \
    X(event, "VeltoEngine.dll", "VeltoEngine", "Event", false)                                                \
    X(eventSecond, "VeltoEngine.dll", "VeltoEngine", "Event", false)                                          \
    X(rpc, "VeltoEngine.dll", "VeltoEngine", "RPC", false)                                                    \
    X(hostData, "VeltoEngine.dll", "VeltoEngine", "HostData", false)                                          \
    X(bitStream, "VeltoEngine.dll", "VeltoEngine", "BitStream", false)                                        \
    X(networkPlayer, "VeltoEngine.dll", "VeltoEngine", "NetworkPlayer", false)                                \
    X(networkViewID, "VeltoEngine.dll", "VeltoEngine", "NetworkViewID", false)                                \
    X(networkMessageInfo, "VeltoEngine.dll", "VeltoEngine", "NetworkMessageInfo", false)                      \
    X(guiStyle, "VeltoEngine.dll", "VeltoEngine", "GUIStyle", false)                                          \
    X(textGenerator, "VeltoEngine.dll", "VeltoEngine", "TextGenerator", false)                                \
    X(terrain, "VeltoEngine.dll", "VeltoEngine", "Terrain", false)                                            \
    X(detailPrototype, "VeltoEngine.dll", "VeltoEngine", "DetailPrototype", false)                            \
    X(treePrototype, "VeltoEngine.dll", "VeltoEngine", "TreePrototype", false)                                \
    X(treeInstance, "VeltoEngine.dll", "VeltoEngine", "TreeInstance", false)                                  \
    X(splatPrototype, "VeltoEngine.dll", "VeltoEngine", "SplatPrototype", false)                              \
    X(animationEvent, "VeltoEngine.dll", "VeltoEngine", "AnimationEvent", false)                              \
    X(cachedFile, "VeltoEngine.dll", "VeltoEngine", "CachedFile", false)                                      \
    X(imageEffectOpaque, "VeltoEngine.dll", "VeltoEngine", "ImageEffectOpaque", false)                        \
    X(imageEffectTransformsToLDR, "VeltoEngine.dll", "VeltoEngine", "ImageEffectTransformsToLDR", false)      \
    X(proceduralPropertyDescription, "VeltoEngine.dll", "VeltoEngine", "ProceduralPropertyDescription", false) \
    X(animator, "VeltoEngine.dll", "VeltoEngine", "Animator", false)                                          \
    X(animatorStateInfo, "VeltoEngine.dll", "VeltoEngine", "AnimatorStateInfo", false)                        \
    X(animatorTransitionInfo, "VeltoEngine.dll", "VeltoEngine", "AnimatorTransitionInfo", false)              \
    X(animatorClipInfo, "VeltoEngine.dll", "VeltoEngine", "AnimatorClipInfo", false)                          \
    X(skeletonBone, "VeltoEngine.dll", "VeltoEngine", "SkeletonBone", false)                                  \
    X(humanBone, "VeltoEngine.dll", "VeltoEngine", "HumanBone", false)                                        \
    X(uiVertex, "VeltoEngine.dll", "VeltoEngine", "UIVertex", false)                                          \
    X(uiCharInfo, "VeltoEngine.dll", "VeltoEngine", "UICharInfo", false)                                      \
    X(uiLineInfo, "VeltoEngine.dll", "VeltoEngine", "UILineInfo", false)                                      \
    X(webCamDevice, "VeltoEngine.dll", "VeltoEngine", "WebCamDevice", false)                                  \
    X(navMeshTriangulation, "VeltoEngine.dll", "VeltoEngine", "NavMeshTriangulation", false)                  \
    X(sphericalHarmonicsL2, "VeltoEngine.dll", "VeltoEngine.Rendering", "SphericalHarmonicsL2", true)         \
    X(reflectionProbeBlendInfo, "VeltoEngine.dll", "VeltoEngine.Rendering", "ReflectionProbeBlendInfo", false) \
    X(commandBuffer, "VeltoEngine.dll", "VeltoEngine.Rendering", "CommandBuffer", false)                      \
    X(graphicsDeviceType, "VeltoEngine.dll", "VeltoEngine.Rendering", "GraphicsDeviceType", false)            \
    X(gameCenterPlatform, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", true) \
    X(gcAchievementData, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GcAchievementData", true) \
    X(gcAchievementDescriptionData, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter",              \
      "GcAchievementDescriptionData", true)                                                                   \
    X(gcScoreData, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GcScoreData", true)          \
    X(gcUserProfileData, "VeltoEngine.dll", "VeltoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", true) \
    X(adBannerView, "VeltoEngine.dll", "VeltoEngine.iOS", "ADBannerView", false)                              \
    X(adInterstitialAd, "VeltoEngine.dll", "VeltoEngine.iOS", "ADInterstitialAd", false)                      \
    X(localNotification, "VeltoEngine.dll", "VeltoEngine.iOS", "LocalNotification", false)                    \
    X(remoteNotification, "VeltoEngine.dll", "VeltoEngine.iOS", "RemoteNotification", false)                  \
    X(onDemandResourcesRequest, "VeltoEngine.dll", "VeltoEngine.iOS", "OnDemandResourcesRequest", false)      \
    X(playable, "VeltoEngine.dll", "VeltoEngine.Experimental.Director", "Playable", false)                    \
    X(animatorControllerPlayable, "VeltoEngine.dll", "VeltoEngine.Experimental.Director",                     \
      "AnimatorControllerPlayable", false)                                                                    \
    X(frameData, "VeltoEngine.dll", "VeltoEngine.Experimental.Director", "FrameData", false)                  \
    X(iEnumerator, "mscorlib.dll", "System.Collections", "IEnumerator", true)                                 \
    X(hashtable, "mscorlib.dll", "System.Collections", "Hashtable", true)                                     \
    X(arrayList, "mscorlib.dll", "System.Collections", "ArrayList", true)                                     \
    X(iList, "mscorlib.dll", "System.Collections", "IList", true)                                             \
    X(iDictionary, "mscorlib.dll", "System.Collections", "IDictionary", true)                                 \
    X(systemObject, "mscorlib.dll", "System", "Object", true)                                                 \
    X(systemString, "mscorlib.dll", "System", "String", true)                                                 \
    X(systemInt32, "mscorlib.dll", "System", "Int32", true)                                                   \
    X(systemSingle, "mscorlib.dll", "System", "Single", true)                                                 \
    X(systemDouble, "mscorlib.dll", "System", "Double", true)                                                 \
    X(systemByte, "mscorlib.dll", "System", "Byte", true)                                                     \
    X(systemChar, "mscorlib.dll", "System", "Char", true)                                                     \
    X(systemIntPtr, "mscorlib.dll", "System", "IntPtr", true)                                                 \
    X(systemUInt16, "mscorlib.dll", "System", "UInt16", true)                                                 \
    X(systemUInt32, "mscorlib.dll", "System", "UInt32", true)                                                 \
    X(systemInt16, "mscorlib.dll", "System", "Int16", true)                                                   \
    X(systemInt64, "mscorlib.dll", "System", "Int64", true)                                                   \
    X(systemBoolean, "mscorlib.dll", "System", "Boolean", true)                                               \
    X(multicastDelegate, "mscorlib.dll", "System", "MulticastDelegate", true)                                 \
    X(dateTime, "mscorlib.dll", "System", "DateTime", true)                                                   \
    X(systemEnum, "mscorlib.dll", "System", "Enum", true)

// M(member, assembly, namespace, class, method, required)
#define VELTO_COMMON_SCRIPTING_METHODS(M)                                                                     \
    M(iSerializationCallbackReceiver_OnBeforeSerialize, "VeltoEngine.dll", "VeltoEngine",                     \
      "ISerializationCallbackReceiver", "OnBeforeSerialize", true)                                            \
    M(iSerializationCallbackReceiver_OnAfterDeserialize, "VeltoEngine.dll", "VeltoEngine",                    \
      "ISerializationCallbackReceiver", "OnAfterDeserialize", true)                                           \
    M(attributeHelperEngine_GetRequiredComponents, "VeltoEngine.dll", "VeltoEngine", "AttributeHelperEngine", \
      "GetRequiredComponents", true)                                                                          \
    M(attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, "VeltoEngine.dll", "VeltoEngine",      \
      "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", true)                             \
    M(attributeHelperEngine_CheckIsEditorScript, "VeltoEngine.dll", "VeltoEngine", "AttributeHelperEngine",   \
      "CheckIsEditorScript", true)                                                                            \
    M(setupCoroutine_InvokeMember, "VeltoEngine.dll", "VeltoEngine", "SetupCoroutine", "InvokeMember", true)  \
    M(setupCoroutine_InvokeStatic, "VeltoEngine.dll", "VeltoEngine", "SetupCoroutine", "InvokeStatic", true)  \
    M(stackTraceUtility_ExtractStackTrace, "VeltoEngine.dll", "VeltoEngine", "StackTraceUtility",             \
      "ExtractStackTrace", true)                                                                              \
    M(stackTraceUtility_ExtractStringFromExceptionInternal, "VeltoEngine.dll", "VeltoEngine",                 \
      "StackTraceUtility", "ExtractStringFromExceptionInternal", true)                                        \
    M(stackTraceUtility_PostprocessStacktrace, "VeltoEngine.dll", "VeltoEngine", "StackTraceUtility",         \
      "PostprocessStacktrace", true)                                                                          \
    M(stackTraceUtility_SetProjectFolder, "VeltoEngine.dll", "VeltoEngine", "StackTraceUtility",              \
      "SetProjectFolder", true)                                                                               \
    M(application_CallLogCallback, "VeltoEngine.dll", "VeltoEngine", "Application", "CallLogCallback", true)  \
    M(sendMouseEvents_DoSendMouseEvents, "VeltoEngine.dll", "VeltoEngine", "SendMouseEvents",                 \
      "DoSendMouseEvents", true)                                                                              \
    M(display_RecreateDisplayList, "VeltoEngine.dll", "VeltoEngine", "Display", "RecreateDisplayList", true)  \
    M(display_FireDisplaysUpdated, "VeltoEngine.dll", "VeltoEngine", "Display", "FireDisplaysUpdated", true)  \
    M(camera_FireOnPreCull, "VeltoEngine.dll", "VeltoEngine", "Camera", "FireOnPreCull", true)                \
    M(camera_FireOnPreRender, "VeltoEngine.dll", "VeltoEngine", "Camera", "FireOnPreRender", true)            \
    M(camera_FireOnPostRender, "VeltoEngine.dll", "VeltoEngine", "Camera", "FireOnPostRender", true)          \
    M(cullingGroup_SendEvents, "VeltoEngine.dll", "VeltoEngine", "CullingGroup", "SendEvents", true)          \
    M(canvas_SendWillRenderCanvases, "VeltoEngine.dll", "VeltoEngine", "Canvas", "SendWillRenderCanvases", false) \
    M(iEnumerator_MoveNext, "mscorlib.dll", "System.Collections", "IEnumerator", "MoveNext", true)            \
    M(iEnumerator_get_Current, "mscorlib.dll", "System.Collections", "IEnumerator", "get_Current", true)      \
    M(iDisposable_Dispose, "mscorlib.dll", "System", "IDisposable", "Dispose", true)                          \
    M(font_InvokeTextureRebuilt_Internal, "VeltoEngine.dll", "VeltoEngine", "Font", "InvokeTextureRebuilt_Internal", \
      false)                                                                                                  \
    M(guiUtility_BeginGUI, "VeltoEngine.dll", "VeltoEngine", "GUIUtility", "BeginGUI", false)                 \
    M(guiUtility_EndGUI, "VeltoEngine.dll", "VeltoEngine", "GUIUtility", "EndGUI", false)                     \
    M(gui_CallWindowDelegate, "VeltoEngine.dll", "VeltoEngine", "GUI", "CallWindowDelegate", false)           \
    M(event_Internal_MakeMasterEventCurrent, "VeltoEngine.dll", "VeltoEngine", "Event",                       \
      "Internal_MakeMasterEventCurrent", false)                                                               \
    M(sendMouseEvents_SetMouseMoved, "VeltoEngine.dll", "VeltoEngine", "SendMouseEvents", "SetMouseMoved", false) \
    M(networkIdentity_TornetStaticUpdate, "VeltoEngine.Networking.dll", "VeltoEngine.Networking",             \
      "NetworkIdentity", "TornetStaticUpdate", false)                                                         \
    M(adBannerView_FireBannerWasClicked, "VeltoEngine.dll", "VeltoEngine.iOS", "ADBannerView",                \
      "FireBannerWasClicked", false)                                                                          \
    M(adBannerView_FireBannerWasLoaded, "VeltoEngine.dll", "VeltoEngine.iOS", "ADBannerView",                 \
      "FireBannerWasLoaded", false)                                                                           \
    M(adBannerView_FireBannerFailedToLoad, "VeltoEngine.dll", "VeltoEngine.iOS", "ADBannerView",              \
      "FireBannerFailedToLoad", false)                                                                        \
    M(adInterstitialAd_FireInterstitialWasLoaded, "VeltoEngine.dll", "VeltoEngine.iOS", "ADInterstitialAd",   \
      "FireInterstitialWasLoaded", false)

// The table that FillCommonScriptingClasses fills: one pointer per row of the two lists, then four
// that have no row. Both lists expand into this one struct, so a member name must be unique across
// them, while the managed name may repeat: event and eventSecond are two separate fields that both
// name the class Event. Fields follow the order of the rows, so a row added in the middle moves
// the offsets of those after it, and everything that includes this header must be rebuilt
// together.
struct CommonScriptingClasses
{
// Uses only the member name; the strings and the required flag are dropped here, so optional and
// required rows give identical fields. As an example, the vector3 row becomes a ScriptingClassPtr
// named vector3 that starts as null. The semicolon belongs to the macro because the rows follow
// one another with no separator. The parameter is spelled nameSpace since namespace is a keyword.
// It is undefined right after use, so the helper doesn't leak into the files that include this
// header.
#define VELTO_COMMON_CLASS_MEMBER(member, assembly, nameSpace, name, required) ScriptingClassPtr member = nullptr;
    // Expands to the class fields, from monoBehaviour to systemEnum. The method list below goes
    // through its own macro because its rows have six arguments instead of five and must give
    // ScriptingMethodPtr fields; handing either list the other's macro fails to compile on the
    // argument count.
    VELTO_COMMON_SCRIPTING_CLASSES(VELTO_COMMON_CLASS_MEMBER)
#undef VELTO_COMMON_CLASS_MEMBER
#define VELTO_COMMON_METHOD_MEMBER(member, assembly, nameSpace, name, method, required) \
    ScriptingMethodPtr member = nullptr;
    VELTO_COMMON_SCRIPTING_METHODS(VELTO_COMMON_METHOD_MEMBER)
#undef VELTO_COMMON_METHOD_MEMBER
    // Found with FindEngineScriptingClass.
    ScriptingClassPtr serializePrivateVariables = nullptr;
    // This field and the one before it have no row in the class list, so a pass over the list
    // doesn't reach them: the code that fills the table has to set them by name, and a new field
    // of this sort needs its own assignment or it stays null.
    ScriptingClassPtr formerlySerializedAsAttribute = nullptr;
    // Derived: the engine's managed image and System.Single[].
    ScriptingImagePtr engineImage = nullptr;
    // The class of the array type, distinct from systemSingle, which is the class of one element.
    // System.Single is the managed 32-bit float.
    ScriptingClassPtr floatSingleArray = nullptr;
};

// One lookup per entry; missing required entries log and filling goes on.
void FillCommonScriptingClasses(CommonScriptingClasses& table);
