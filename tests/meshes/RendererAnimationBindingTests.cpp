// The renderer animation bindings: which attribute names bind, and what the
// bound values read and write.
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "core/math/ColorSpace.h"
#include "tests/support/LinearColorSpace.h"
#include "core/utility/CRC32.h"
#include "core/base/Service.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "tests/meshes/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
TEST(RendererAnimationBinding, MaterialPropertyNamesBindByKindAndComponent)
{
    std::unique_ptr<IAnimationBinding> b(CreateRendererAnimationBinding(kBindingRendererMaterialProperty));
    GenericBinding out;
    ASSERT_TRUE(b->GenerateBinding("material._Color.a", false, out));
    // The top two bits of the attribute hold the kind, 1 for a colour component and 2 for a plain
    // float. The two bits below hold the component, so ".a" gives kind 1 and component 3, and the
    // top four bits read 0111.
    EXPECT_EQ(out.attribute >> 30, 1u);
    EXPECT_EQ((out.attribute >> 28) & 3u, 3u);
    ASSERT_TRUE(b->GenerateBinding("material._Glossiness", false, out));
    EXPECT_EQ(out.attribute >> 30, 2u);
    // A suffix has to be exactly one known component letter. Two letters or an unknown one make
    // the whole name fail; they are not taken as part of a float property's name.
    EXPECT_FALSE(b->GenerateBinding("material._Color.rg", false, out));
    EXPECT_FALSE(b->GenerateBinding("material._Color.q", false, out));
    EXPECT_FALSE(b->GenerateBinding("material._Color.r", true, out)) << "object-reference curves do not bind";
    EXPECT_TRUE(b->GenerateBinding("material.", false, out)) << "an empty float property";
}

