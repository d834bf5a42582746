// The scene singleton base and the small generic helpers: an instance found
// or made on demand and none after it was destroyed, typed property
// accessors by name, and enum-flag arithmetic.
#include "managed/game/common/SceneSingleton.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <gtest/gtest.h>

namespace singletontest
{
// Passes itself to the base as the type argument, so the static instance and quit flag belong to
// Keeper alone.
struct Keeper : Game::SceneSingleton<Keeper>
{
    int32_t value;
};

// A plain object with one float property.
struct Holder : ambrel::Object
{
    float m_Value;
    float get_value() { return m_Value; }
    void set_value(float v) { m_Value = v; }
    // Has no matching get_writeOnly, so making a getter for this name must fail.
    void set_writeOnly(float v) { m_Value = -v; }
};

// The two delegate types are empty in C++; what sets them apart is the Invoke signature registered
// for each below.
struct FloatSetter : ambrel::Delegate
{
};
struct FloatGetter : ambrel::Delegate
{
};

// The bit 4 is left out, so all flags together make 11 and not 15. A helper that filled every bit
// up to the highest would be noticed.
enum class Flags : int32_t
{
    None = 0,
    A = 1,
    B = 2,
    C = 8,
};
} // namespace singletontest

AMBREL_MANAGED_NAME(singletontest::Keeper, "GameTests", "Keeper")
AMBREL_MANAGED_NAME(singletontest::Holder, "GameTests", "Holder")
AMBREL_MANAGED_NAME(singletontest::FloatSetter, "GameTests", "FloatSetter")
AMBREL_MANAGED_NAME(singletontest::FloatGetter, "GameTests", "FloatGetter")

template <> struct Game::EnumValues<singletontest::Flags>
{
    // EnumFlags::IncludeAll gets the flags from this list, so a flag added to the enum has to be
    // added here too.
    static constexpr singletontest::Flags values[] = {singletontest::Flags::None, singletontest::Flags::A,
                                                      singletontest::Flags::B, singletontest::Flags::C};
};

AMBREL_REGISTER(SingletonTestClasses)
{
    using namespace ambrel;
    using namespace singletontest;
    // The registered namespace and name also become the name of the object that get_Instance
    // makes, "GameTests.Keeper".
    DefineClass<Keeper>(gametest::kTestAssembly, "GameTests", "Keeper")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("value", &Keeper::value);
    // The accessor helpers find a property by its method names: "value" is reached through
    // get_value and set_value, which therefore have to be registered under these names.
    DefineClass<Holder>(gametest::kTestAssembly, "GameTests", "Holder")
        .Field("m_Value", &Holder::m_Value, kFieldPrivate)
        .Method<&Holder::get_value>("get_value")
        .Method<&Holder::set_value>("set_value")
        .Method<&Holder::set_writeOnly>("set_writeOnly");
    // Invoke takes a float and returns nothing, the shape of set_value; the getter type below
    // takes nothing and returns a float.
    DefineClass<FloatSetter>(gametest::kTestAssembly, "GameTests", "FloatSetter")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRefOf<float>()}, &InvokeDelegateInvoker,
                   kMethodPublic | kMethodVirtual);
    DefineClass<FloatGetter>(gametest::kTestAssembly, "GameTests", "FloatGetter")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<float>(), {}, &InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);
}

namespace
{
using namespace gametest;
using namespace singletontest;
using Game::EnumFlags;
using Singleton = Game::SceneSingleton<Keeper>;

class SceneSingletonTest : public ::testing::Test
{
protected:
    // The singleton's state is static and lasts between tests. One test also calls this in its
    // middle to start over.
    void SetUp() override
    {
        Singleton::instance = nullptr;
        Singleton::applicationIsQuitting = false;
    }
    void TearDown() override
    {
        // False for null as well as for a destroyed instance, so the game object is only asked of
        // a live one. The statics are reset afterwards, because destroying the keeper itself makes
        // the singleton refuse new instances.
        if (VE::EngineObject::op_Implicit(Singleton::instance))
            DestroyNow(Singleton::instance->get_gameObject());
        Singleton::instance = nullptr;
        Singleton::applicationIsQuitting = false;
    }
    static int32_t KeepersInScene()
    {
        return int32_t(VE::EngineObject::FindObjectsOfType(VE::TypeOf<Keeper>())->length);
    }

