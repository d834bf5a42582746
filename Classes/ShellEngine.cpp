/*
 * Forwards the controller's calls to the engine's free functions, one for one and on the caller's
 * thread. It holds no state of its own, so the order of calls is the caller's to keep.
 */
#include "Classes/ShellEngine.h"

#include "Runtime/ios/MotionInput.h"
#include "Runtime/ios/PlayerEntryPoints.h"

namespace
{
class PlayerShellEngine : public ShellEngine
{
public:
    void InitNoGraphics(const char* bundlePath) override { EngineInitNoGraphics(bundlePath); }
    void InitGraphics() override { EngineInitGraphics(); }
    void LoadFirstScene() override { EngineLoadFirstScene(); }
    void BeforeFrame() override { EngineBeforeFrame(); }
    void Frame() override { EngineFrame(); }
    void Cleanup() override { EngineCleanup(); }
    void SetFocus(bool focused) override { EngineSetFocus(focused); }
    void SetPause(bool paused) override { EngineSetPause(paused); }
    bool IsPaused() override { return EngineIsPaused(); }
    void WillResignActive() override { EngineWillResignActive(); }
    void DidBecomeActive() override { EngineDidBecomeActive(); }
    void FinishMoviePlayback() override { EngineFinishMoviePlayback(); }
    // The leading :: reaches the free function. Without it the name would resolve to this method,
    // which would call itself without end; the same goes for the methods below that share a name
    // with their target.
    int GetBackgroundBehavior() override { return ::GetBackgroundBehavior(); }
    int GetDisplayLinkFrameRate() override { return ::GetDisplayLinkFrameRate(); }
    int GetPreferredRenderingAPIs(int capacity, int* codes) override
    {
        return ::GetPreferredRenderingAPIs(capacity, codes);
    }
    void AddLocalNotification(const uikit::UILocalNotification& n) override { ::AddLocalNotification(n); }
    void AddRemoteNotification(const uikit::PropertyDictionary& payload) override { ::AddRemoteNotification(payload); }
    void SetDeviceToken(const std::vector<uint8_t>& token) override { SetRemoteNotificationDeviceToken(token); }
    void SetRegistrationError(const std::string& e) override { SetRemoteNotificationRegistrationError(e); }
    void MotionStop() override { ShellMotionStop(); }
};
} // namespace

ShellEngine& GetPlayerShellEngine()
{
    // Made on the first call and not deleted, so the reference stays valid even while static
    // objects are being destroyed at exit.
    static PlayerShellEngine* engine = new PlayerShellEngine;
    return *engine;
}