TEST(RendererAnimationBinding, ValuesGoThroughTheRenderersOwnProperties)
{
    Velto::GameObject& go = CreateGameObject("Animated", "Transform", "SpriteRenderer", nullptr);
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(go.FindComponentExact(kClassSpriteRenderer));
    std::unique_ptr<IAnimationBinding> property(CreateRendererAnimationBinding(kBindingRendererMaterialProperty));
    GenericBinding generic;
    ASSERT_TRUE(property->GenerateBinding("material._Tint.y", false, generic));
    int attribute = 0;
    // GetValueType turns the generic attribute into the one a bound curve uses and writes it
    // through the pointer. That written value goes into the BoundCurve, not generic.attribute.
    EXPECT_EQ(property->GetValueType(renderer, generic, &attribute), 100002);
    BoundCurve bound{renderer, kBindingRendererMaterialProperty, uint32_t(attribute)};
    // The write goes to component 1 of the vector, and the read has to come back from the same
    // component through the same bound curve.
    property->SetFloatValue(bound, 0.75f);
    EXPECT_FLOAT_EQ(property->GetFloatValue(bound), 0.75f);
    FastPropertyName tint;
    tint.Init("_Tint");
    // The value is stored under the name of the whole property, without the ".y", in the
    // renderer's own block.
    ASSERT_NE(renderer->GetCustomProperties()->FindVector(tint.index), nullptr);

    // Material slots past the count read 0 and ignore writes.
    std::unique_ptr<IAnimationBinding> slots(CreateRendererAnimationBinding(kBindingRendererMaterialSlot));
    // The slot number is taken from the brackets. With two materials the slots are 0 and 1, so
    // slot 2 is the first one past the end.
    ASSERT_TRUE(slots->GenerateBinding("m_Materials.Array.data[2]", true, generic));
    // Slot curves use the generic attribute as it stands, without the GetValueType step that the
    // material property above needs.
    BoundCurve slot{renderer, kBindingRendererMaterialSlot, generic.attribute};
    renderer->SetMaterialCount(2);
    slots->SetPPtrValue(slot, 1234);
    EXPECT_EQ(slots->GetPPtrValue(slot), 0);
    // The attribute is the slot index itself, so changing it points the same curve at the last
    // existing slot.
    slot.attribute = 1;
    slots->SetPPtrValue(slot, 1234);
    EXPECT_EQ(slots->GetPPtrValue(slot), 1234);
    // Slots hold object references, so a float curve is refused here, the reverse of the material
    // properties.
    EXPECT_FALSE(slots->GenerateBinding("m_Materials.Array.data[1]", false, generic));

    std::unique_ptr<IAnimationBinding> sprite(CreateRendererAnimationBinding(kBindingSpriteRendererSprite));
    EXPECT_FALSE(sprite->GenerateBinding("m_Sprite", false, generic)) << "a float curve does not bind";
    ASSERT_TRUE(sprite->GenerateBinding("m_Sprite", true, generic));
    Sprite* s = NewObject<Sprite>();
    // A renderer has a single sprite, so there is no index to carry and the attribute is 0.
    BoundCurve spriteCurve{renderer, kBindingSpriteRendererSprite, 0};
    sprite->SetPPtrValue(spriteCurve, s->GetInstanceID());
    EXPECT_EQ(sprite->GetPPtrValue(spriteCurve), s->GetInstanceID());
    // The renderer still refers to the sprite, so it goes first.
    DestroyGameObjectHierarchy(go);
    DestroySingleObject(s);
}
TEST(RendererAnimationBinding, BlendShapeCurvesBindToTheMeshChannels)
{
    Mesh* mesh = NewObject<Mesh>();
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    const char* names[2] = {"Smile", "Frown"};
    for (int i = 0; i < 2; ++i)
    {
        // Each channel gets one shape and one full weight, pushed in the same pass, so index i
        // means the same blend shape in all three arrays.
        shapes.shapes.push_back(MeshBlendShape{0, 0, false, false});
        shapes.fullWeights.push_back(100.0f);
        // The hash covers the characters of the name without the terminating zero, hence strlen. A
        // hash made any other way would not match the name a curve asks for.
        shapes.channels.push_back(MeshBlendShapeChannel{names[i],
                                                        CRC32Finalize(CRC32Update(CRC32Begin(), names[i], std::strlen(names[i]))),
                                                        i, 1});
    }
    Velto::GameObject& go = CreateGameObject("Face", "Transform", "SkinnedMeshRenderer", nullptr);
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(go.FindComponentExact(kClassSkinnedMeshRenderer));
    renderer->SetMesh(mesh);
    std::unique_ptr<IAnimationBinding> b(CreateRendererAnimationBinding(kBindingBlendShape));
    GenericBinding generic;
    EXPECT_FALSE(b->GenerateBinding("Smile", false, generic)) << "no prefix, no curve";
    ASSERT_TRUE(b->GenerateBinding("blendShape.Frown", false, generic));
    int channel = -1;
    // The name is resolved against the mesh that the renderer holds at this moment. "Frown" was
    // added second, so the curve binds to channel 1.
    EXPECT_EQ(b->GetValueType(renderer, generic, &channel), 100002);
    EXPECT_EQ(channel, 1);
    BoundCurve bound{renderer, kBindingBlendShape, uint32_t(channel)};
    b->SetFloatValue(bound, 40.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 40.0f);
    EXPECT_EQ(b->GetFloatValue(bound), 40.0f);
    // GenerateBinding sees just the name and no renderer, so it accepts a channel that the mesh
    // does not have. The miss shows up one step later, when GetValueType returns -1.
    ASSERT_TRUE(b->GenerateBinding("blendShape.Wink", false, generic));
    EXPECT_EQ(b->GetValueType(renderer, generic, &channel), -1) << "the mesh lacks the channel";

    // Serialized weight paths name the channel's curve attribute.
    Velto::GameObject& plain = CreateGameObject("Plain", "Transform", "MeshRenderer", nullptr);
    // A target of another renderer class, to show that the weight paths are answered for skinned
    // renderers alone.
    Object* meshRenderer = plain.FindComponentExact(kClassMeshRenderer);
    // Each row gives a serialized path and the curve attribute expected for it. The mesh has
    // channels 0 and 1, so data[2] is past the end and gives an empty string, while data[x] parses
    // as 0 and names the first channel.
    const struct
    {
        Object* target;
        const char* path;
        const char* attribute;
    } paths[] = {
        {renderer, "m_BlendShapeWeights.Array.data[1]", "blendShape.Frown"},
        {renderer, "m_BlendShapeWeights.Array.data[0]", "blendShape.Smile"},
        {renderer, "m_BlendShapeWeights.Array.data[2]", ""},
        {renderer, "m_BlendShapeWeights.Array.data[-1]", "blendShape."},
        {renderer, "m_BlendShapeWeights.Array.size", ""},
        {renderer, "m_BlendShapeWeights.Array.data[x]", "blendShape.Smile"}, // read like atol
        {renderer, "m_Materials.Array.data[0]", ""},
        {meshRenderer, "m_BlendShapeWeights.Array.data[0]", ""},
        {nullptr, "m_BlendShapeWeights.Array.data[0]", ""},
    };
    for (const auto& p : paths)
        EXPECT_EQ(std::string(b->SerializedPathToCurveAttribute(p.target, p.path).c_str()), p.attribute) << p.path;
    // The channel names come from the mesh, so the path that gave "blendShape.Smile" in the table
    // gives nothing once the mesh is taken away. This also detaches the mesh before it is
    // destroyed below.
    renderer->SetMesh(nullptr);
    EXPECT_TRUE(b->SerializedPathToCurveAttribute(renderer, "m_BlendShapeWeights.Array.data[0]").empty())
        << "no mesh, no channel";
    DestroyGameObjectHierarchy(plain);
    DestroyGameObjectHierarchy(go);
    DestroySingleObject(mesh);
}

