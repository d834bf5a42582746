#include "Runtime/player/ApplicationState.h"

#include "Runtime/core/files/PathNameUtility.h"
#include "Runtime/ios/PlatformPaths.h"

namespace
{
ScreenshotRequest gScreenshot;
}

int GetRuntimePlatform()
{
    return kRuntimePlatformIPhone;
}

void RequestScreenshot(const std::string& fileName, int sizeFactor)
{
    gScreenshot.pending = true;
    gScreenshot.path = std::string(JoinPath(GetDocumentsPath(), fileName));
    gScreenshot.sizeFactor = sizeFactor < 0 ? 0 : (sizeFactor > 16 ? 16 : sizeFactor);
}

const ScreenshotRequest& GetScreenshotRequest()
{
    return gScreenshot;
}

void ClearScreenshotRequest()
{
    gScreenshot = ScreenshotRequest();
}
