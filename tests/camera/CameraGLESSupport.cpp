/*
 * Puts a GLES device on an EAGL context into the engine's device slot and fills scenes with
 * short-lived objects for it to draw. GLESTarget::Create sets up context, glue, device and
 * framebuffer in that order, and its destructor hands the slot back to the device that held it
 * before. A test draws, calls Present for the pixels and picks single ones out with At. CallCounts
 * swaps pointers in the device's entry-point table for counting functions, which share two
 * globals. SceneObjects records what its builders make in two lists and destroys it from them.
 */
#include "tests/camera/CameraGLESSupport.h"

#include "Platform/eagl/EAGL.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraManager.h"
#include "Runtime/camera/ScreenManager.h"
#include "core/base/Service.h"
#include "core/log/Assert.h"
#include "Runtime/gfx/TextureIDMap.h"
#include "Runtime/gfx/gles/BuffersGLES.h"
#include "Runtime/gfx/gles/DeviceGLES.h"
#include "Runtime/gfx/gles/GLES.h"
#include "Runtime/ios/ScreenManagerIPhone.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/SampleContent.h"
#include "tools/databuild/ShaderContent.h"

#include <cmath>
#include <map>

namespace camera_test
{
// Can be called repeatedly: a screen manager that already exists is kept, along with its state.
void EnsureCameraWorld()
{
    objects_test::EnsureObjectModel();
    if (GetScreenManagerPtr() == nullptr)
        InitializeScreenManager();
}

namespace
{
void* CurrentEAGLContext()
{
    return eagl::EAGLContext::CurrentContext();
}
} // namespace

// Members are destroyed last to first, so the device goes while its context still exists; keep the
// context declared ahead of it. The struct lives on the heap, which keeps the addresses of color
// and depth fixed after Create passes them to the device.
struct GLESTarget::State
{
    std::unique_ptr<eagl::EAGLContext> context;
    std::unique_ptr<GfxDeviceGLES> device;
    eagl::CAEAGLLayer layer;
    GLuint renderbuffer = 0, depthbuffer = 0;
    uint32_t framebuffer = 0;
    RenderSurfaceGLES color, depth;
    GfxDevice* previous = nullptr;
};

// Each failure fills *why and returns null, and the half-built target is then cleaned up by the
// destructor, which copes with a missing device. The steps build on each other: GL entry points
// need a device, and the device needs a current context.
std::unique_ptr<GLESTarget> GLESTarget::Create(int width, int height, std::string* why, bool compute)
{
    EnsureCameraWorld();
    if (!eagl::IsAvailable())
    {
        *why = eagl::GetLastError();
        return nullptr;
    }
    std::unique_ptr<GLESTarget> target(new GLESTarget);
    target->m_Width = width;
    target->m_Height = height;
    target->m_State = std::make_unique<State>();
    State& s = *target->m_State;
    s.context = eagl::EAGLContext::Create(eagl::kEAGLRenderingAPIOpenGLES3);
    if (s.context == nullptr || !eagl::EAGLContext::SetCurrentContext(s.context.get()))
    {
        *why = std::string("no GLES 3 context: ") + eagl::GetLastError();
        return nullptr;
    }
    static GLESContextGlue glue; // the slot holds it
    // The static is initialised just once per process, so the assignment gives a second Create the
    // default fields again instead of the ones left by the first.
    glue = GLESContextGlue();
    glue.getCurrentContext = &CurrentEAGLContext;
    Service<const GLESContextGlue>::Set(&glue);
    TextureIDMap::Initialize();
    // The driver's own programs: a shader test earlier in the process put
    // stand-ins that build nothing in their place.
    RegisterGfxDeviceGLES();
    {
        // The inner block limits the capture to the device's start-up; it ends on the failing
        // return as well.
        velto::test::ScopedLogCapture quiet(velto::test::ScopedLogCapture::Source::kCallback);
        s.device = std::make_unique<GfxDeviceGLES>();
        if (!s.device->Init(compute ? kGLApiES31 : kGLApiES30))
        {
            *why = "the GLES device did not start";
            return nullptr;
        }
    }
    // Must come before RenderbufferStorageFromDrawable, which takes the size of the colour storage
    // from the layer.
    s.layer.SetPixelSize(width, height);
    const GLEntryPoints& gl = s.device->GetCallLayer().GL();
    gl.glGenRenderbuffers(1, &s.renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, s.renderbuffer);
    s.context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &s.layer);
    gl.glGenRenderbuffers(1, &s.depthbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, s.depthbuffer);
    // One packed buffer holds 24 bits of depth and 8 of stencil, which is why a single
    // GL_DEPTH_STENCIL_ATTACHMENT below serves both. It has the same size as the colour buffer.
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl.glGenFramebuffers(1, &s.framebuffer);
    s.device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, s.framebuffer);
    // In ES 3, GL_FRAMEBUFFER names the draw binding here, so the draw-only bind above is enough
    // for both attachments.
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.renderbuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthbuffer);
    s.device->GetCallLayer().BindFramebuffer(kGLFramebufferDraw, 0);
    s.color.width = s.depth.width = width;
    s.color.height = s.depth.height = height;
    s.color.renderbuffer = s.renderbuffer;
    s.color.glFormat = GL_RGBA8;
    // The back buffer has a depth-stencil buffer: the device depth-tests
    // and stencils into it.
    s.depth.renderbuffer = s.depthbuffer;
    s.depth.glFormat = GL_DEPTH24_STENCIL8;
    s.device->SetBackBufferSurfaces(&s.color, &s.depth, s.framebuffer);
    // Read before the slot is overwritten, since the destructor puts this device back.
    s.previous = PeekGfxDevice();
    SetGfxDevice(s.device.get());
    // Cameras derive their pixel viewport and implicit aspect from this size, so it has to match
    // the buffers made above.
    SetRenderingSizeFromSurface(width, height);
    // glGetError hands out one recorded error per call, so it is called until none is left. A
    // later check then sees just the errors of its own calls.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    return target;
}

