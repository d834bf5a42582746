#pragma once
// Helpers of the particle rendering tests: a recording device made current,
// stored-form round trips, and systems whose particles a test writes itself.
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"

#include <memory>
#include <vector>

namespace particles_test
{
struct ScopedRecordingDevice
{
    std::unique_ptr<velto::test::RecordingGfxDevice> device = std::make_unique<velto::test::RecordingGfxDevice>();
    ScopedRecordingDevice()
    {
        SetGfxDevice(device.get());
        SetRealGfxDevice(device.get());
    }
    ~ScopedRecordingDevice()
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    velto::test::RecordingGfxDevice* operator->() { return device.get(); }
    velto::test::RecordingDynamicVBO& VBO() { return *device->GetRecordingVBO(); }
};

inline dynamic_array<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer w(0, &sink);
    object.TransferBinaryWrite(w);
    w.CompleteWriting();
    return data;
}

inline void ReadObject(Object& object, const dynamic_array<uint8_t>& data)
{
    MemoryCacheReader source(data);
    BinaryReadTransfer r(0, kMemBaseObject);
    r.GetReader().Init(&source, 0, data.size());
    object.TransferBinaryRead(r);
}

// n particles along x from x0, at rest, size 1, opaque white, age 0.
inline void FillParticles(ParticleArrays& p, size_t n, float x0 = 0.0f)
{
    p.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        p.position[i] = Vector3f(x0 + float(i), 0, 0);
        p.velocity[i] = p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.rotation[i] = 0.0f;
        p.size[i] = 1.0f;
        p.color[i] = 0xFFFFFFFFu;
        p.randomSeed[i] = uint32_t(i * 7919u + 1u);
        p.agePercent[i] = 0.0f;
        p.invStartLifetime[i] = 1.0f;
    }
    if (p.hasRotationAxis)
        for (size_t i = 0; i < n; ++i)
            p.rotationAxis[i] = Vector3f(0, 1, 0);
}

// Game objects made by a test, destroyed with it.
struct Scene
{
    std::vector<Velto::GameObject*> roots;
    ~Scene()
    {
        for (Velto::GameObject* go : roots)
            DestroyGameObjectHierarchy(*go);
    }
    // A game object with a system and, when asked, a renderer.
    ParticleSystem& AddSystem(const char* name, bool withRenderer, Velto::GameObject* parent = nullptr)
    {
        // A new system adds its renderer itself.
        Velto::GameObject& go = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
        if (!withRenderer)
            if (Object* renderer = go.QueryComponent<ParticleSystemRenderer>())
                DestroyObjectImmediate(renderer, true);
        if (parent != nullptr)
            go.GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
        else
            roots.push_back(&go);
        return *go.QueryComponent<ParticleSystem>();
    }
};

inline ParticleSystemRenderer& RendererOf(ParticleSystem& system)
{
    return *system.GetGameObject().QueryComponent<ParticleSystemRenderer>();
}
} // namespace particles_test
