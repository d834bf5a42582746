#pragma once
// The GI sample on the real GLES driver, for the frame test and the GI
// benchmark: the data builder's GI files in a folder of its own, a runtime
// manager that loads them, the floor and the red wall as mesh renderers
// drawn lit by their realtime lightmap, a camera and a realtime sun.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "core/math/Color.h"
#include "core/math/Vector3.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Camera;
class Light;
class LightmapSettings;
class Mesh;
class MeshRenderer;
class RenderSettings;
namespace camera_test
{
class GLESTarget;
class SceneObjects;
} // namespace camera_test
namespace Velto
{
class GameObject;
}

namespace gi_test
{
class GISampleFrame
{
public:
    // What the floor and the wall are drawn with: a test surface lit by the
    // realtime lightmap alone (the bounce shows by itself), or the built-in
    // Standard shader (the sun's direct light on top).
    enum class Surface
    {
        kRealtimeLightmapOnly,
        kStandard,
    };
    // Null (with the reason) without a GLES 3 context or when the data
    // cannot be written. onDevice runs once the device exists, before the
    // scene's shaders are built (the device's capabilities decide their
    // passes).
    static std::unique_ptr<GISampleFrame> Create(int width, int height, std::string* why,
                                                 Surface surface = Surface::kRealtimeLightmapOnly,
                                                 const std::function<void()>& onDevice = {});
    ~GISampleFrame();

    // Syncs the runtime with the sample's GI folder; false when its systems
    // did not load.
    bool Load();
    // Frames of the runtime's step; with wait, each solver step is finished
    // before the next frame.
    void Step(int frames, bool wait = true);
    // Draws the camera; with a folder in VELTO_GI_FRAME_OUT the frame is
    // written there as a PNG of that name.
    std::vector<uint8_t> Render(const char* pngName = nullptr);
    // The mean colour of a block of a frame (bottom-left origin).
    ColorRGBA Mean(const std::vector<uint8_t>& pixels, int x0, int y0, int w, int h) const;

    EnlightenRuntimeManager& Manager() { return *m_Manager; }
    Light& Sun() { return *m_Sun; }
    Camera& View() { return *m_Camera; }
    MeshRenderer& Wall() { return *m_Wall; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    GISampleFrame() = default;
    Mesh* MakeQuad(const float corners[4][3], const float uvs[4][2], const Vector3f& normal);
    void BuildScene(Surface surface);

    int m_Width = 0, m_Height = 0;
    std::unique_ptr<camera_test::GLESTarget> m_Target;
    std::unique_ptr<camera_test::SceneObjects> m_Scene;
    std::filesystem::path m_Folder;
    RenderSettings* m_Render = nullptr;
    LightmapSettings* m_Lighting = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
    EnlightenRuntimeManager* m_ModuleManager = nullptr;
    Velto::GameObject* m_SunObject = nullptr;
    Light* m_Sun = nullptr;
    Camera* m_Camera = nullptr;
    MeshRenderer* m_Wall = nullptr;
};
} // namespace gi_test
