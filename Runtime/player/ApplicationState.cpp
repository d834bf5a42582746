/*
 * Answers the platform code and keeps one pending screenshot request in a file-wide record, which
 * RequestScreenshot fills, GetScreenshotRequest exposes by reference and ClearScreenshotRequest
 * resets to its defaults.
 */
#include "Runtime/player/ApplicationState.h"

#include "core/files/LocalFileSystem.h"
#include "core/files/PathNameUtility.h"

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
    const FileSystemRoots& roots = CurrentFileSystemRoots();
    const EngineString documents = roots.documentsPath != nullptr ? roots.documentsPath() : EngineString();
    gScreenshot.path = std::string(JoinPath(documents, fileName));
    // A factor of -3 becomes 0 and 40 becomes 16.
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