// Deletes the GL names by hand while device and context still exist; the smart pointers in State
// release those two afterwards. Without a device there are no names to delete and the slot was not
// changed, so that part is skipped.
GLESTarget::~GLESTarget()
{
    if (m_State == nullptr)
        return;
    if (m_State->device != nullptr)
    {
        const GLEntryPoints& gl = m_State->device->GetCallLayer().GL();
        gl.glDeleteFramebuffers(1, &m_State->framebuffer);
        gl.glDeleteRenderbuffers(1, &m_State->renderbuffer);
        gl.glDeleteRenderbuffers(1, &m_State->depthbuffer);
        SetGfxDevice(m_State->previous);
    }
}

// A frame that is still open is ended first; if none is open, the read goes ahead directly, so
// calling this twice in a row is fine.
std::vector<uint8_t> GLESTarget::Present()
{
    GfxDeviceGLES& device = *m_State->device;
    if (device.IsInsideFrame())
        device.EndFrame();
    // Four bytes per pixel: a 64 by 32 target needs 64 * 32 * 4 = 8192. The cast makes the whole
    // product size_t, so it is not computed in int.
    std::vector<uint8_t> pixels(size_t(m_Width) * m_Height * 4);
    device.SetViewport(RectInt(0, 0, m_Width, m_Height));
    device.ReadbackImage(0, 0, m_Width, m_Height, pixels.data());
    return pixels;
}

uint32_t GLESTarget::Framebuffer() const
{
    return m_State->framebuffer;
}

namespace
{
// The live counter and the driver's entry points it wraps.
GLESTarget::CallCounts* gCounting = nullptr;
// A copy of the table from before the wrapping. The counting functions must call through it: the
// device's own slots point back at them, and a call through those would recurse without end.
GLEntryPoints gDriver;

void GL_APIENTRY CountedDrawArraysIndirect(GLenum mode, const void* indirect)
{
    ++gCounting->indirectDraws;
    gDriver.glDrawArraysIndirect(mode, indirect);
}

// Tests the read bit alone, so a mapping for both reading and writing counts, while a write-only
// one passes through uncounted.
void* GL_APIENTRY CountedMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    if ((access & GL_MAP_READ_BIT) != 0)
        ++gCounting->bufferReads;
    return gDriver.glMapBufferRange(target, offset, length, access);
}

// Counts the call whatever the pointer is, since with a pixel pack buffer bound it is an offset
// and may be zero.
void GL_APIENTRY CountedReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                   void* pixels)
{
    ++gCounting->pixelReads;
    gDriver.glReadPixels(x, y, width, height, format, type, pixels);
}

