/*
 * Saves screenshots under time-stamped names and shapes the desktop window. Capture is reached
 * from Start after the first frame and from Update on the key press; both go through NewFileName
 * and the plain-name check. PortraitWindow is independent of this and acts once, in Start.
 */
#include "managed/game/services/Screenshots.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Input.h"
#include "managed/engine-api/Screen.h"
#include "managed/game/common/GameAssembly.h"

namespace Game
{
using namespace VeltoEngine;

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

void ScreenshotTaker::Ctor()
{
    superSize = 1;
    captureAtStart = true;
}

ambrel::Iterator ScreenshotTaker::Start()
{
    DontDestroyOnLoad(get_gameObject());
    // Waits until the frame has been rendered, so there is a picture to save. The flag is read
    // after the wait.
    co_yield New<WaitForEndOfFrame>();
    if (captureAtStart)
        Capture();
}

void ScreenshotTaker::Update()
{
    if (Input::GetKeyDown(kCaptureKey))
        Capture();
}

ambrel::String* ScreenshotTaker::NewFileName()
{
    // A tick is 100 nanoseconds, so captures one second apart differ by 10,000,000 in their names.
    const int64_t ticks = ambrel::DateTimeTicks(ambrel::DateTimeNow());
    return ambrel::Concat(kFilePrefix, ticks, kImageExtension);
}

void ScreenshotTaker::Capture()
{
    ambrel::String* name = NewFileName();
    // The documents folder and nothing else: the engine joins the name to it.
    if (!IsPlainFileName(ambrel::StringToUTF8(name)))
        return;
    Application::CaptureScreenshot(name, superSize);
}

int32_t PortraitWindow::PortraitWidth(int32_t height)
{
    // A height of 1280 gives 80 and then 720; a height of 1000 gives 62.5, then 562.5, which is
    // cut to 562.
    return static_cast<int32_t>(static_cast<float>(height) * 0.0625f * 9.0f);
}

void PortraitWindow::Start()
{
    if (Application::get_isMobilePlatform())
        return;
    // The current height is kept and the width is derived from it.
    const int32_t height = Screen::get_height();
    Screen::SetResolution(PortraitWidth(height), height, false);
}
} // namespace Game

AMBREL_CLASSES(GameScreenshots)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<ScreenshotTaker>(kGameAssembly, kGameNamespace, "ScreenshotTaker")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("superSize", &ScreenshotTaker::superSize)
        .Field("captureAtStart", &ScreenshotTaker::captureAtStart)
        .Method<&ScreenshotTaker::Ctor>(".ctor")
        .Method<&ScreenshotTaker::NewFileName>("NewFileName")
        .Method<&ScreenshotTaker::Capture>("Capture");
    DefineClass<PortraitWindow>(kGameAssembly, kGameNamespace, "PortraitWindow")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&PortraitWindow::PortraitWidth>("PortraitWidth");
}
