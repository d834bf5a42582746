#pragma once
// A GLES device on the real driver drawing into an off-screen back buffer of
// a chosen size, made current for the engine, and small builders of the
// objects a camera test scene needs (shaders from the data builder's texts,
// materials, textures, a cube, quad sprites).
#include "core/math/Color.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/GameObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Camera;
class Material;
class Mesh;
class Shader;
class Texture2D;
class Sprite;
class SpriteRenderer;
class MeshRenderer;

namespace camera_test
{
// Engine start-up for the camera tests (object model, screen manager).
void EnsureCameraWorld();

class GLESTarget
{
public:
    // Null (with the reason) when the driver gives no GLES 3 context; with
    // compute, the device starts at ES 3.1 (compute shaders, random writes
    // and indirect draws).
    static std::unique_ptr<GLESTarget> Create(int width, int height, std::string* why, bool compute = false);
    ~GLESTarget();

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // Ends the frame and reads the back buffer, bottom row first (RGBA).
    std::vector<uint8_t> Present();
    Color32 At(const std::vector<uint8_t>& pixels, int x, int y) const;
    // The GL framebuffer of the back buffer.
    uint32_t Framebuffer() const;

    // Calls the device makes to the driver while one lives, counted by
    // wrapping its entry points (one at a time): draws whose arguments lie in
    // a GPU buffer, copies of data back to the CPU (buffers mapped for
    // reading, pixels read), and texel uploads from the CPU.
    class CallCounts
    {
    public:
        explicit CallCounts(GLESTarget& target);
        ~CallCounts();
        CallCounts(const CallCounts&) = delete;
        CallCounts& operator=(const CallCounts&) = delete;
        uint64_t indirectDraws = 0;
        uint64_t bufferReads = 0;
        uint64_t pixelReads = 0;
        uint64_t textureUploads = 0;

    private:
        GLESTarget& m_Target;
    };

private:
    GLESTarget() = default;
    struct State;
    std::unique_ptr<State> m_State;
    int m_Width = 0, m_Height = 0;
};

// Objects a scene made; destroyed in reverse order.
class SceneObjects
{
public:
    ~SceneObjects();
    Shader* LoadBuiltinShader(const char* fileName);
    Material* MakeMaterial(Shader* shader, const ColorRGBA& color, int customQueue = -1);
    Texture2D* MakeTexture(const Color32& color);
    Mesh* MakeCube();
    Camera& MakeCamera(const Vector3f& position, uint32_t clearFlags, const ColorRGBA& background);
    MeshRenderer& MakeMeshObject(Mesh* mesh, Material* material, const Vector3f& position, float scale);
    // A unit quad sprite of the whole texture.
    SpriteRenderer& MakeSprite(Texture2D* texture, Material* material, const Vector3f& position, float scale);
    std::vector<Velto::GameObject*> gameObjects;
    std::vector<Object*> assets;

private:
    Texture2D* m_White = nullptr;
    std::map<Texture2D*, Sprite*> m_Sprites;
};
} // namespace camera_test
