/*
 * Captures the rendered frame and stores it as a PNG in the background. CaptureScreenshotNow
 * checks the size, then reads the picture on the calling thread, either directly or through
 * CaptureTiles, and moves the pixels into a WriteJob. The writer thread owns that job from then on
 * and encodes and saves it. gWriter holds one thread at a time and has no lock, so captures and
 * waits must come from one thread.
 */
#include "Runtime/camera/Screenshot.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"
#include "core/utility/StringUtility.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/TextureFormat.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The service is looked up on each call; without one, the static table of null entries selects the
// engine's own functions.
const ScreenshotHooks& Hooks()
{
    static const ScreenshotHooks kNone;
    const ScreenshotHooks* hooks = Service<const ScreenshotHooks>::Get();
    return hooks != nullptr ? *hooks : kNone;
}

// Joined at exit too: a process that ends without the engine's shutdown
// (an embedding program, a test) must not die on a joinable thread.
struct WriterThread
{
    std::thread thread;
    ~WriterThread()
    {
        if (thread.joinable())
            thread.join();
    }
};
WriterThread gWriter;

struct WriteJob
{
    std::string path;
    int width;
    int height;
    std::vector<uint8_t> rgba;
};

size_t DefaultWrite(const uint8_t* bytes, size_t count, std::FILE* file)
{
    return std::fwrite(bytes, 1, count, file);
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr)
        return false;
    // Size, flush and close must all succeed, since buffered data may fail to reach the disk only
    // at the flush or close. Both calls stand before && ok so that they run even after a short
    // write and the file is always closed.
    auto write = Hooks().writeBytes ? Hooks().writeBytes : &DefaultWrite;
    bool ok = write(bytes.data(), bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    // The final name appears only after a complete write; on any failure the temporary file is
    // removed.
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

void WriteScreenshotJob(std::unique_ptr<WriteJob> job)
{
    // RGB: the alpha of the back buffer means nothing in a picture.
    std::vector<uint8_t> rgb(size_t(job->width) * size_t(job->height) * 3);
    for (size_t i = 0, n = size_t(job->width) * size_t(job->height); i < n; ++i)
    {
        rgb[i * 3 + 0] = job->rgba[i * 4 + 0];
        rgb[i * 3 + 1] = job->rgba[i * 4 + 1];
        rgb[i * 3 + 2] = job->rgba[i * 4 + 2];
    }
    job->rgba.clear();
    std::vector<uint8_t> png;
    const ImageReference image(job->width, job->height, job->width * 3, kTexFormatRGB24, rgb.data());
    // This runs on the writer thread after the capture has already returned true, so a failure
    // shows up only in the log.
    if (!EncodeImageToPNG(image, png) || !WriteFileAtomically(job->path, png))
        ErrorString("Failed to store screen shot");
}

bool ReadBack(int x, int y, int w, int h, uint8_t* rgba)
{
    // A hook's answer is final: if it fails, the device is not tried.
    if (Hooks().readBack)
        return Hooks().readBack(x, y, w, h, rgba);
    GfxDevice* device = PeekGfxDevice();
    return device != nullptr && device->ReadbackImage(x, y, w, h, rgba);
}

void RenderAll()
{
    if (Hooks().renderAllCameras)
        Hooks().renderAllCameras();
    else
        GetCameraManager().RenderCameras();
}

// n x n tiles with sub-pixel projection offsets; false when any tile failed.
bool CaptureTiles(int n, int w, int h, std::vector<uint8_t>& result)
{
    struct CameraRecord
    {
        Camera* camera;
        Rectf viewport;
    };
    std::vector<CameraRecord> cameras;
    // The pointers are kept across all tile renders, so no camera in the list may be destroyed
    // meanwhile.
    for (Camera* c : GetCameraManager().GetScreenCameras())
        cameras.push_back({c, c->GetNormalizedViewportRect()});
    std::vector<uint8_t> tile(size_t(w) * size_t(h) * 4);
    bool ok = true;
    for (int j = 0; j < n && ok; ++j)
        for (int k = 0; k < n && ok; ++k)
        {
            for (const CameraRecord& r : cameras)
            {
                // Starts again from the unshifted matrix, otherwise the offsets would add up from
                // tile to tile.
                r.camera->ResetProjectionMatrix();
                const Rectf px = r.camera->GetScreenViewportRect();
                Matrix4x4f m = r.camera->GetProjectionMatrix();
                // A pixel is 2 / width wide in clip space, so this shifts by a fraction of a
                // pixel. With n = 2 and width 800, k = 0 gives -0.5 / 400 = -0.00125, half a
                // pixel, and k = 1 gives 0.
                const float ox = (float(k) / float(n) - 0.5f) / (px.width * 0.5f);
                const float oy = (float(j) / float(n) - 0.5f) / (px.height * 0.5f);
                if (r.camera->GetOrthographic())
                {
                    m[12] -= ox;
                    m[13] -= oy;
                }
                else
                {
                    // A perspective matrix divides by -z, so adding ox to the z column moves the
                    // image by -ox, the same way as the subtraction in the orthographic case.
                    m[8] += ox;
                    m[9] += oy;
                }
                r.camera->SetProjectionMatrix(m);
            }
            RenderAll();
            ok = ReadBack(0, 0, w, h, tile.data());
            if (!ok)
                break;
            const size_t rw = size_t(w) * size_t(n);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    std::copy_n(&tile[(size_t(y) * size_t(w) + size_t(x)) * 4], 4,
                                &result[((size_t(y) * size_t(n) + size_t(j)) * rw + size_t(x) * size_t(n) + size_t(k)) * 4]);
        }
    // Also reached after a failed tile, so no camera keeps a shifted projection.
    for (const CameraRecord& r : cameras)
    {
        r.camera->SetNormalizedViewportRect(r.viewport);
        r.camera->ResetProjectionMatrix();
    }
    return ok;
}
} // namespace

