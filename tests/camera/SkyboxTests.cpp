// The skybox sphere's generation, and drawing a skybox material: six-pass
// shaders face by face, others on the sphere with every qualifying pass,
// under a projection whose far plane is at infinity.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/Skybox.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "tests/shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
Vector3f V(const SkyboxVertex& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The walk over the triangles checks radius, winding and total area together. Radius and winding
// alone would accept a sphere with a hole, while the area sum drops when triangles are missing and
// grows when some are there twice.
TEST(SkyboxSphere, IsAClosedUnitSphereWoundLikeTheOctahedron)
{
    const std::vector<SkyboxVertex>& sphere = GetSkyboxSphereVertices();
    // Stops the test on a broken list, since the loop below reads i + 1 and i + 2 without a range
    // check.
    ASSERT_EQ(sphere.size() % 3, 0u);
    // 512 triangles after three splits; the horizon passes only add.
    EXPECT_GT(sphere.size() / 3, 512u);
    double area = 0.0;
    for (size_t i = 0; i < sphere.size(); i += 3)
    {
        const Vector3f a = V(sphere[i]), b = V(sphere[i + 1]), c = V(sphere[i + 2]);
        for (const Vector3f& p : {a, b, c})
            ASSERT_NEAR(Magnitude(p), 1.0f, 1e-5f);
        // The cross product serves twice: its sign against the corner sum gives the winding, and
        // its length is twice the triangle's area, hence the 0.5 below.
        const Vector3f n = Cross(b - a, c - a);
        // The octahedron's first triangle faces the centre; every one must.
        ASSERT_LT(Dot(n, a + b + c), 0.0f) << "triangle " << i / 3;
        area += 0.5 * double(Magnitude(n));
    }
    // Flat triangles just inside the sphere: a little under 4 pi.
    EXPECT_NEAR(area, 4.0 * 3.14159265, 0.15);
    // A strict bound, because flat triangles with their corners on the unit sphere cover less than
    // its surface. Reaching 4 pi would mean that some of them overlap.
    EXPECT_LT(area, 4.0 * 3.14159265);
}

// Every pass carries its own vertex and fragment program, so the pass count is the only thing that
// differs between the shaders built here. The name should differ too, as the caller does by adding
// the count.
std::string PassesShader(const std::string& name, int passes)
{
    std::string text = "Shader \"" + name + "\" {\nSubShader {\n";
    for (int i = 0; i < passes; ++i)
        text += "Pass { Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
                "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } } }\n";
    return text + "}\n}\n";
}

// Tests register what they create in the two lists, and the clean-up also runs after a failed
// assertion.
class SkyboxDrawTest : public shaders_test::ShaderTest
{
protected:
    void TearDown() override
    {
        for (Velto::GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        // Newest first: the test adds a shader and then the material made from it, so each
        // material goes before its shader.
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            DestroySingleObject(*it);
        ShaderTest::TearDown();
    }
    std::vector<Velto::GameObject*> objects;
    std::vector<Object*> assets;
};

TEST_F(SkyboxDrawTest, SixPassShadersDrawFacesAndOthersTheSphere)
{
    Velto::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    objects.push_back(&go);
    Camera& camera = *static_cast<Camera*>(go.FindComponentExact(kClassCamera));
    camera.SetFar(50.0f);
    struct Case
    {
        // Six passes give one draw of 6 vertices per face, 6 * 6 = 36. Five and seven, the counts
        // on either side, draw the whole sphere once per pass.
        int passes;
        size_t draws;
        uint64_t vertices;
    } cases[] = {
        {6, 6, 36},
        {5, 5, GetSkyboxSphereVertices().size() * 5},
        {7, 7, GetSkyboxSphereVertices().size() * 7},
    };
    const Matrix4x4f projectionBefore = device->GetProjectionMatrix();
    for (const Case& c : cases)
    {
        Shader* shader = shaders_test::MakeShader(PassesShader("Test/Sky" + std::to_string(c.passes), c.passes));
        assets.push_back(shader);
        Material* material = Material::CreateMaterial(shader, 0);
        assets.push_back(material);
        auto& vbo = *device->GetRecordingVBO();
        // The buffer's counters keep running from case to case, so each case compares differences.
        const size_t draws = vbo.drawCount;
        const uint64_t vertices = vbo.drawnVertices;
        RenderSkybox(material, camera);
        EXPECT_EQ(vbo.drawCount - draws, c.draws) << c.passes << " passes";
        EXPECT_EQ(vbo.drawnVertices - vertices, c.vertices) << c.passes << " passes";
    }
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device->GetProjectionMatrix(), projectionBefore))
        << "the device's matrices are restored";
}
} // namespace
