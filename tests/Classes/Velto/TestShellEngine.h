/*
 * Gives tests an engine without graphics or scenes: SetPause keeps the state that IsPaused returns
 * and logs the call, the other notifications do nothing, and the queries give fixed answers.
 */
#pragma once
// A shell engine that only records its pauses and resumes.
#include "Classes/ShellEngine.h"

#include <string>
#include <vector>

namespace media_test
{
class PauseLogEngine : public ShellEngine
{
public:
    std::vector<std::string> calls;
    bool paused = false;
    void InitNoGraphics(const char*) override {}
    void InitGraphics() override {}
    void LoadFirstScene() override {}
    void BeforeFrame() override {}
    void Frame() override {}
    void Cleanup() override {}
    void SetFocus(bool) override {}
    void SetPause(bool p) override
    {
        paused = p;
        // Each call is logged, even one that changes nothing: pausing twice gives "pause",
        // "pause".
        calls.push_back(p ? "pause" : "resume");
    }
    bool IsPaused() override { return paused; }
    void WillResignActive() override {}
    void DidBecomeActive() override {}
    void FinishMoviePlayback() override {}
    int GetBackgroundBehavior() override { return 0; }
    int GetDisplayLinkFrameRate() override { return 60; }
    int GetPreferredRenderingAPIs(int, int* codes) override
    {
        // One code is written whatever room the first argument states, so the array must hold at
        // least one.
        codes[0] = 3;
        return 1;
    }
    void AddLocalNotification(const uikit::UILocalNotification&) override {}
    void AddRemoteNotification(const uikit::PropertyDictionary&) override {}
    void SetDeviceToken(const std::vector<uint8_t>&) override {}
    void SetRegistrationError(const std::string&) override {}
    void MotionStop() override {}
};
} // namespace media_test