void WaitForScreenshotWriter()
{
    if (gWriter.thread.joinable())
        gWriter.thread.join();
}

bool CaptureScreenshotNow(const std::string& path, int superSize)
{
    const int n = std::clamp(superSize, 0, 16);

    int width = 0, height = 0;
    if (Hooks().getScreenSize)
        Hooks().getScreenSize(width, height);
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
    // Factors 0 and 1 both mean a plain read-back without tiles.
    const int factor = n < 2 ? 1 : n;
    // Computed in 64 bits so that large factors do not overflow: 3840x2160 at factor 2 needs 126
    // MB and passes, at factor 3 it needs 284 MB and is refused. The value means nothing for a
    // negative size, which the next check rejects before it is used.
    const uint64_t bytes = uint64_t(width) * uint64_t(factor) * uint64_t(height) * uint64_t(factor) * 4u;
    VELTO_FAIL_IF_V(width <= 0 || height <= 0, "Failed to capture screen shot", false);
    // Refused before allocating: at factor 16 a large screen needs gigabytes.
    VELTO_FAIL_IF_V(bytes > kMaxScreenshotBytes,
                    FormatString("Screen shot of %dx%d with super-size %d is too large (%llu MB, at most %llu MB)",
                                 width * factor, height * factor, factor, (unsigned long long)(bytes >> 20),
                                 (unsigned long long)(kMaxScreenshotBytes >> 20)),
                    false);
    auto job = std::make_unique<WriteJob>();
    job->path = path;
    job->width = width * factor;
    job->height = height * factor;
    job->rgba.resize(size_t(bytes));
    const bool ok = factor == 1 ? ReadBack(0, 0, width, height, job->rgba.data())
                                : CaptureTiles(factor, width, height, job->rgba);
    VELTO_FAIL_IF_V(!ok, "Failed to capture screen shot", false);
    // Assigning to a std::thread that is still joinable ends the process, so the previous writer
    // is joined first. A capture can therefore block until the last picture is stored.
    WaitForScreenshotWriter();
    // The lambda is mutable because it moves the job out of its own capture.
    gWriter.thread = std::thread([j = std::move(job)]() mutable { WriteScreenshotJob(std::move(j)); });
    return true;
}
