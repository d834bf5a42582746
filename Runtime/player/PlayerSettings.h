/*
 * Holds the player configuration as public fields with defaults and moves them to and from their
 * stored form. A single Transfer template serves each transfer direction, so the names, their
 * order and the alignment calls in it define that form. Older target resolution values are
 * rewritten as soon as they have been transferred. A few accessors add a rule to the raw field,
 * such as the orientation index check or the colour-space capability. Other code may read the
 * fields directly, as the audio service does.
 */
#pragma once
// The project's player configuration: names, bundle identity, orientations,
// resolution, rendering path and colour space, cursor, audio-session choices,
// analytics switch, cloud identity and assets to keep loaded. Global manager
// slot 0. Many fields belong to other target platforms and are only kept.
#include "core/math/Vector2.h"
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/serialize/TransferFlags.h"

#include <cstdint>

// Names the referenced class in the stored form; the texture class itself
// belongs to the texture subsystem.
struct PlayerSettingsTexture2D
{
    // The type exists for this name alone, so this header can hold typed texture references
    // without including the texture class.
    static const char* GetClassStringStatic() { return "Texture2D"; }
};

// The aspect ratios the project supports. All start as true, so a project that stored nothing
// supports each of them.
struct AspectRatios
{
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
    bool others = true;
    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The stored names are the ratios themselves and differ from the member names; renaming a
        // member does not touch stored data, while changing the string does.
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        // Closes the run of one-byte flags so that whatever follows this struct starts aligned.
        transfer.Align();
    }
};