    GameWorld world;
};

TEST_F(SceneSingletonTest, InstanceMakesOneNamedAfterTheTypeWhenTheSceneHasNone)
{
    // Asked before get_Instance, which would make the missing keeper.
    EXPECT_TRUE(Singleton::get_IsMissing());
    Keeper* made = Keeper::get_Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Text(made->get_gameObject()->get_name()), "GameTests.Keeper");
    EXPECT_EQ(Keeper::get_Instance(), made);
    // The second get_Instance returned the first keeper and made no other.
    EXPECT_EQ(KeepersInScene(), 1);
    EXPECT_TRUE(Singleton::get_HasInstance());
}

TEST_F(SceneSingletonTest, InstanceFindsTheOneInTheScene)
{
    Keeper* placed = world.AddScript<Keeper>("Placed");
    EXPECT_EQ(Keeper::get_Instance(), placed);
    EXPECT_EQ(KeepersInScene(), 1);
}

TEST_F(SceneSingletonTest, NothingIsMadeOnceTheInstanceWasDestroyedOrTheApplicationQuits)
{
    Keeper* made = Keeper::get_Instance();
    DestroyNow(made->get_gameObject());
    EXPECT_EQ(Keeper::get_Instance(), nullptr);
    EXPECT_TRUE(Singleton::get_IsMissing());
    // Not even when a later scene holds one.
    world.AddScript<Keeper>("InALaterScene");
    EXPECT_EQ(Keeper::get_Instance(), nullptr);
    // The one keeper counted is the one just added to the scene; get_Instance neither returned it
    // nor made another.
    EXPECT_EQ(KeepersInScene(), 1);

    // Clears the statics by hand. The keeper of the later scene is still there, so the next
    // get_Instance has a live instance to call OnApplicationQuit on.
    SetUp();
    Keeper::get_Instance()->OnApplicationQuit();
    // Null although that keeper still lives: quitting alone is enough to withhold it.
    EXPECT_EQ(Keeper::get_Instance(), nullptr);
}

TEST_F(SceneSingletonTest, AccessorDelegatesReachThePropertyByName)
{
    auto* holder = VE::New<Holder>();
    FloatSetter* set = Game::CreateSetterDelegate<FloatSetter>(holder, Str("value"));
    FloatGetter* get = Game::CreateGetterDelegate<FloatGetter>(holder, Str("value"));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(get, nullptr);
    float v = 4.5f;
    // Arguments are passed as an array of pointers to the values, here one pointer to the float.
    void* args[] = {&v};
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(set, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(holder->m_Value, 4.5f);
    // The result comes back as a boxed float, so it is unboxed before the comparison.
    ambrel::Object* got = ambrel::InvokeDelegate(get, nullptr, &exception);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*static_cast<float*>(ambrel::Unbox(got)), 4.5f);

    // Made after the two successful lookups, so it records only what the failing ones log.
    LogRecorder log;
    EXPECT_EQ(Game::CreateGetterDelegate<FloatGetter>(holder, Str("writeOnly")), nullptr);
    EXPECT_EQ(Game::CreateSetterDelegate<FloatSetter>(holder, Str("missing")), nullptr);
    EXPECT_TRUE(log.Contains(std::string(Game::kPropertyNotFoundText) + "writeOnly"));
    EXPECT_TRUE(log.Contains(std::string(Game::kPropertyNotFoundText) + "missing"));
}

TEST(EnumFlagsTest, SetIncludeAndIncludeAll)
{
    EXPECT_EQ(EnumFlags::Set(Flags::A, Flags::B, true), Flags(3));
    // 3 without bit 1 leaves 2, which is B.
    EXPECT_EQ(EnumFlags::Set(Flags(3), Flags::A, false), Flags::B);
    EXPECT_EQ(EnumFlags::Set(Flags::B, Flags::A, false), Flags::B) << "clearing an absent flag changes nothing";
    // Including a flag twice keeps 8; plain addition would give 16.
    EXPECT_EQ(EnumFlags::Include(Flags::C, Flags::C), Flags::C);
    // Starting from 0, the listed values 1, 2 and 8 combine to 11.
    EXPECT_EQ(EnumFlags::IncludeAll(Flags::None), Flags(11));
    // 16 isn't a listed flag but stays set: 16 and 11 share no bit and give 27.
    EXPECT_EQ(EnumFlags::IncludeAll(Flags(16)), Flags(27));
}
} // namespace
