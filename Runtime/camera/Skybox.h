#pragma once
// The skybox: a component (class 45) that gives its camera its own skybox
// material, and the drawing of a skybox material around a camera, as six
// textured faces (a six-pass shader) or over a generated sphere. Main thread.
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>
#include <vector>

class Camera;
class GfxDevice;
class Material;

enum : ClassID
{
    kClassSkybox = 45,
};

class Skybox : public Behaviour
{
    VELTO_OBJECT_CLASS(Skybox, Behaviour, kClassSkybox, "Skybox", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Skybox(MemoryLabel label, ObjectCreationMode mode);
    ~Skybox() override;

    static void InitializeClass() {}
    static void CleanupClass() {}
    void RegisterWithManagers() override {}
    void UnregisterFromManagers() override {}
    void Update() override {}
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    Material* GetMaterial() const;
    void SetMaterial(InstanceID material) { m_CustomSkybox.SetInstanceID(material); }

private:
    PPtr<Material> m_CustomSkybox;
};

template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

// The environment's skybox material (the render settings' one); the
// lighting subsystem provides Service<const EnvironmentSkyboxSource>. Null
// without one.
struct EnvironmentSkyboxSource
{
    Material* (*skybox)();
};
Material* GetEnvironmentSkyboxMaterial();

// The sun light the skybox shaders see: direction (its -z) and colour.
struct SkyboxSun
{
    float direction[3];
    float color[4];
};
// Provided by the lighting subsystem (Service<const SkyboxSunSource>); a black
// sun along -z without it or when it answers false.
struct SkyboxSunSource
{
    bool (*sun)(SkyboxSun& out);
};

void RenderSkybox(Material* material, const Camera& camera);
void DrawSkyboxFace(Material& material, int face);
void DrawSkyboxSphere(Material& material);
void SetupSkyboxLighting(GfxDevice& device);
void ReleaseSkyboxBuffers();

// The generated geometry (positions; the sphere's normals equal them).
struct SkyboxVertex
{
    float x, y, z;
};
const std::vector<SkyboxVertex>& GetSkyboxSphereVertices();
