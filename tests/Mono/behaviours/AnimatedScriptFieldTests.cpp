// Script components' serialized fields driven by animation curves through
// the generic bindings: floats, booleans and vector components by their
// dotted paths, and references to engine objects of the field's own type.
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/legacy/AnimationBinder.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoManager.h"
#include "core/utility/CRC32.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Materials.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"

#include <cstring>
#include <map>

namespace animtest
{
// The fields cover the kinds of binding the tests ask for: a float, a bool, a vector reached one
// component at a time, a reference to an engine class and a reference to another script. Curves
// write them through the bindings, and Fields() reads them back natively.
struct Animated : VeltoEngine::MonoBehaviour
{
    float speed;
    bool lit;
    VeltoEngine::Vector3 offset;
    VeltoEngine::Material* skin;
    VeltoEngine::MonoBehaviour* buddy;
};
// Has a field named "speed" just as Animated does, though neither class derives from the other. A
// binding's attribute hash is then equal for both, and the script it names has to tell them apart.
struct AnimatedTwin : VeltoEngine::MonoBehaviour
{
    float speed;
};
} // namespace animtest

AMBREL_MANAGED_NAME(animtest::Animated, "Tests", "Animated")
AMBREL_MANAGED_NAME(animtest::AnimatedTwin, "Tests", "AnimatedTwin")

AMBREL_REGISTER(AnimatedScriptFieldClasses)
{
    using namespace ambrel;
    // The names given here are the paths the tests bind with. The vector has one entry, "offset",
    // yet "offset.y" binds, so the component part of a path is worked out from the field's type
    // and needs no entry of its own.
    ambrel::DefineClass<animtest::Animated>("Assembly - Tests.dll", "Tests", "Animated")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("speed", &animtest::Animated::speed)
        .Field("lit", &animtest::Animated::lit)
        .Field("offset", &animtest::Animated::offset)
        .Field("skin", &animtest::Animated::skin)
        .Field("buddy", &animtest::Animated::buddy);
    ambrel::DefineClass<animtest::AnimatedTwin>("Assembly - Tests.dll", "Tests", "AnimatedTwin")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("speed", &animtest::AnimatedTwin::speed);
}

namespace
{
using namespace scripttest;

// CRC-32 of the text without its terminating zero, the form in which a binding carries its
// attribute. The dot of "offset.y" is hashed like any other character.
uint32_t Hash(const char* text)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

// The script asset of a behaviour's class, as a clip's binding names it.
InstanceID ScriptOf(MonoBehaviour& behaviour)
{
    // Each call makes another MonoScript with an ID of its own, even for the same class. That is
    // why ScriptBinding below keeps the first ID it got.
    MonoScript* script = NewObject<MonoScript>();
    script->SetClass(behaviour.GetScriptClass());
    return script->GetInstanceID();
}

// Describes a curve on a script field. The attribute is passed as a hash, the class is
// MonoBehaviour for any script, and the script ID names the actual class. With pptr set the curve
// carries object references instead of numbers.
GenericBinding ScriptBinding(MonoBehaviour& behaviour, const char* attribute, bool pptr = false)
{
    // One script ID per class for the whole run, so two behaviours of one class give equal
    // bindings. operator[] adds a zero for a class not seen before, and zero is what the test
    // below takes as "not made yet".
    static std::map<ScriptingClassPtr, InstanceID> scripts;
    InstanceID& script = scripts[behaviour.GetScriptClass()];
    if (script == 0)
        script = ScriptOf(behaviour);
    GenericBinding b;
    b.attribute = Hash(attribute);
    b.classID = kClassMonoBehaviour;
    b.script = script;
    b.isPPtrCurve = pptr;
    return b;
}

// The managed object seen as its native struct. The cast goes through void* and checks nothing, so
// the behaviour must be of class Animated; the twin is read with its own cast in the test.
animtest::Animated& Fields(MonoBehaviour& behaviour)
{
    return *static_cast<animtest::Animated*>(static_cast<void*>(behaviour.GetInstance()));
}

TEST(AnimatedScriptFields, FloatsBooleansAndVectorComponentsBindByPath)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Dial");
    MonoBehaviour* script = world.AddScript(go, "Animated");
    ASSERT_NE(script, nullptr);
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    // The cache is shared by the program, so tables left by earlier tests have to go before the
    // counts below mean anything.
    cache.ClearScriptTables();