// The fields are public and unguarded, so a value written directly is not range-checked until
// CheckConsistency runs. Prefer the accessors where they exist, since some of them do more than
// return the field.
class PlayerSettings : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(PlayerSettings, GlobalGameManager, kClassPlayerSettings, "PlayerSettings", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // Registers the former field names (once per process).
    static void InitializeClass();
    // Applies the default cursor of the loaded settings.
    static void PostInitializeClass();

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // These settings have nothing to do on a context reset, so the override is empty.
    void ContextReset() override {}

    // 0 portrait, 1 upside down, 2 landscape right, 3 landscape left; any
    // other index logs "orientation out of range" and answers false.
    bool GetAutorotationAllowed(int orientation) const;
    // The colour space to use, which can differ from the stored m_ActiveColorSpace when the device
    // lacks linear support.
    int GetActiveColorSpace() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    void ApplyDefaultCursor() const;

    // Runs for reading and writing alike. The order matters to any transfer that goes by position
    // instead of name, so a new field must be added with its alignment in mind and must not shift
    // the others unnoticed.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base class's data comes first; the fields below follow it.
        Super::Transfer(transfer);
        // The version of this class's stored layout; it belongs before the fields it describes.
        transfer.SetVersion(7);
        transfer.Transfer(AndroidProfiler, "AndroidProfiler");
        // A single bool is followed by an alignment so that the next integer does not start in the
        // middle of a word. The same pattern follows the groups of flags below.
        transfer.Align();
        transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
        transfer.Transfer(targetDevice, "targetDevice");
        transfer.Transfer(targetResolution, "targetResolution");
        // Directly after its field, so nothing later sees an old value. It runs on every transfer,
        // which does no harm: 0 and 6, the results, are not rewritten again.
        RewriteTargetResolution();
        transfer.Transfer(useOnDemandResources, "useOnDemandResources");
        transfer.Align();
        transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
        transfer.Align();
        transfer.Transfer(companyName, "companyName");
        transfer.Transfer(productName, "productName");
        transfer.Transfer(defaultCursor, "defaultCursor");
        // The flag only affects the style in which the two coordinates are written in text form.
        transfer.Transfer(cursorHotspot, "cursorHotspot", kTransferUsingFlowMappingStyle);
        transfer.Align();
        transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
        transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
        transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
        transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
        transfer.Transfer(m_RenderingPath, "m_RenderingPath");
        transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
        transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
        transfer.Transfer(m_MTRendering, "m_MTRendering");
        transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
        transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
        transfer.Align();
        transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
        transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
        transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
        transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
        transfer.Transfer(iosAllowHTTPDownload, "iosAllowHTTPDownload");
        transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
        transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
        transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
        transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
        transfer.Transfer(useOSAutorotation, "useOSAutorotation");
        transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
        transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
        transfer.Align();
        transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
        transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
        transfer.Transfer(runInBackground, "runInBackground");
        transfer.Transfer(captureSingleScreen, "captureSingleScreen");
        // This name and the next contain spaces and do not match their members. They are the keys
        // of the stored data and must stay as they are.
        transfer.Transfer(overrideIPodMusic, "Override IPod Music");
        transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
        // Data that still uses enableHWStatistics is led here by the rename registered in
        // InitializeClass.
        transfer.Transfer(submitAnalytics, "submitAnalytics");
        transfer.Transfer(usePlayerLog, "usePlayerLog");
        transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
        transfer.Transfer(forceSingleInstance, "forceSingleInstance");
        transfer.Transfer(resizableWindow, "resizableWindow");
        transfer.Transfer(gpuSkinning, "gpuSkinning");
        transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
        transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
        transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
        transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
        transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
        transfer.Transfer(visibleInBackground, "visibleInBackground");
        transfer.Align();
        // These integers come after an alignment because the long run of flags before them need
        // not end on a word boundary.
        transfer.Transfer(macFullscreenMode, "macFullscreenMode");
        transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
        transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
        transfer.Align();
        transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
        transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
        transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
        transfer.Align();
        transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
        transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
        transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
        transfer.Align();
        transfer.Transfer(xboxOneResolution, "xboxOneResolution");
        transfer.Align();
        transfer.Transfer(ps3SplashScreen, "ps3SplashScreen");
        transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
        transfer.Transfer(psp2PowerMode, "psp2PowerMode");
        transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
        transfer.Align();
        transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
        transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
        transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
        transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
        transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
        transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
        transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
        transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
        transfer.Align();
        transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
        // A nested struct with its own Transfer, which ends with its own alignment.
        transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
        // Data stored as iPhoneBundleIdentifier or iPhoneBundleVersion arrives in these two fields
        // through the registered renames.
        transfer.Transfer(bundleIdentifier, "bundleIdentifier");
        transfer.Transfer(bundleVersion, "bundleVersion");
        // Transfers references, not the objects themselves.
        transfer.Transfer(preloadedAssets, "preloadedAssets");
        transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
        transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
        transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
        transfer.Align();
        transfer.Transfer(virtualRealitySupported, "virtualRealitySupported");
        transfer.Align();
        transfer.Align();
        transfer.Transfer(cloudProjectId, "cloudProjectId");
        transfer.Transfer(projectName, "projectName");
        transfer.Transfer(organizationId, "organizationId");
        transfer.Transfer(cloudEnabled, "cloudEnabled");
    }

    // The initializers from here on are repeated in Reset for nearly all the fields; keep the two
    // in step when changing a default.
    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 4;
    int32_t targetDevice = 2;
    // After a transfer this is neither 1 nor 2, because RewriteTargetResolution has replaced both.
    int32_t targetResolution = 0;
    bool useOnDemandResources = false;
    int32_t accelerometerFrequency = 60;
    EngineString companyName;
    EngineString productName;
    // When null, ApplyDefaultCursor does nothing.
    PPtr<PlayerSettingsTexture2D> defaultCursor;
    // Passed along with defaultCursor and without effect when that is unset.
    Vector2f cursorHotspot{0.0f, 0.0f};
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    // CheckConsistency holds this within 0 to 3.
    int32_t m_RenderingPath = 1;
    int32_t m_MobileRenderingPath = 1;
    // CheckConsistency holds this to 0 or 1. It is the project's choice, not necessarily what is
    // in effect; GetActiveColorSpace gives that.
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_Stereoscopic3D = false;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t iosAppInBackgroundBehavior = 0;
    int32_t displayResolutionDialog = 1;
    bool iosAllowHTTPDownload = true;
    // These four flags answer GetAutorotationAllowed for the indices 0 to 3 in the order they are
    // declared: index 2 reads allowedAutorotateToLandscapeRight.
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    // This and the next flag reach audio through ReadAudioSettings in PlayerServices.cpp, which
    // copies them at each query.
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    int32_t macFullscreenMode = 2;
    int32_t d3d9FullscreenMode = 1;
    int32_t d3d11FullscreenMode = 1;
    // Unsigned, unlike the integer settings around it; the stored type follows the member's type.
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = true;
    bool n3dsEnableVSync = false;
    int32_t xboxOneResolution = 0;
    // Uses the same named texture reference as defaultCursor, so loading the settings needs no
    // texture header here either.
    PPtr<PlayerSettingsTexture2D> ps3SplashScreen;
    int32_t videoMemoryForVertexBuffers = 0;
    int32_t psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    int32_t wiiUTVResolution = 0;
    int32_t wiiUGamePadMSAA = 1;
    bool wiiUSupportsNunchuk = false;
    bool wiiUSupportsClassicController = false;
    bool wiiUSupportsBalanceBoard = false;
    bool wiiUSupportsMotionPlus = false;
    bool wiiUSupportsProController = false;
    bool wiiUAllowScreenCapture = true;
    int32_t wiiUControllerCount = 0;
    // Gets its defaults from the struct's own initializers; Reset does not assign it.
    AspectRatios m_SupportedAspectRatios;
    // A placeholder identity, used until stored data replaces it; Reset puts it back.
    EngineString bundleIdentifier{"com.Company.ProductName"};
    EngineString bundleVersion{"1.0"};
    // May refer to objects of any class, hence the base type Object.
    dynamic_array<PPtr<Object>> preloadedAssets;
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;
    bool xboxOneDisableKinectGpuReservation = false;
    bool virtualRealitySupported = false;
    // The three cloud strings start empty and are not assigned by Reset, while cloudEnabled below
    // is set back to false.
    EngineString cloudProjectId;
    EngineString projectName;
    EngineString organizationId;
    bool cloudEnabled = false;

private:
    // Maps two older values to their current ones, 2 to 0 and 1 to 6, and leaves others alone.
    // Transfer calls it right after the field.
    void RewriteTargetResolution()
    {
        if (targetResolution == 2)
            targetResolution = 0;
        else if (targetResolution == 1)
            targetResolution = 6;
    }
};

// Looks the object up in its slot on each call, so do not assume that a pointer kept from an
// earlier call is still the current one.
PlayerSettings* GetPlayerSettingsPtr();
// For callers that have made sure the settings exist; otherwise use the pointer form and test it.
PlayerSettings& GetPlayerSettings();