// A null source only allocates the level.
void GL_APIENTRY CountedTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                                   GLint border, GLenum format, GLenum type, const void* pixels)
{
    if (pixels != nullptr)
        ++gCounting->textureUploads;
    gDriver.glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

// No null test here, unlike CountedTexImage2D: this call fills storage that already exists and
// does not allocate any.
void GL_APIENTRY CountedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                      GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    ++gCounting->textureUploads;
    gDriver.glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

// Follows the null rule of the 2D version, so reserving an empty level adds nothing to the count.
void GL_APIENTRY CountedTexImage3D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                                   GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels)
{
    if (pixels != nullptr)
        ++gCounting->textureUploads;
    gDriver.glTexImage3D(target, level, internalformat, width, height, depth, border, format, type, pixels);
}

void GL_APIENTRY CountedTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                      GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type,
                                      const void* pixels)
{
    ++gCounting->textureUploads;
    gDriver.glTexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height, depth, format, type, pixels);
}

// Counted without looking at data, unlike the uncompressed versions.
void GL_APIENTRY CountedCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                             GLsizei height, GLint border, GLsizei imageSize, const void* data)
{
    ++gCounting->textureUploads;
    gDriver.glCompressedTexImage2D(target, level, internalformat, width, height, border, imageSize, data);
}

void GL_APIENTRY CountedCompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                                GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,
                                                const void* data)
{
    ++gCounting->textureUploads;
    gDriver.glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format, imageSize, data);
}

// The device's own table: a member it only reads through a const view.
GLEntryPoints& TableOf(GfxDeviceGLES& device)
{
    return const_cast<GLEntryPoints&>(device.GetCallLayer().EntryPoints());
}
} // namespace

// The table is saved before a slot changes, so gDriver holds the driver's functions and not the
// wrappers. The counter must be destroyed before its target, because the destructor writes into
// that target's device.
GLESTarget::CallCounts::CallCounts(GLESTarget& target) : m_Target(target)
{
    // A second counter would save the already wrapped table as gDriver, and each wrapper would
    // then call itself.
    VELTO_ASSERT(gCounting == nullptr);
    gCounting = this;
    GLEntryPoints& table = TableOf(*m_Target.m_State->device);
    gDriver = table;
    // Only what the driver has: a missing entry stays missing.
    auto wrap = [](auto& slot, auto counted)
    {
        // Filling an empty slot would make the entry point look present, and the wrapper would
        // then call a null pointer.
        if (slot != nullptr)
            slot = counted;
    };
    wrap(table.glDrawArraysIndirect, &CountedDrawArraysIndirect);
    wrap(table.glMapBufferRange, &CountedMapBufferRange);
    wrap(table.glReadPixels, &CountedReadPixels);
    wrap(table.glTexImage2D, &CountedTexImage2D);
    wrap(table.glTexSubImage2D, &CountedTexSubImage2D);
    wrap(table.glTexImage3D, &CountedTexImage3D);
    wrap(table.glTexSubImage3D, &CountedTexSubImage3D);
    wrap(table.glCompressedTexImage2D, &CountedCompressedTexImage2D);
    wrap(table.glCompressedTexSubImage2D, &CountedCompressedTexSubImage2D);
}

GLESTarget::CallCounts::~CallCounts()
{
    // Writes the whole saved table back, so other changes made to it in the meantime are lost. It
    // comes before gCounting is cleared, so that no wrapper is left in place without a counter.
    TableOf(*m_Target.m_State->device) = gDriver;
    gCounting = nullptr;
}

// Expects pixels from Present of the same target, since m_Width gives the row length; y = 0 is the
// bottom row. With a width of 64, (3, 2) starts at byte (2 * 64 + 3) * 4 = 524. Coordinates are
// not checked against the size.
Color32 GLESTarget::At(const std::vector<uint8_t>& pixels, int x, int y) const
{
    const uint8_t* p = pixels.data() + (size_t(y) * m_Width + x) * 4;
    return Color32(p[0], p[1], p[2], p[3]);
}

// Scene objects ---------------------------------------------------------------

SceneObjects::~SceneObjects()
{
    // Game objects go first because their renderers refer to the assets. Going backwards through
    // the assets then removes a material before its shader and white texture, and a sprite before
    // its texture, as long as those were made here.
    for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
        DestroyGameObjectHierarchy(**it);
    for (auto it = assets.rbegin(); it != assets.rend(); ++it)
        DestroySingleObject(*it);
}

