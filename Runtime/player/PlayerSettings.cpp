/*
 * Gives the player settings their defaults, limits and former field names, and connects them to
 * the cursor and the colour-space query. Class initialisation publishes the colour-space source
 * and registers the renames. Loaded values are clamped by CheckConsistency, and the default cursor
 * is applied after loading or at class post-initialisation. The instance is looked up in its
 * global manager slot on each request, so no pointer to it is cached here.
 */
#include "Runtime/player/PlayerSettings.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/ColorSpace.h"
#include "core/base/Service.h"
#include "Runtime/objects/Cursor.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/GfxDeviceServices.h"

#include <algorithm>

VELTO_IMPLEMENT_OBJECT_CLASS(PlayerSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(PlayerSettings)

namespace
{

// Answers false and leaves the output untouched while no settings exist. The value is the stored
// one, without the capability check that GetActiveColorSpace makes.
bool SettingsColorSpace(int32_t& colorSpace)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return false;
    colorSpace = settings->m_ActiveColorSpace;
    return true;
}
bool gRenamedFieldsRegistered = false;
const PlayerSettingsColorSpaceSource kColorSpaceSource{&SettingsColorSpace};
} // namespace

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

PlayerSettings::~PlayerSettings() {}

void PlayerSettings::InitializeClass()
{
    // Stands before the early return, so the slot is filled on each call while the renames below
    // are registered just once.
    Service<const PlayerSettingsColorSpaceSource>::Set(&kColorSpaceSource);
    if (gRenamedFieldsRegistered)
        return;
    gRenamedFieldsRegistered = true;
    // The former name comes first, the current one second: a value stored as defaultWebScreenWidth
    // is read into defaultScreenWidthWeb.
    RegisterRenamedField("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterRenamedField("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterRenamedField("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterRenamedField("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterRenamedField("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterRenamedField("PlayerSettings", "firstStreamedLevelWithResources", "firstStreamedSceneWithResources");
}

// Does nothing when no settings are loaded.
void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyDefaultCursor();
}

// Repeats the member initializers of the header, so a default has to be changed in both places.
// Members not assigned here, such as companyName and preloadedAssets, keep their values.
void PlayerSettings::Reset()
{
    Super::Reset();
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    targetResolution = 0;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<PlayerSettingsTexture2D>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_RenderingPath = 1;
    m_MobileRenderingPath = 1;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    m_Stereoscopic3D = false;
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    overrideIPodMusic = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    gpuSkinning = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    xboxOneResolution = 0;
    ps3SplashScreen = PPtr<PlayerSettingsTexture2D>();
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    bundleIdentifier = "com.Company.ProductName";
    bundleVersion = "1.0";
    metroEnableIndependentInputSource = false;
    metroEnableLowLatencyPresentationAPI = false;
    xboxOneDisableKinectGpuReservation = false;
    virtualRealitySupported = false;
    cloudEnabled = false;
}

// Brings stored values into the supported range: a rendering path of 5 becomes 3 and -1 becomes 0,
// and a colour space of 2 becomes 1.
void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
}

void PlayerSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The cursor needs a device to show on; start-up applies it otherwise.
    if ((mode == 1 || mode == 2) && IsGfxDeviceCreated())
        ApplyDefaultCursor();
}

// An unset cursor reference leaves the current cursor as it is.
void PlayerSettings::ApplyDefaultCursor() const
{
    if (!defaultCursor.IsNull())
        Cursor::SetDefaultCursor(defaultCursor.GetInstanceID(), cursorHotspot.x, cursorHotspot.y);
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    // Also guards the switch: after this check its default branch can only mean 3.
    VELTO_FAIL_IF_V(orientation < 0 || orientation > 3, "orientation out of range", false);
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    default:
        return allowedAutorotateToLandscapeLeft;
    }
}

// The stored choice counts only where linear colour is supported: a stored 1 is answered as 0 on a
// device that cannot do it.
int PlayerSettings::GetActiveColorSpace() const
{
    return IsLinearColorSpaceCapable() ? m_ActiveColorSpace : 0;
}

// Null when the slot holds no settings object, so callers have to check.
PlayerSettings* GetPlayerSettingsPtr()
{
    return dynamic_instanceid_cast<PlayerSettings>(GetGlobalManagerPointer(kPlayerSettingsSlot));
}

// Dereferences without a check; call it only when the settings are known to be loaded.
PlayerSettings& GetPlayerSettings()
{
    return *GetPlayerSettingsPtr();
}
