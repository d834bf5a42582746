// The legacy curve binder: curve identities and their lookup, material,
// blend-shape and field attributes resolved to kinds, and the writes of a
// playing legacy component through them.
#include "Runtime/animation/legacy/AnimationBinder.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedServiceTable.h"

#include <gtest/gtest.h>

namespace
{
// Checks how a curve's identity is hashed: the text hash of the path, the text hash of the
// attribute and a constant 4 are combined by exclusive or, and the result is raised to at least 2.
// The expected numbers are written out, so a change to the hash shows here even if lookups still
// agree with each other.
TEST(LegacyCurveID, HashesPathAndAttributeOnlyAndNeverBelowTwo)
{
    struct Case
    {
        std::string text;
        uint32_t hash;
    };
    // Reference values of the text hash: bytes as signed chars, the top
    // nibble folded back into bits 4-7.
    const Case texts[] = {{"", 0}, {"a", 0x61}, {"ab", 0x672}, {"m_LocalPosition", 0x5d9be6e},
                          {"Arm/Hand/Finger", 0x3f200c2}, {"\xff", 0xfffff0f}};
    for (const Case& c : texts)
        EXPECT_EQ(CurveTextHash(c.text), c.hash) << c.text;

    EXPECT_EQ(CurveID("Arm/Hand/Finger", 4, "m_LocalPosition", nullptr).hash, 0x3f200c2u ^ 4u ^ 0x5d9be6eu);
    EXPECT_EQ(CurveID("", 137, "", nullptr).hash, 4u) << "the class takes no part";
    // The attribute byte 4 cancels the constant 4 and leaves 0; the byte 5 in the next check
    // leaves 1.
    EXPECT_EQ(CurveID("", 1, "\x04", nullptr).hash, 2u) << "0 is raised to 2";
    EXPECT_EQ(CurveID("", 1, "\x05", nullptr).hash, 2u) << "1 is raised to 2";
}

TEST(LegacyCurveID, LookupIndicesAreDenseInFirstInsertionOrderAndSurviveGrowth)
{
    CurveIDLookup lookup;
    EXPECT_EQ(lookup.BucketCount(), 4096u);
    // A new identity gets the number of identities already present, and inserting a known one
    // gives back its first index, as the third insertion shows.
    EXPECT_EQ(AnimationBinder::InsertCurveID(lookup, CurveID("Arm", 4, "m_LocalPosition", nullptr)), 0);
    EXPECT_EQ(AnimationBinder::InsertCurveID(lookup, CurveID("Arm", 4, "m_LocalRotation", nullptr)), 1);
    EXPECT_EQ(AnimationBinder::InsertCurveID(lookup, CurveID("Arm", 4, "m_LocalPosition", nullptr)), 0);
    // Same hash, other class or script: other identities.
    EXPECT_EQ(AnimationBinder::InsertCurveID(lookup, CurveID("Arm", 1, "m_LocalPosition", nullptr)), 2);
    // The pointer serves only as a distinct non-null value. It points at the lookup and not at a
    // script, so the lookup must compare it without following it.
    const MonoScript* someScript = reinterpret_cast<const MonoScript*>(&lookup);
    EXPECT_EQ(AnimationBinder::InsertCurveID(lookup, CurveID("Arm", 1, "m_LocalPosition", someScript)), 3);
    // Four identities are already in, so bone i must get index 4 + i.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(lookup.Insert(CurveID("Bone" + std::to_string(i), 4, "m_LocalScale", nullptr)), 4 + i);
    // The 3004 identities exceed half of 4096. At 8192 buckets half is 4096, so a single doubling
    // is enough.
    EXPECT_GE(lookup.BucketCount(), 8192u) << "grown at half full";
    // Every seventh bone is looked up again, to show that growth moves entries between buckets
    // without changing their indices.
    for (int i = 0; i < 3000; i += 7)
        ASSERT_EQ(lookup.Find(CurveID("Bone" + std::to_string(i), 4, "m_LocalScale", nullptr)), 4 + i);
    EXPECT_EQ(lookup.Find(CurveID("Arm", 4, "m_LocalRotation", nullptr)), 1);
    EXPECT_EQ(lookup.Find(CurveID("Nobody", 4, "m_LocalRotation", nullptr)), -1);
}

TEST(LegacyCurveBinder, MaterialAttributesGiveSlotKindAndComponent)
{
    Velto::GameObject& go = CreateGameObject("Body", "Transform", "MeshRenderer", nullptr);
    Object* renderer = go.FindComponentDerivedFrom(kClassRenderer);
    ASSERT_NE(renderer, nullptr);
    struct Case
    {
        const char* attribute;
        bool binds;
        uint32_t kind;
        uint32_t component;
        uintptr_t slot;
        const char* property;
    };
    // A leading "[n]." picks the material slot, and without one the slot is 0. Scale and offset
    // share one vector, with scale in components 0 and 1 and offset in 2 and 3, so "offset.y"
    // gives 3. Color letters and axis letters number the same components: ".z" gives 2, as ".b"
    // would.
    const Case cases[] = {
        {"[2]._Color.a", true, kLegacyBindMaterialVectorComponent, 3, 2, "_Color"},
        {"_MainTex.offset.y", true, kLegacyBindMaterialScaleOffsetComponent, 3, 0, "_MainTex"},
        {"_MainTex.offset.x", true, kLegacyBindMaterialScaleOffsetComponent, 2, 0, "_MainTex"},
        {"_MainTex.scale.x", true, kLegacyBindMaterialScaleOffsetComponent, 0, 0, "_MainTex"},
        {"_MainTex.scale.y", true, kLegacyBindMaterialScaleOffsetComponent, 1, 0, "_MainTex"},
        {"_Glossiness", true, kLegacyBindMaterialFloat, 0, 0, "_Glossiness"},
        {"[1]._Glossiness", true, kLegacyBindMaterialFloat, 0, 1, "_Glossiness"},
        {"_Color.r", true, kLegacyBindMaterialVectorComponent, 0, 0, "_Color"},
        {"_Color.g", true, kLegacyBindMaterialVectorComponent, 1, 0, "_Color"},
        {"_Tint.z", true, kLegacyBindMaterialVectorComponent, 2, 0, "_Tint"},
        {"_Color.rg", false, 0, 0, 0, nullptr},
        {"_Color.q", false, 0, 0, 0, nullptr},
        {"[1_Color", false, 0, 0, 0, nullptr},
        // A negative slot would pass every "below the count" test.
        {"[-1]._Color.r", false, 0, 0, 0, nullptr},
        {"[-2147483648]._Glossiness", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        // The outputs start with values that no case expects, so a refused attribute passes only
        // if the binder clears them itself.
        void* address = reinterpret_cast<void*>(1);
        uint32_t word = 99;
        int32_t property = 0;
        EXPECT_EQ(AnimationBinder::CalculateTargetPtr(kClassMaterial, renderer, c.attribute, address, word, property),
                  c.binds);
        if (!c.binds)
        {
            EXPECT_EQ(word, 0u);
            EXPECT_EQ(address, nullptr);
            continue;
        }
        // The word packs three parts: the kind in the lowest 4 bits, the property index in the
        // next 24 and the component in the top 4.
        EXPECT_EQ(word & 0xF, c.kind);
        EXPECT_EQ(word >> 28, c.component);
        // For materials the address holds the slot number itself, so it must not be followed as a
        // pointer.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(address), c.slot);
        EXPECT_EQ(property, FastPropertyName::IndexForName(c.property));
        EXPECT_EQ((word >> 4) & 0xFFFFFF, uint32_t(property) & 0xFFFFFF);
    }
    objects_test::DestroyNow(&go);
}

TEST(LegacyCurveBinder, ClassesAndAttributesThatDoNotMatchStayUnbound)
{
    Velto::GameObject& go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
    Object* sprite = go.FindComponentDerivedFrom(kClassSpriteRenderer);
    struct Case
    {
        int32_t classID;
        Object* target;
        const char* attribute;
        uint32_t kind;
    };
    // The refused cases cover an unknown color letter, a field of another class, a target that is
    // not of the named class and a null target.
    const Case cases[] = {
        {kClassGameObject, &go, "m_IsActive", kLegacyBindActive},
        {kClassTransform, &go.GetTransform(), "m_LocalScale", kLegacyBindScale},
        {kClassSpriteRenderer, sprite, "m_Color.g", kLegacyBindFloat},
        {kClassSpriteRenderer, sprite, "m_Enabled", kLegacyBindFloatToBool},
        {kClassSpriteRenderer, sprite, "m_Color.q", kLegacyBindNone},
        {kClassSpriteRenderer, sprite, "m_IsActive", kLegacyBindNone},
        {kClassTransform, &go.GetTransform(), "m_IsActive", kLegacyBindNone},
        {kClassSkinnedMeshRenderer, sprite, "blendShape.smile", kLegacyBindNone},
        {kClassSpriteRenderer, nullptr, "m_Color.g", kLegacyBindNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        void* address = nullptr;
        uint32_t word = 0;
        int32_t property = 0;
        // The return value and the kind have to agree: a refused binding leaves kLegacyBindNone in
        // the word.
        EXPECT_EQ(AnimationBinder::CalculateTargetPtr(c.classID, c.target, c.attribute, address, word, property),
                  c.kind != kLegacyBindNone);
        EXPECT_EQ(word & 0xF, c.kind);
    }
    objects_test::DestroyNow(&go);
}

TEST(LegacyCurveBinder, MaterialWritesOutsideTheRenderersSlotsDoNothing)
{
    Velto::GameObject& go = CreateGameObject("Body", "Transform", "MeshRenderer", nullptr);
    Renderer* renderer = static_cast<Renderer*>(go.FindComponentDerivedFrom(kClassRenderer));
    // With one slot the only valid index is 0, so slot 1 lies just past the end and slot 7 well
    // beyond it.
    renderer->SetMaterialCount(1);
    for (const char* attribute : {"[1]._Glossiness", "[7]._Color.a"})
    {
        SCOPED_TRACE(attribute);
        LegacyBoundCurve bound;
        // Binding succeeds although the slot does not exist. The slot count is checked when the
        // value is written, not here.
        ASSERT_TRUE(AnimationBinder::CalculateTargetPtr(kClassMaterial, renderer, attribute, bound.targetAddress,
                                                        bound.kindWord, bound.propertyID));
        // The binder call fills the address, word and property only, so the kind and the target
        // are set by hand before the write.
        bound.kind = bound.kindWord & 0xF;
        bound.target = renderer;
        EXPECT_FALSE(AnimationBinder::SetFloatValue(bound, 0.5f));
        EXPECT_EQ(renderer->GetMaterialCount(), 1) << "the list does not grow";
    }
    objects_test::DestroyNow(&go);
}

TEST(LegacyCurveBinder, BlendShapeCurvesBindTheNamedChannelOfTheRenderersMesh)
{
    Velto::GameObject& go = CreateGameObject("Face", "Transform", "SkinnedMeshRenderer", nullptr);
    auto* renderer = static_cast<SkinnedMeshRenderer*>(go.FindComponentDerivedFrom(kClassSkinnedMeshRenderer));
    ASSERT_NE(renderer, nullptr);
    Mesh* mesh = NewObject<Mesh>();
    // The order of the names decides the channel numbers: frown is 0 and smile is 1. The tests
    // below ask for smile first, so always answering 0 would fail.
    for (const char* name : {"frown", "smile"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        mesh->GetBlendShapeData().channels.push_back(channel);
    }
    // The mesh must be set before binding, because channel names are looked up in the renderer's
    // mesh.
    renderer->SetMesh(mesh);
    const struct
    {
        const char* attribute;
        bool binds;
        uint32_t channel;
    } cases[] = {{"blendShape.smile", true, 1}, {"blendShape.frown", true, 0}, {"blendShape.wink", false, 0},
                 {"blendShape.", false, 0}, {"smile", false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        LegacyBoundCurve bound;
        ASSERT_EQ(AnimationBinder::CalculateTargetPtr(kClassSkinnedMeshRenderer, renderer, c.attribute,
                                                      bound.targetAddress, bound.kindWord, bound.propertyID),
                  c.binds);
        if (!c.binds)
            continue;
        // The shift binds tighter than the or, so smile gives the kind with 1 in the bits just
        // above it.
        EXPECT_EQ(bound.kindWord, kLegacyBindBlendShape | c.channel << 4);
        bound.kind = bound.kindWord & 0xF;
        bound.target = renderer;
        // The weight depends on the channel, 41 for smile and 40 for frown, so a write to the
        // wrong channel is noticed.
        EXPECT_TRUE(AnimationBinder::SetFloatValue(bound, 40.0f + float(c.channel)));
        EXPECT_EQ(renderer->GetBlendShapeWeight(c.channel), 40.0f + float(c.channel));
    }
    objects_test::DestroyNow(&go);
    // The renderer's object does not take the mesh with it, so the mesh is destroyed separately
    // and last.
    DestroySingleObject(mesh);
}

// The unnamed namespace makes this clock private to the file, apart from the one of the same name
// in the component tests.
GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

// A playing component writes float and bool fields, leaves unbound curves
// alone, and thresholds booleans at 0.001.
TEST(LegacyCurveBinder, APlayingClipWritesFieldsAndFlagsThroughTheirBindings)
{
    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
    player.Override().getGameClock = &TestClock;
    gClock = GameClock();
    Velto::GameObject& root = CreateGameObject("Figure", "Transform", "Animation", nullptr);
    Velto::GameObject& sprite = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
    sprite.GetTransform().SetParent(&root.GetTransform(), 0);
    auto* spriteRenderer = static_cast<SpriteRenderer*>(sprite.FindComponentDerivedFrom(kClassSpriteRenderer));
    Animation* animation = root.QueryComponent<Animation>();

    struct Case
    {
        float value;
        bool enabled;
    };
    // The magnitude of the value counts, not its sign, and the limit itself is still false: 0.001
    // and -0.001 disable the renderer while 0.0011 and -0.0011 enable it.
    const Case cases[] = {{0.001f, false}, {0.0011f, true}, {-0.0011f, true}, {-0.001f, false}, {0.0f, false}};
    std::vector<AnimationClip*> clips;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        AnimationClip* clip = NewObject<AnimationClip>();
        clip->SetName(("c" + std::to_string(i)).c_str());
        clip->SetLegacy(true);
        auto add = [&](const char* path, ClassID classID, const char* attribute, float value) {
            FloatCurve c;
            // Two equal keys hold the value for the whole second, so the sampled result does not
            // depend on the exact time.
            const Keyframe keys[] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
            c.curve.Assign(keys, keys + 2);
            c.path = path;
            c.classID = classID;
            c.attribute = attribute;
            clip->GetFloatCurves().push_back(c);
        };
        // The green value differs from clip to clip, 0.25 for the first and 1.25 for the second,
        // so a write left over from the previous clip cannot pass.
        add("Sprite", kClassSpriteRenderer, "m_Color.g", 0.25f + float(i));
        add("Sprite", kClassSpriteRenderer, "m_Enabled", cases[i].value);
        // No child is called "Missing", so this curve has no target. The 9 it carries would be
        // easy to recognize if it were written anywhere.
        add("Missing", kClassSpriteRenderer, "m_Color.b", 9.0f);
        add("Sprite", kClassSpriteRenderer, "m_NoSuchField", 9.0f);
        clip->ClearRange();
        clips.push_back(clip);
    }
    animation->SetClips(clips);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].value);
        // Stopping all other states leaves one clip in charge, so no blending changes the values.
        animation->Play("c" + std::to_string(i), kPlayStopAll);
        gClock.curTime += 0.1;
        // The update is called on the component directly with the new time, without going through
        // the player loop.
        animation->UpdateAnimation(gClock.curTime);
        EXPECT_FLOAT_EQ(spriteRenderer->GetColor().g, 0.25f + float(i));
        EXPECT_EQ(spriteRenderer->GetEnabled(), cases[i].enabled);
        EXPECT_NE(spriteRenderer->GetColor().b, 9.0f);
    }
    const std::vector<LegacyBoundCurve>& bound = animation->GetBoundCurves();
    // The five clips have 20 curves between them but the same four identities, so they share four
    // entries in the order the curves were added. Entries 2 and 3 are the missing child and the
    // unknown field; they stay in the list as unbound.
    ASSERT_EQ(bound.size(), 4u);
    EXPECT_EQ(bound[2].kind, kLegacyBindNone);
    EXPECT_EQ(bound[3].kind, kLegacyBindNone);

    // The root takes the sprite and the component with it. The clips were made separately and are
    // destroyed after their user is gone.
    objects_test::DestroyNow(&root);
    for (AnimationClip* c : clips)
        DestroySingleObject(c);
    player.Restore();
}
} // namespace