// An unknown file name gives null before an object is created. Otherwise the shader belongs to
// this SceneObjects, and callers must not destroy it.
Shader* SceneObjects::LoadBuiltinShader(const char* fileName)
{
    const char* text = databuild::FindBuiltinShaderSource(fileName);
    if (text == nullptr)
        return nullptr;
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(text));
    assets.push_back(shader);
    return shader;
}

// The first call makes the white texture and later ones share it. It is pushed to assets ahead of
// the material that uses it, which the destruction order relies on.
Material* SceneObjects::MakeMaterial(Shader* shader, const ColorRGBA& color, int customQueue)
{
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetColor(FastPropertyName::IndexForName("_Color"), color);
    material->SetCustomRenderQueue(customQueue);
    // The built-in white texture may not exist in a test; give every
    // material a white albedo of its own.
    if (m_White == nullptr)
        m_White = MakeTexture(Color32(255, 255, 255, 255));
    material->SetTexture(FastPropertyName::IndexForName("_MainTex"), m_White);
    assets.push_back(material);
    return material;
}

Texture2D* SceneObjects::MakeTexture(const Color32& color)
{
    Texture2D* texture = NewObject<Texture2D>();
    texture->Reset();
    texture->InitTexture(4, 4, kTexFormatRGBA32);
    // 16 is the 4 * 4 texels of InitTexture and is also the count given to SetPixels32; the three
    // have to change together.
    std::vector<Color32> pixels(16, color);
    texture->SetPixels32(0, pixels.data(), 16);
    texture->Apply(false, false);
    assets.push_back(texture);
    return texture;
}

Mesh* SceneObjects::MakeCube()
{
    Mesh* mesh = databuild::MakeContentCube("");
    assets.push_back(mesh);
    return mesh;
}

Camera& SceneObjects::MakeCamera(const Vector3f& position, uint32_t clearFlags, const ColorRGBA& background)
{
    // The first string is the object's name, the rest are component classes, and nullptr ends the
    // list. Listing Camera here is what lets the lookup below be dereferenced without a check.
    Velto::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    gameObjects.push_back(&go);
    go.GetTransformPtr()->SetPosition(position);
    Camera& camera = *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
    camera.SetClearFlags(clearFlags);
    camera.SetBackgroundColor(background);
    // Set explicitly, as the default path is -1 and would leave the choice to
    // CalculateRenderingPath.
    camera.SetRenderingPath(kRenderPathForward);
    return camera;
}

MeshRenderer& SceneObjects::MakeMeshObject(Mesh* mesh, Material* material, const Vector3f& position, float scale)
{
    Velto::GameObject& go = CreateGameObject("Mesh", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    gameObjects.push_back(&go);
    Transform& t = *go.GetTransformPtr();
    t.SetPosition(position);
    t.SetLocalScale(Vector3f(scale, scale, scale));
    // Mesh and material are handed over by instance ID, so both must stay alive for as long as
    // this object is drawn.
    static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))->SetSharedMesh(mesh->GetInstanceID());
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(go.FindComponentExact(kClassMeshRenderer));
    // The slot has to exist before a material can be put into slot 0.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    return renderer;
}

SpriteRenderer& SceneObjects::MakeSprite(Texture2D* texture, Material* material, const Vector3f& position, float scale)
{
    // One sprite per texture: a unit quad over the whole of it.
    Sprite*& sprite = m_Sprites[texture];
    if (sprite == nullptr)
    {
        // The map lookup above added a null entry for a new texture. Since sprite is a reference
        // into the map, this assignment fills that entry, and the next call with the same texture
        // reuses it.
        sprite = NewObject<Sprite>();
        sprite->Reset();
        // The texture's width serves as both sides of the rectangle and again as the pixels per
        // unit: 4 texels over 4 per unit give a quad 1 unit wide. The texture must be square for
        // the whole of it to be covered.
        const float size = float(texture->GetDataWidth());
        sprite->Initialize(texture, Rectf(0, 0, size, size), Vector2f(0.5f, 0.5f), size, 0, kSpriteMeshFullRect,
                           Vector4f(0, 0, 0, 0));
        assets.push_back(sprite);
    }
    Velto::GameObject& go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
    gameObjects.push_back(&go);
    Transform& t = *go.GetTransformPtr();
    t.SetPosition(position);
    t.SetLocalScale(Vector3f(scale, scale, scale));
    SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    renderer.SetSprite(sprite->GetInstanceID());
    return renderer;
}
} // namespace camera_test