    GenericBoundCurve speed, lit, y, missing, buddy;
    ASSERT_EQ(cache.BindCurve(ScriptBinding(*script, "speed"), go.GetTransform(), speed), kBoundValueFloat);
    ASSERT_EQ(cache.BindCurve(ScriptBinding(*script, "lit"), go.GetTransform(), lit), kBoundValueBool);
    ASSERT_EQ(cache.BindCurve(ScriptBinding(*script, "offset.y"), go.GetTransform(), y), kBoundValueFloat);
    EXPECT_EQ(cache.BindCurve(ScriptBinding(*script, "offset"), go.GetTransform(), missing), -1);
    EXPECT_EQ(cache.BindPPtrCurve(ScriptBinding(*script, "buddy", true), go.GetTransform(), buddy), -1)
        << "references to scripts are not animated";
    // Five binds, three that succeeded and two that were refused, have used one class and so one
    // table.
    EXPECT_EQ(cache.GetScriptTableCount(), 1u);

    EXPECT_TRUE(SetBoundCurveFloatValue(speed, 4.5f));
    // A bool curve takes a float. 0.5 is stored as true and reads back as 1.0 below, so the number
    // that was written is not kept.
    EXPECT_TRUE(SetBoundCurveFloatValue(lit, 0.5f));
    SetBoundCurveFloatValue(y, -2.0f);
    EXPECT_EQ(Fields(*script).speed, 4.5f);
    EXPECT_TRUE(Fields(*script).lit);
    EXPECT_EQ(Fields(*script).offset.y, -2.0f);
    // Writing "offset.y" must leave its neighbour alone; a wrong component offset would show up
    // here.
    EXPECT_EQ(Fields(*script).offset.x, 0.0f);
    EXPECT_EQ(GetBoundCurveFloatValue(lit), 1.0f);

    // A second object of the class shares the table; another class gets its
    // own, and a cleared cache builds them again.
    Velto::GameObject& other = world.NewGameObject("Other");
    // Both scripts sit on one game object and both have a "speed", so the binding has to pick the
    // component by its script.
    MonoBehaviour* second = world.AddScript(other, "Animated");
    MonoBehaviour* twin = world.AddScript(other, "AnimatedTwin");
    GenericBoundCurve secondSpeed, twinSpeed;
    ASSERT_EQ(cache.BindCurve(ScriptBinding(*second, "speed"), other.GetTransform(), secondSpeed), kBoundValueFloat);
    EXPECT_EQ(cache.GetScriptTableCount(), 1u);
    ASSERT_EQ(cache.BindCurve(ScriptBinding(*twin, "speed"), other.GetTransform(), twinSpeed), kBoundValueFloat);
    EXPECT_EQ(cache.GetScriptTableCount(), 2u);
    SetBoundCurveFloatValue(twinSpeed, 7.0f);
    EXPECT_EQ(static_cast<animtest::AnimatedTwin*>(static_cast<void*>(twin->GetInstance()))->speed, 7.0f);
    EXPECT_EQ(Fields(*second).speed, 0.0f) << "the twin's curve reached only the twin";
    cache.ClearScriptTables();
    EXPECT_EQ(cache.GetScriptTableCount(), 0u);
    // Binding again after the clear rebuilds the table of this one class, hence a count of 1 and
    // not the 2 from before.
    ASSERT_EQ(cache.BindCurve(ScriptBinding(*script, "speed"), go.GetTransform(), speed), kBoundValueFloat);
    EXPECT_EQ(cache.GetScriptTableCount(), 1u);
}

// The engine's managed classes by class ID, for the wrappers of engine
// objects, while a test needs them.
struct ScopedMonoManager
{
    ScopedMonoManager()
    {
        // With a manager already in place nothing is made, and the member stays null so that the
        // destructor leaves the other one alone.
        if (GetMonoManagerPtr() != nullptr)
            return;
        manager = NewObject<MonoManager>();
        // The assembly names have to be set before PostLoad, which does the loading.
        manager->GetAssemblyNames() = {"VeltoEngine.dll"};
        manager->PostLoad(kPostLoadFromFile);
        SetManagerSlot(kMonoManagerSlot, manager);
    }
    ~ScopedMonoManager()
    {
        if (manager == nullptr)
            return;
        // The slot is emptied first, so that nobody can fetch the manager while it is being
        // destroyed.
        SetManagerSlot(kMonoManagerSlot, nullptr);
        DestroySingleObject(manager);
    }
    MonoManager* manager = nullptr;
};