// A renderer with the material-property binding and a way to bind names.
class MaterialPropertyCurves : public ::testing::Test
{
protected:
    void SetUp() override
    {
        go = &CreateGameObject("Animated", "Transform", "SpriteRenderer", nullptr);
        renderer = static_cast<Renderer*>(go->FindComponentExact(kClassSpriteRenderer));
    }
    // The game object goes before the materials its renderer refers to. The receiver and the
    // colour space are shared by the whole process, so both are reset here; otherwise a test that
    // sets them would change the ones that run after it.
    void TearDown() override
    {
        DestroyGameObjectHierarchy(*go);
        for (Material* m : materials)
            DestroySingleObject(m);
        Service<IRendererEmissionReceiver>::Set(nullptr);
        velto::test::ClearColorSpaceSlots();
    }
    // Runs both steps a curve goes through, from name to generic binding and from there to the
    // attribute for this renderer. The checks are EXPECT and not ASSERT because a fatal gtest
    // assertion cannot be used in a function that returns a value.
    BoundCurve Bind(const char* attribute)
    {
        GenericBinding generic;
        EXPECT_TRUE(binding->GenerateBinding(attribute, false, generic)) << attribute;
        int bound = 0;
        EXPECT_EQ(binding->GetValueType(renderer, generic, &bound), 100002);
        return BoundCurve{renderer, kBindingRendererMaterialProperty, uint32_t(bound)};
    }
    // The fixture owns what it returns and destroys it in TearDown. A test that destroys a
    // material itself must also take it out of the list.
    Material* NewMaterial()
    {
        materials.push_back(NewObject<Material>());
        return materials.back();
    }
    static void UseLinearSpace()
    {
        velto::test::ProvideLinearColorSpace();
    }

    // gtest builds a new fixture object for each test, so each one starts with a fresh binding and
    // an empty material list.
    std::unique_ptr<IAnimationBinding> binding{CreateRendererAnimationBinding(kBindingRendererMaterialProperty)};
    Velto::GameObject* go = nullptr;
    Renderer* renderer = nullptr;
    std::vector<Material*> materials;
};

