// Binding hashed curve descriptions to values below a transform: native
// fields through the class tables, game-object activity, custom bindings,
// and the cases that must stay unbound.
#include "Runtime/animation/GenericAnimationBinding.h"
#include "core/utility/CRC32.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// The class macro, the registrar and the bindings that name the dial share this id, so a lookup by
// class reaches the same type that was registered.
constexpr ClassID kClassAnimatedDial = 311;

// A component with one animatable float and one that animation must leave.
class AnimatedDial : public Velto::Component
{
    VELTO_OBJECT_CLASS(AnimatedDial, Velto::Component, kClassAnimatedDial, "AnimatedDial", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    AnimatedDial(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    float speed = 0.0f;
    float locked = 0.0f;
    template <class TF> void Transfer(TF& t)
    {
        Super::Transfer(t);
        t.Transfer(speed, "speed");
        // Apart from the field itself, the flag is the one difference from the line above. The
        // "locked" row in the unbindable cases depends on it: with the flag gone, this float would
        // be declared just like speed, which does bind.
        t.Transfer(locked, "locked", 0x800000);
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(AnimatedDial)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(AnimatedDial)
const objects_test::TestClassRegistrar gDial(kClassAnimatedDial, &AnimatedDial::RegisterClass);

// Hashes the characters without the terminating zero. A binding matches only when the name on the
// other side is hashed over the same bytes, so a single wrong letter such as "speeed" gives a
// description that finds no field.
uint32_t Hash(const char* text)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

GenericBinding Binding(const char* path, const char* attribute, ClassID classID, uint8_t customType = 0)
{
    GenericBinding b;
    // An empty path is stored as a literal 0 and does not go through Hash. The tests use it for
    // bindings on the root itself.
    b.path = *path ? Hash(path) : 0;
    b.attribute = Hash(attribute);
    b.classID = classID;
    // With the default of 0 the description goes to native fields or object activity; the custom
    // binding tests pass a nonzero kind.
    b.bindingKind = customType;
    return b;
}

class PropertyBinding : public testing::Test
{
protected:
    Velto::GameObject& Root()
    {
        // The root is made on first use and kept, so children created by separate calls in one
        // test share the same parent.
        if (m_Root == nullptr)
            m_Root = &CreateGameObject("Root", "Transform", nullptr);
        return *m_Root;
    }
    Velto::GameObject& Child(const char* name, const char* component = nullptr)
    {
        // The component names end at the first null. Child("Lamp") passes "Transform", null, null
        // and so gets a transform alone, while Child("Arm", "AnimatedDial") gets both.
        Velto::GameObject& go = CreateGameObject(name, "Transform", component, nullptr);
        // TearDown destroys the root alone, so a child has to hang below it to go away with the
        // test.
        go.GetTransform().SetParent(&Root().GetTransform(), 0);
        return go;
    }
    void TearDown() override
    {
        // A test that calls neither Root nor Child leaves the pointer null, and there is nothing
        // to destroy.
        if (m_Root)
            objects_test::DestroyNow(m_Root);
    }
    // This refers to the shared cache, not to a fresh one per test, so the fixture does not reset
    // what a test leaves in it.
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    Velto::GameObject* m_Root = nullptr;
};

TEST_F(PropertyBinding, ActivityOfAChildFollowsTheCurveButTheRootsNever)
{
    Velto::GameObject& child = Child("Lamp");
    GenericBoundCurve bound;
    // The root is refused although the attribute and class are the same as in the child's binding,
    // which succeeds just below with the same record.
    EXPECT_EQ(cache.BindCurve(Binding("", "m_IsActive", kClassGameObject), Root().GetTransform(), bound), -1);
    EXPECT_EQ(bound.kind, kBoundNone);
    ASSERT_EQ(cache.BindCurve(Binding("Lamp", "m_IsActive", kClassGameObject), child.GetTransform(), bound),
              kBoundValueBool);
    // The values bracket the threshold from both signs: 0.0005 and -0.0009 switch the child off,
    // 0.002 and -0.002 switch it on. What counts is the distance from zero, not the sign.
    const struct
    {
        float value;
        bool active;
    } cases[] = {{0.0f, false}, {0.002f, true}, {0.0005f, false}, {-0.002f, true}, {-0.0009f, false}};
    for (const auto& c : cases)
    {
        SetBoundCurveFloatValue(bound, c.value);
        EXPECT_EQ(child.IsSelfActive(), c.active) << c.value;
        // Reading back gives the state and not the written number: after writing 0.002 the curve
        // reads 1.
        EXPECT_EQ(GetBoundCurveFloatValue(bound), c.active ? 1.0f : 0.0f);
    }
}

TEST_F(PropertyBinding, NativeFieldsBindByTheirDottedPath)
{
    Velto::GameObject& arm = Child("Arm", "AnimatedDial");
    AnimatedDial* dial = static_cast<AnimatedDial*>(arm.FindComponentExact(kClassAnimatedDial));
    GenericBoundCurve speed;
    ASSERT_EQ(cache.BindCurve(Binding("Arm", "speed", kClassAnimatedDial), arm.GetTransform(), speed),
              kBoundValueFloat);
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, 2.5f));
    EXPECT_EQ(dial->speed, 2.5f);
    EXPECT_FALSE(SetBoundCurveFloatValue(speed, 2.5f)) << "the same value is no change";
    // A NaN compares unequal even to itself. The second write below finds a NaN already in the
    // field and must still report a change.
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, std::nanf(""))) << "a NaN always counts as a change";
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, std::nanf("")));

    GenericBoundCurve x;
    ASSERT_EQ(cache.BindCurve(Binding("Arm", "m_LocalPosition.x", kClassTransform), arm.GetTransform(), x),
              kBoundValueFloat);
    SetBoundCurveFloatValue(x, -4.0f);
    EXPECT_EQ(arm.GetTransform().GetLocalPosition().x, -4.0f);

    // A boolean stored as a byte: thresholded, and only a flip is a change.
    Velto::GameObject& switcher = Child("Switch", "TestBehaviour");
    Behaviour* behaviour = static_cast<Behaviour*>(switcher.FindComponentExact(objects_test::kClassTestBehaviour));
    GenericBoundCurve enabled;
    // The binding names the base class Behaviour while the component is a TestBehaviour, so the
    // lookup has to accept a derived component.
    ASSERT_EQ(cache.BindCurve(Binding("Switch", "m_Enabled", kClassBehaviour), switcher.GetTransform(), enabled),
              kBoundValueBool);
    // Starting from the current state keeps the test independent of the default. If it was on, 0
    // is written twice: the first write flips it and the second changes nothing.
    const bool was = behaviour->GetEnabled();
    EXPECT_TRUE(SetBoundCurveFloatValue(enabled, was ? 0.0f : 1.0f));
    EXPECT_NE(behaviour->GetEnabled(), was);
    EXPECT_FALSE(SetBoundCurveFloatValue(enabled, was ? 0.0f : 1.0f));
}

