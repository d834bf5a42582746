#pragma once
// The world of the camera-effect and command-buffer tests: shaders that
// build with stand-in programs, a recording device that also keeps the
// immediate-mode geometry it was given, the temporary render-texture pool
// and a camera pixel size for temporaries sized -1.
#include "core/math/Vector3.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

class Material;
class Shader;
class RenderTexture;

namespace effects_test
{
class EffectsDevice : public velto::test::RecordingGfxDevice
{
public:
    struct Quad
    {
        int type;
        std::vector<Vector3f> vertices;
        std::vector<std::vector<Vector3f>> texCoords; // per vertex, per unit
        size_t callsBefore;                           // recorded calls when it began
        // The active target when it began: texture (null for the back
        // buffer), mip and cube face, and the floats of the last per-draw
        // properties the device was given.
        RenderTexture* target;
        int mip, face;
        std::map<int, float> floats;
        float Float(const char* name) const;
    };
    std::vector<Quad> immediate;

    void ImmediateBegin(GfxPrimitiveType type, const VertexChannelBindings*) override
    {
        immediate.push_back(Quad{int(type), {}, {}, calls.size(), ActiveTarget(), m_Mip, m_Face, m_Floats});
        m_Pending.assign(8, Vector3f(0, 0, 0));
    }
    void ImmediateTexCoordAll(float x, float y, float z) override { m_Pending.assign(8, Vector3f(x, y, z)); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override
    {
        if (unit >= 0 && unit < 8)
            m_Pending[size_t(unit)] = Vector3f(x, y, z);
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        if (immediate.empty())
            return;
        immediate.back().vertices.push_back(Vector3f(x, y, z));
        immediate.back().texCoords.push_back(m_Pending);
    }
    void ImmediateEnd() override {}
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        m_Mip = setup.mipLevel;
        m_Face = setup.cubeFace;
        velto::test::RecordingGfxDevice::SetRenderTargets(setup);
    }
    void SetMaterialProperties(const ShaderPropertySheet& properties) override;
    // Every projection set, in order.
    std::vector<Matrix4x4f> projections;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        projections.push_back(matrix);
        velto::test::RecordingGfxDevice::SetProjectionMatrix(matrix);
    }
    // The device's texel-for-texel copies into the active target.
    int copies = 0;
    bool CopyColorIntoActiveTarget(RenderSurfaceBase*, int, int) override
    {
        ++copies;
        return true;
    }
    void ClearAll()
    {
        copies = 0;
        ClearCalls();
        immediate.clear();
        projections.clear();
        GetRecordingVBO()->drawn.clear();
    }

private:
    static RenderTexture* ActiveTarget();
    std::vector<Vector3f> m_Pending = std::vector<Vector3f>(8, Vector3f(0, 0, 0));
    int m_Mip = 0, m_Face = -1;
    std::map<int, float> m_Floats;
};

class EffectsTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    EffectsDevice* device = nullptr;
    GfxCaps savedCaps;
    // Camera pixel size answered to the temporary pool.
    static int cameraWidth, cameraHeight;
};

// A shader with passCount passes, registered under its name for lookups.
Shader* RegisterShader(const std::string& name, int passCount, const std::string& properties = "");
// A fresh material of a (new, unregistered) shader with passCount passes.
Material* MakeMaterial(int passCount, const std::string& properties = "");
// Temporaries the pool has handed out and not had back.
size_t HandedOutTemporaries();
// The first projection the device was given since it was last cleared is
// the full-screen orthographic one (x and y 0 to 1) from -1 to 100.
void ExpectFullScreenOrtho(const EffectsDevice& device);
} // namespace effects_test
