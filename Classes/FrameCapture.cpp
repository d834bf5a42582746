#include "Classes/FrameCapture.h"

#include "Platform/eagl/EAGL.h"
#include "Platform/metal/Metal.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/TextureFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
int g_Written = 0;

void Append(void* sink, const uint8_t* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(sink);
    out->insert(out->end(), bytes, bytes + count);
}

// The layer keeps frames top row first; the encoder takes images stored
// bottom row first. The screen is opaque, so its alpha is left out.
template <typename Frame> bool WriteFrame(const Frame& frame, const std::string& path)
{
    const size_t width = static_cast<size_t>(frame.width);
    const size_t row = width * 3;
    std::vector<uint8_t> rgb(row * static_cast<size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
    {
        const uint8_t* in = frame.pixels.data() + width * 4 * static_cast<size_t>(y);
        uint8_t* out = rgb.data() + row * static_cast<size_t>(frame.height - 1 - y);
        for (size_t x = 0; x < width; ++x)
        {
            out[x * 3 + 0] = in[x * 4 + 0];
            out[x * 3 + 1] = in[x * 4 + 1];
            out[x * 3 + 2] = in[x * 4 + 2];
        }
    }
    std::vector<uint8_t> png;
    if (!EncodePNG(rgb.data(), frame.width, frame.height, static_cast<int>(row), kTexFormatRGB24, &png, &Append))
        return false;
    // Written under a temporary name first, so a cut-off run never leaves a
    // half file under a frame's name.
    const std::string partial = path + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (std::fclose(file) != 0 || !ok)
    {
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}
} // namespace

bool PrepareCaptureFolder(const std::string& folder, std::string* error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder))
    {
        *error = "cannot make the capture folder \"" + folder + "\": " +
                 (code ? code.message() : std::string("not a folder"));
        return false;
    }
    return true;
}

namespace
{
// Either layer keeps the same frames and names them by their present count.
template <class Layer> void InstallCapture(Layer& layer, const std::string& folder, int every)
{
    // Only the kept frames are read back at all: the others cost no copy.
    layer.SetKeepsPresentedFrames(true);
    layer.SetKeepEvery(every);
    auto failed = std::make_shared<bool>(false);
    Layer* from = &layer;
    layer.SetPresentCallback([folder, from, failed](const typename Layer::Frame& frame) {
        const int index = static_cast<int>(from->GetPresentCount());
        if (*failed)
            return;
        char name[32];
        std::snprintf(name, sizeof(name), "frame_%05d.png", index);
        const std::string path = folder + "/" + name;
        if (!WriteFrame(frame, path))
        {
            // One message, not one per frame.
            std::fprintf(stderr, "velto: cannot write %s: %s; no more frames are captured\n", path.c_str(),
                         std::strerror(errno));
            *failed = true;
            return;
        }
        ++g_Written;
    });
}
} // namespace

void InstallFrameCapture(eagl::CAEAGLLayer& layer, const std::string& folder, int every)
{
    InstallCapture(layer, folder, every);
}

void InstallFrameCapture(mtl::MetalLayer& layer, const std::string& folder, int every)
{
    InstallCapture(layer, folder, every);
}

int GetCapturedFrameCount()
{
    return g_Written;
}