TEST_F(PropertyBinding, UnbindableDescriptionsLeaveTheRecordEmpty)
{
    Velto::GameObject& arm = Child("Arm", "AnimatedDial");
    Velto::GameObject& body = Child("Body", "MeshRenderer");
    const animation_test::AnimationBindingRestore restore(kBindingRendererMaterialProperty);
    std::unique_ptr<IAnimationBinding> property(CreateRendererAnimationBinding(kBindingRendererMaterialProperty));
    // The kind must be registered for the Transform row to mean anything. Otherwise that row would
    // fail like the unregistered kind 23, and not because the binding serves another class.
    RegisterIAnimationBinding(kClassRenderer, kBindingRendererMaterialProperty, property.get());
    // Several rows are one step away from the "speed" binding that works in the native field test:
    // a misspelled attribute, another class, or the object-reference call in place of the float
    // one.
    const struct
    {
        const char* what;
        GenericBinding binding;
        Velto::GameObject* at;
        bool pptr;
    } cases[] = {
        {"a field animation must not write", Binding("Arm", "locked", kClassAnimatedDial), &arm, false},
        {"a field the class does not have", Binding("Arm", "speeed", kClassAnimatedDial), &arm, false},
        {"a class the object has no component of", Binding("Arm", "speed", kClassMeshRenderer), &arm, false},
        {"a custom kind nobody registered", Binding("Body", "material._Color.r", kClassRenderer, 23), &body, false},
        {"a custom kind past every table", Binding("Body", "material._Color.r", kClassRenderer, 200), &body, false},
        {"a custom kind on a class it does not serve",
         Binding("Arm", "material._Color.r", kClassTransform, kBindingRendererMaterialProperty), &arm, false},
        {"an object-reference curve on a native field", Binding("Arm", "speed", kClassAnimatedDial), &arm, true},
        {"a class outside the class table", Binding("Arm", "speed", 2000), &arm, false},
    };
    for (const auto& c : cases)
    {
        GenericBoundCurve bound;
        const int code = c.pptr ? cache.BindPPtrCurve(c.binding, c.at->GetTransform(), bound)
                                : cache.BindCurve(c.binding, c.at->GetTransform(), bound);
        EXPECT_EQ(code, -1) << c.what;
        EXPECT_EQ(bound.kind, kBoundNone) << c.what;
        EXPECT_EQ(bound.target, nullptr) << c.what;
        // Writing through an unbound record does nothing.
        EXPECT_FALSE(SetBoundCurveFloatValue(bound, 1.0f));
    }
    // Controller parameters answer as floats and bind nothing here.
    GenericBoundCurve parameter;
    // The return code and the record differ here: the code says float while the record stays
    // empty. A code other than -1 is therefore no proof that there is something to write to.
    EXPECT_EQ(cache.BindCurve(Binding("", "Speed", kClassAnimator), Root().GetTransform(), parameter),
              kBoundValueFloat);
    EXPECT_EQ(parameter.kind, kBoundNone);
}

