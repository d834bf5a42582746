#pragma once
// Particle systems made in tests: game objects with a transform and a system,
// destroyed with the fixture; frames driven with a delta of the test's choice.
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/internal/ParticleUpdateList.h"

#include <gtest/gtest.h>

#include <vector>

namespace particles_test
{
class ParticleFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Velto::GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        objects.clear();
    }

    // A stopped system with a fixed seed, emitting from a point.
    ParticleSystem& MakeSystem(uint32_t seed = 7)
    {
        Velto::GameObject& go = CreateGameObject("Particles", "Transform", "ParticleSystem", nullptr);
        objects.push_back(&go);
        ParticleSystem& ps = *static_cast<ParticleSystem*>(go.FindComponentExact(kClassParticleSystem));
        ps.GetMainSettings().randomSeed = seed;
        ps.GetShapeModule().SetEnabled(false);
        // Tests start it themselves (a playing world plays it on awake).
        ps.OnDeactivate();
        return ps;
    }

    // One frame of the driver: hook 20, then hook 21.
    void Frame(float dt)
    {
        UpdateAllParticleSystemsWith(dt, ++frame);
        FinishParticleSystemsFrame();
    }

    std::vector<Velto::GameObject*> objects;
    // Frame numbers never repeat within the program: a repeated one counts
    // as the same frame.
    static inline int frame = 1000;
};
} // namespace particles_test