TEST_F(MaterialPropertyCurves, UnanimatedPropertiesReadFromTheFirstMaterialThatHasThem)
{
    const int shine = FastPropertyName::IndexForName("_Shine");
    const int tint = FastPropertyName::IndexForName("_Tint");
    Material* without = NewMaterial();
    // This material lacks both properties under test, so the search has to go on past it, yet it
    // is the one that answers for "_Other".
    without->SetFloat(FastPropertyName::IndexForName("_Other"), 9.0f);
    Material* first = NewMaterial();
    first->SetFloat(shine, 0.25f);
    first->SetColor(tint, ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    Material* later = NewMaterial();
    // A second value for the same property, further back. Reading 0.75 would mean that the search
    // took the last match instead of the first.
    later->SetFloat(shine, 0.75f);
    Material* gone = NewMaterial();
    gone->SetFloat(shine, 0.5f);
    // The ID is noted before the object goes, so a slot can later refer to a material that no
    // longer exists.
    const InstanceID goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    // The destroyed material was the last one added, so this removes exactly its entry and
    // TearDown does not destroy it twice.
    materials.pop_back();

    // An empty slot and a destroyed material are passed over.
    renderer->SetMaterialCount(5);
    // The order carries the test: an empty slot, a dead ID, a material without the properties,
    // then the one that should answer, and last the one that should not be reached.
    const InstanceID slots[5] = {0, goneID, without->GetInstanceID(), first->GetInstanceID(), later->GetInstanceID()};
    for (int i = 0; i < 5; ++i)
        renderer->SetMaterial(slots[i], i);

    struct Case
    {
        const char* attribute;
        float expected;
    };
    // The letters r, g, b, a and x, y, z, w name the same four components, so ".b" and ".z" both
    // read 0.3 and ".w" reads the alpha of 0.4. A property that no material has reads 0.
    const Case cases[] = {
        {"material._Shine", 0.25f},  {"material._Tint.r", 0.1f}, {"material._Tint.b", 0.3f},
        {"material._Tint.z", 0.3f},  {"material._Tint.w", 0.4f}, {"material._Other", 9.0f},
        {"material._Missing", 0.0f}, {"material._Missing.g", 0.0f},
    };
    // With no block on the renderer, the values read below can come from nowhere but the
    // materials.
    ASSERT_EQ(renderer->GetCustomProperties(), nullptr);
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(binding->GetFloatValue(Bind(c.attribute)), c.expected) << c.attribute;

    // Once the renderer's block has a value it wins; what the block lacks
    // still comes from the materials.
    binding->SetFloatValue(Bind("material._Shine"), 0.125f);
    // The block did not exist until this first write created it.
    ASSERT_NE(renderer->GetCustomProperties(), nullptr);
    EXPECT_FLOAT_EQ(binding->GetFloatValue(Bind("material._Shine")), 0.125f);
    // The block now exists but holds just "_Shine", so the choice between block and materials is
    // made per property.
    EXPECT_FLOAT_EQ(binding->GetFloatValue(Bind("material._Tint.g")), 0.2f);
    EXPECT_FLOAT_EQ(first->GetFloat(shine), 0.25f) << "the shared material is not touched";
}

// Records what the realtime GI was handed.
struct EmissionRecorder : IRendererEmissionReceiver
{
    struct Call
    {
        Renderer* renderer;
        ColorRGBA color;
    };
    bool SetRendererEmission(Renderer& renderer, const ColorRGBA& emission) override
    {
        // The colour is kept by value, so a record still shows what was handed over after the
        // block has changed again.
        calls.push_back({&renderer, emission});
        return true;
    }
    std::vector<Call> calls;
};

TEST_F(MaterialPropertyCurves, EmissionReachesTheRealtimeLightmapsOnceTheBlueChannelIsSet)
{
    EmissionRecorder gi;
    Service<IRendererEmissionReceiver>::Set(&gi);
    const int emission = FastPropertyName::IndexForName("_EmissionColor");
    const BoundCurve r = Bind("material._EmissionColor.r");
    const BoundCurve g = Bind("material._EmissionColor.g");
    const BoundCurve b = Bind("material._EmissionColor.b");
    const BoundCurve a = Bind("material._EmissionColor.a");

    // No dynamic lightmap (0xFFFF, 0xFFFE): only the block changes.
    for (uint16_t index : {uint16_t(0xFFFF), uint16_t(0xFFFE)})
    {
        // Blue is written too, since that is the component which would reach the receiver if the
        // index named a lightmap.
        renderer->m_LightmapIndexDynamic = index;
        binding->SetFloatValue(r, 0.5f);
        binding->SetFloatValue(b, 0.25f);
        EXPECT_TRUE(gi.calls.empty()) << index;
    }
    ASSERT_NE(renderer->GetCustomProperties()->FindVector(emission), nullptr);

    struct Case
    {
        uint16_t lightmap;
        const BoundCurve* curve;
        size_t calls;
    };
    // Each colour component has its own curve. Handing the colour on with blue alone gives one
    // call per colour instead of one per component. The rows show red, green and alpha staying
    // silent, and blue calling once for the indices 0, 3 and 0xFFFD, the last value below the two
    // that mean no lightmap.
    const Case cases[] = {{3, &r, 0}, {3, &g, 0}, {3, &a, 0}, {3, &b, 1}, {0, &b, 1}, {0xFFFD, &b, 1}};
    for (const Case& c : cases)
    {
        // Cleared for each row, so the single call examined after the loop belongs to the last
        // row.
        gi.calls.clear();
        renderer->m_LightmapIndexDynamic = c.lightmap;
        binding->SetFloatValue(*c.curve, 0.75f);
        EXPECT_EQ(gi.calls.size(), c.calls) << c.lightmap;
    }
    ASSERT_EQ(gi.calls.size(), 1u);
    EXPECT_EQ(gi.calls[0].renderer, renderer);
    const float* e = renderer->GetCustomProperties()->FindVector(emission);
    EXPECT_EQ(gi.calls[0].color, ColorRGBA(e[0], e[1], e[2], e[3]))
        << "the whole colour the block now holds";
    // Green was written by an earlier row that made no call, and it still arrives with the blue
    // write.
    EXPECT_FLOAT_EQ(gi.calls[0].color.g, 0.75f);

    // The blue channel of another property, or a float property, is no emission.
    gi.calls.clear();
    // Neither curve may call the receiver: the first has the right component on another property,
    // the second the right name but no component, which makes it a separate float property.
    binding->SetFloatValue(Bind("material._Tint.b"), 0.5f);
    binding->SetFloatValue(Bind("material._EmissionColor"), 0.5f);
    EXPECT_TRUE(gi.calls.empty());

    // Without the GI module the block still follows the curve.
    Service<IRendererEmissionReceiver>::Set(nullptr);
    binding->SetFloatValue(Bind("material._Glow.b"), 0.5f);
    EXPECT_FLOAT_EQ(binding->GetFloatValue(Bind("material._Glow.b")), 0.5f);
}

TEST_F(MaterialPropertyCurves, InLinearSpaceColoursAreStoredLinearAndHandedOnInGamma)
{
    // Has to come before the writes, because a colour is converted as it is stored. TearDown
    // clears it again.
    UseLinearSpace();
    EmissionRecorder gi;
    Service<IRendererEmissionReceiver>::Set(&gi);
    renderer->m_LightmapIndexDynamic = 1;
    const int emission = FastPropertyName::IndexForName("_EmissionColor");
    binding->SetFloatValue(Bind("material._EmissionColor.r"), 0.5f);
    binding->SetFloatValue(Bind("material._EmissionColor.a"), 0.5f);
    // Blue goes last because its write hands the colour over; red and alpha have to be in the
    // block by then to be part of the call.
    binding->SetFloatValue(Bind("material._EmissionColor.b"), 0.25f);

    const float* e = renderer->GetCustomProperties()->FindVector(emission);
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e[0], GammaToLinearSpace(0.5f), 1e-6f);
    EXPECT_NEAR(e[2], GammaToLinearSpace(0.25f), 1e-6f);
    EXPECT_FLOAT_EQ(e[3], 0.5f) << "alpha is not converted";
    // Reading converts back to gamma, so a curve gets the value it wrote. The tolerance is wider
    // than for the stored values because the number has gone through both conversions.
    EXPECT_NEAR(binding->GetFloatValue(Bind("material._EmissionColor.r")), 0.5f, 1e-4f);
    ASSERT_EQ(gi.calls.size(), 1u);
    // The receiver gets gamma values although the block holds linear ones, so the colour is
    // converted back on the way out. Alpha passes through unchanged.
    EXPECT_NEAR(gi.calls[0].color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(gi.calls[0].color.b, 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(gi.calls[0].color.a, 0.5f);

    // A vector component is stored as given.
    binding->SetFloatValue(Bind("material._Offset.x"), 0.5f);
    // The suffix decides: ".r" marks a colour and is converted, ".x" marks a vector and is not,
    // even in linear space.
    EXPECT_FLOAT_EQ(renderer->GetCustomProperties()->FindVector(FastPropertyName::IndexForName("_Offset"))[0], 0.5f);
}
} // namespace