// A table made from one derived class must not serve another class that
// shares the base: its offsets would land outside the other object.
TEST_F(PropertyBinding, AFieldOfOneRendererKindDoesNotBindOnAnother)
{
    Velto::GameObject& sprite = Child("Sprite", "SpriteRenderer");
    Velto::GameObject& mesh = Child("Mesh", "MeshRenderer");
    GenericBoundCurve bound;
    // The sprite has to be bound first. Both requests name kClassRenderer and "m_Color.g", so the
    // mesh is asked about a pair that has already succeeded once, and must still be refused.
    ASSERT_EQ(cache.BindCurve(Binding("Sprite", "m_Color.g", kClassRenderer), sprite.GetTransform(), bound),
              kBoundValueFloat);
    SetBoundCurveFloatValue(bound, 0.25f);
    EXPECT_EQ(static_cast<SpriteRenderer*>(sprite.FindComponentExact(kClassSpriteRenderer))->GetColor().g, 0.25f);
    GenericBoundCurve other;
    EXPECT_EQ(cache.BindCurve(Binding("Mesh", "m_Color.g", kClassRenderer), mesh.GetTransform(), other), -1);
    EXPECT_EQ(other.kind, kBoundNone);
}

TEST_F(PropertyBinding, ACustomBindingServesItsClass)
{
    Velto::GameObject& body = Child("Body", "MeshRenderer");
    const animation_test::AnimationBindingRestore restore(kBindingRendererMaterialProperty);
    std::unique_ptr<IAnimationBinding> property(CreateRendererAnimationBinding(kBindingRendererMaterialProperty));
    // The cache gets a plain pointer and the unique_ptr keeps ownership, so the binding object
    // must live until the last use of the bound curve.
    GenericAnimationBindingCache::RegisterAnimationBinding(kClassRenderer, kBindingRendererMaterialProperty,
                                                           property.get());
    GenericBinding b = Binding("Body", "", kClassRenderer, kBindingRendererMaterialProperty);
    // The description goes into GenerateBinding with its path, class and kind set, and is bound
    // only after that call succeeds.
    ASSERT_TRUE(property->GenerateBinding("material._Glow", false, b));
    GenericBoundCurve bound;
    ASSERT_EQ(cache.BindCurve(b, body.GetTransform(), bound), kBoundValueFloat);
    // For a custom binding the record's kind is the custom kind itself, while the returned code
    // still tells the value type.
    EXPECT_EQ(bound.kind, kBindingRendererMaterialProperty);
    // False does not mean that the write failed: the next line reads the 3 back. Callers cannot
    // use this result to detect a lost custom write.
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 3.0f)) << "custom writes report no change";
    EXPECT_EQ(GetBoundCurveFloatValue(bound), 3.0f);
}
} // namespace
