#pragma once
// Lights made in tests: game objects with a transform and a light, placed and
// turned, destroyed with the fixture.
#include "Runtime/GI/Light.h"
#include "core/math/Quaternion.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace gi_test
{
class LightFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Velto::GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        objects.clear();
    }

    // eulerDegrees turns the light's +z (its forward axis).
    Light& MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0),
                     const Vector3f& eulerDegrees = Vector3f(0, 0, 0))
    {
        Velto::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        objects.push_back(&go);
        Light& light = *static_cast<Light*>(go.FindComponentExact(kClassLight));
        const float k = 3.14159265f / 180.0f;
        go.GetTransform().SetPositionAndRotation(position, QuaternionFromEuler(eulerDegrees * k));
        light.SetType(type);
        return light;
    }

    std::vector<Velto::GameObject*> objects;
};
} // namespace gi_test