TEST(AnimatedScriptFields, AReferenceFieldTakesOnlyObjectsOfItsType)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Skinned");
    MonoBehaviour* script = world.AddScript(go, "Animated");
    ASSERT_NE(script, nullptr);
    // Declared after the world, so it is destroyed before the world is.
    ScopedMonoManager wrappers;
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    GenericBoundCurve skin;
    // For a reference the bind returns the class ID of the objects the field takes, where a number
    // curve returns a value kind.
    ASSERT_EQ(cache.BindPPtrCurve(ScriptBinding(*script, "skin", true), go.GetTransform(), skin), kClassMaterial);
    GenericBoundCurve asFloat;
    EXPECT_EQ(cache.BindCurve(ScriptBinding(*script, "skin"), go.GetTransform(), asFloat), -1)
        << "a reference is no float";

    Material* material = NewObject<Material>();
    // The setter returns whether the field changed: true for null to material here, false when the
    // same ID is written again below.
    EXPECT_TRUE(SetBoundCurveIntValue(skin, material->GetInstanceID()));
    EXPECT_EQ(GetBoundCurveIntValue(skin), material->GetInstanceID());
    EXPECT_FALSE(SetBoundCurveIntValue(skin, material->GetInstanceID())) << "the same object is no change";
    // An object of another type (as a damaged clip's mapping may name) is
    // not put where a material is expected.
    EXPECT_TRUE(SetBoundCurveIntValue(skin, go.GetInstanceID()));
    // The write of the game object's ID returned true because the field went from the material to
    // null. It reads back as 0, and writing 0 once more is no change.
    EXPECT_EQ(Fields(*script).skin, nullptr);
    EXPECT_EQ(GetBoundCurveIntValue(skin), 0);
    EXPECT_FALSE(SetBoundCurveIntValue(skin, 0));
    DestroySingleObject(material);
}
// The legacy binder reaches script fields by their text path through the
// layout of the script the curve names (its class or a derived one).
TEST(AnimatedScriptFields, LegacyCurvesBindScriptFieldsOfTheirOwnScriptOnly)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Dial");
    MonoBehaviour* script = world.AddScript(go, "Animated");
    ASSERT_NE(script, nullptr);
    MonoScript* animated = dynamic_instanceid_cast<MonoScript>(Object::IDToPointer(ScriptOf(*script)));
    MonoScript* twin = NewObject<MonoScript>();
    // The class is looked up by name, as no AnimatedTwin component exists on this object. The
    // curve naming this script therefore has nothing to bind to.
    twin->SetClass(ScriptClass("AnimatedTwin"));

    CurveIDLookup lookup;
    // The order matters: the kinds expected below are matched to these by index. Three entries
    // share path, class and attribute and differ in the script alone, and the lookup must still
    // keep them apart to give six bound curves.
    const CurveID ids[] = {CurveID("", kClassMonoBehaviour, "speed", animated),
                           CurveID("", kClassMonoBehaviour, "lit", animated),
                           CurveID("", kClassMonoBehaviour, "offset.y", animated),
                           CurveID("", kClassMonoBehaviour, "offset", animated),
                           CurveID("", kClassMonoBehaviour, "speed", twin),
                           CurveID("", kClassMonoBehaviour, "speed", nullptr)};
    for (const CurveID& id : ids)
        AnimationBinder::InsertCurveID(lookup, id);
    std::vector<LegacyBoundCurve> bound;
    std::vector<Transform*> transforms;
    // Starts at a value the bind must overwrite, so the 0 checked below is known to come from
    // BindCurves.
    int32_t channels = -1;
    AnimationBinder::BindCurves(lookup, go.GetTransform(), bound, transforms, channels);
    ASSERT_EQ(bound.size(), 6u);
    // The last three are unbound for different reasons: a whole vector is no number, the twin's
    // script is not on the object, and a curve without a script names no layout.
    const uint32_t kinds[] = {kLegacyBindFloat, kLegacyBindFloatToBool, kLegacyBindFloat,
                              kLegacyBindNone,  kLegacyBindNone,        kLegacyBindNone};
    for (size_t i = 0; i < bound.size(); ++i)
        EXPECT_EQ(bound[i].kind, kinds[i]) << ids[i].attribute << " " << i;
    EXPECT_TRUE(transforms.empty());
    EXPECT_EQ(channels, 0);

    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound[0], 4.5f));
    // The legacy threshold lies at 0.001 and is exclusive: 0.0011 turns the bool on, and 0.001
    // itself, written further down, turns it off.
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound[1], 0.0011f));
    EXPECT_TRUE(AnimationBinder::SetFloatValue(bound[2], -2.0f));
    // A curve that bound to nothing can still be set; it writes nothing and returns false.
    EXPECT_FALSE(AnimationBinder::SetFloatValue(bound[3], 1.0f));
    EXPECT_EQ(Fields(*script).speed, 4.5f);
    EXPECT_TRUE(Fields(*script).lit);
    EXPECT_EQ(Fields(*script).offset.y, -2.0f);
    AnimationBinder::SetFloatValue(bound[1], 0.001f);
    EXPECT_FALSE(Fields(*script).lit);
    DestroySingleObject(twin);
}
} // namespace
