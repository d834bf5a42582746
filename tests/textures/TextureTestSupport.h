#pragma once
// A recording device that also keeps what was uploaded, answers read-backs
// with a pattern and refuses render-target sizes on request; and a fixture
// that starts the object model with it installed.
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/TextureCaps.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/RenderTargetCaps.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace textures_test
{
struct Upload
{
    TextureID texture;
    int width, height, format, mipCount;
    uint32_t flags;
    std::vector<uint8_t> bytes;
};

class TextureDevice : public velto::test::RecordingGfxDevice
{
public:
    std::vector<Upload> uploads;
    // Render targets larger than this on either side are refused.
    int maxTargetSize = 1 << 20;
    bool refuseAllTargets = false;

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
        RecordingGfxDevice::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount,
                                            uploadFlags, colorSpace);
        uploads.push_back(Upload{texture, width, height, format, mipCount, uploadFlags,
                                 std::vector<uint8_t>(data, data + size)});
    }
    bool IsRenderTargetSizeSupported(int width, int height, int) const override
    {
        return !refuseAllTargets && width <= maxTargetSize && height <= maxTargetSize;
    }
    // Immediate-mode geometry as it arrived.
    struct Point
    {
        float x, y, z;
    };
    std::vector<Point> vertices, texCoords;
    int begins = 0;
    void ImmediateBegin(GfxPrimitiveType, const VertexChannelBindings*) override { ++begins; }
    void ImmediateVertex(float x, float y, float z) override { vertices.push_back(Point{x, y, z}); }
    void ImmediateTexCoordAll(float x, float y, float z) override { texCoords.push_back(Point{x, y, z}); }
    void ImmediateEnd() override {}

    // Pixel (x, y) of the target reads back as (x, y, 7, 255).
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba) override
    {
        RecordingGfxDevice::ReadbackImage(x, y, width, height, rgba);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
            {
                uint8_t* p = rgba + (size_t(j) * width + i) * 4;
                p[0] = uint8_t(x + i);
                p[1] = uint8_t(y + j);
                p[2] = 7;
                p[3] = 255;
            }
        return true;
    }
};

class TexturesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        savedCaps = GetTextureCaps();
        savedGfxCaps = GetGfxCaps();
        velto::test::SetRenderTargetCaps();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetTextureCaps() = savedCaps;
        GetGfxCaps() = savedGfxCaps;
    }
    TextureDevice device;
    TextureCaps savedCaps;
    GfxCaps savedGfxCaps;
};
} // namespace textures_test
