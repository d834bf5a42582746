// Internal calls of MonoBehaviour, Coroutine, SystemInfo, ScriptableObject and
// UnhandledExceptionHandler, reached through the managed classes.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/base/CurrentThread.h"
#include "Runtime/gfx/GfxCaps.h"
#include "managed/engine-api/Behaviours.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace scripttest;

namespace
{
// Calls a static method of an engine class; the exception's message or "".
std::string CallStatic(const char* className, const char* method, ScriptingArguments args, bool* result = nullptr)
{
    ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", className);
    // The method is looked up by name and argument count, so args must hold exactly the parameters
    // of the wanted overload; a property getter takes an empty list.
    ScriptingInvocation invocation(FindScriptingMethod(klass, method, args.count));
    EXPECT_NE(invocation.method, nullptr) << className << "." << method;
    invocation.arguments = args;
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    const bool value = invocation.InvokeBool(&exception);
    // The result is stored even when the call threw, so a caller has to check the returned message
    // before it relies on the bool.
    if (result)
        *result = value;
    if (exception == nullptr)
        return "";
    return ambrel::StringToUTF8(reinterpret_cast<ambrel::Exception*>(exception)->message);
}

// Wraps one integer as a complete argument list; its count of one makes CallStatic pick the
// one-parameter method.
ScriptingArguments Int(int32_t v)
{
    ScriptingArguments a;
    a.AddInt(v);
    return a;
}
} // namespace

TEST(ScriptBindings, SupportsRenderTextureFormatChecksTheFormatAndTheSwitch)
{
    ScriptWorld world;
    // A copy, not a reference: GetGfxCaps hands out the shared record that the lines below write
    // into, and later tests would see those writes if it were not put back.
    const GfxCaps savedRecord = GetGfxCaps();
    GetGfxCaps().hasRenderTextures = true; // as a device with render textures publishes it
    GetGfxCaps().supportsRenderTextureFormat[0] = true;
    const char* invalid = "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";
    // The accepted formats run from 0 to 21, so -1 and 22 are the nearest values outside on either
    // side.
    EXPECT_EQ(CallStatic("SystemInfo", "SupportsRenderTextureFormat", Int(-1)), invalid);
    EXPECT_EQ(CallStatic("SystemInfo", "SupportsRenderTextureFormat", Int(22)), invalid);
    bool supported = false;
    // Format 21 only has to pass the range check; whether it is supported is left open, so no
    // result is requested.
    EXPECT_EQ(CallStatic("SystemInfo", "SupportsRenderTextureFormat", Int(21)), "");
    EXPECT_EQ(CallStatic("SystemInfo", "SupportsRenderTextureFormat", Int(0), &supported), "");
    EXPECT_TRUE(supported);

    // A second copy, taken after the writes above. Restoring it brings render textures back, and
    // savedRecord then returns the record to its state before the test.
    GfxCaps saved = GetGfxCaps();
    GetGfxCaps().hasRenderTextures = false;
    // Set to true before each of the three calls, so that the expected false cannot be left over
    // from the call before.
    bool value = true;
    CallStatic("SystemInfo", "get_supportsRenderTextures", ScriptingArguments(), &value);
    EXPECT_FALSE(value);
    value = true;
    CallStatic("SystemInfo", "get_supportsImageEffects", ScriptingArguments(), &value);
    EXPECT_FALSE(value);
    value = true;
    // Format 0 is still marked as supported in the table, so this false comes from the
    // hasRenderTextures switch alone.
    CallStatic("SystemInfo", "SupportsRenderTextureFormat", Int(0), &value);
    EXPECT_FALSE(value);
    GetGfxCaps() = saved;
    GetGfxCaps() = savedRecord;

    // This getter returns an int, which CallStatic cannot deliver, so the test invokes it directly
    // and unboxes the returned object. The amount depends on the machine, hence only the check for
    // a positive number.
    ScriptingInvocation memory(FindScriptingMethod(FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "SystemInfo"),
                                                   "get_systemMemorySize", 0));
    ScriptingObjectPtr boxed = memory.Invoke();
    ASSERT_NE(boxed, nullptr);
    EXPECT_GT(*static_cast<int32_t*>(ambrel::Unbox(reinterpret_cast<ambrel::Object*>(boxed))), 0);
}

// Scripts read the device's one capability record: its defaults before any
// device, and whatever a device writes into it.
TEST(ScriptBindings, GraphicsLevelAndImageEffectsComeFromTheDevicesRecord)
{
    ScriptWorld world;
    const GfxCaps saved = GetGfxCaps();
    // Reads the level through the managed getter. The lambda returns a value, so a fatal ASSERT
    // cannot be used in it; a null result is reported and turned into -1, which matches none of
    // the expected levels.
    auto shaderLevel = []
    {
        ScriptingInvocation call(FindScriptingMethod(FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "SystemInfo"),
                                                     "get_graphicsShaderLevel", 0));
        ScriptingObjectPtr boxed = call.Invoke();
        EXPECT_NE(boxed, nullptr);
        return boxed != nullptr ? *static_cast<int32_t*>(ambrel::Unbox(reinterpret_cast<ambrel::Object*>(boxed))) : -1;
    };
    auto imageEffects = []
    {
        bool value = false;
        EXPECT_EQ(CallStatic("SystemInfo", "get_supportsImageEffects", ScriptingArguments(), &value), "");
        return value;
    };
    // Image effects need both render textures and a non-zero npot value. {35, true, 1} has both;
    // {30, true, 0} lacks the second and {45, false, 2} the first. The shader level plays no part:
    // 45 gives false where 35 gives true.
    struct Case
    {
        int level;
        bool renderTextures;
        int npot;
        bool effects;
    } cases[] = {{20, false, 0, false}, {35, true, 1, true}, {30, true, 0, false}, {45, false, 2, false}};
    // Assigning a fresh record drops whatever earlier code wrote, so the next two checks see pure
    // defaults.
    GetGfxCaps() = GfxCaps();
    EXPECT_EQ(shaderLevel(), 20) << "the record's default before any device";
    EXPECT_FALSE(imageEffects());
    for (const Case& c : cases)
    {
        GetGfxCaps().shaderCapsLevel = c.level;
        GetGfxCaps().hasRenderTextures = c.renderTextures;
        GetGfxCaps().npotRenderTextureSupport = c.npot;
        EXPECT_EQ(shaderLevel(), c.level);
        EXPECT_EQ(imageEffects(), c.effects) << c.level;
    }
    GetGfxCaps() = saved;
}

// The texture, compute and render-texture format answers come from the same
// record the device fills: its defaults before a device, then what a device
// writes (the GLES device and the test devices write GfxCaps directly).
TEST(ScriptBindings, TextureComputeAndFormatSupportComeFromTheDevicesRecord)
{
    ScriptWorld world;
    const GfxCaps saved = GetGfxCaps();
    // Expects an empty exception message on every question, so a false answer cannot be confused
    // with a call that threw.
    auto ask = [](const char* method, ScriptingArguments args = ScriptingArguments())
    {
        bool value = false;
        EXPECT_EQ(CallStatic("SystemInfo", method, args, &value), "") << method;
        return value;
    };
    struct Answers
    {
        bool volume, compute, argb32, depth, shadowMap, format9;
    };
    auto answers = [&]
    {
        // The values fill the fields by position, so this order must follow the declaration:
        // formats 0, 1, 3 and 9 land in argb32, depth, shadowMap and format9.
        return Answers{ask("get_supports3DTextures"),
                       ask("get_supportsComputeShaders"),
                       ask("SupportsRenderTextureFormat", Int(0)),
                       ask("SupportsRenderTextureFormat", Int(1)),
                       ask("SupportsRenderTextureFormat", Int(3)),
                       ask("SupportsRenderTextureFormat", Int(9))};
    };

    GetGfxCaps() = GfxCaps();
    GetGfxCaps().hasRenderTextures = true; // only the format table decides below
    Answers before = answers();
    EXPECT_FALSE(before.volume) << "no 3D textures before a device says so";
    EXPECT_FALSE(before.compute);
    EXPECT_FALSE(before.argb32);
    EXPECT_FALSE(before.depth);
    EXPECT_FALSE(before.shadowMap);
    EXPECT_TRUE(before.format9) << "formats 7 and 9 are the record's defaults";

    // What a device publishes when it starts.
    GfxCaps& caps = GetGfxCaps();
    caps.has3DTextures = true;
    caps.hasComputeShaders = true;
    caps.supportsRenderTextureFormat[0] = true;
    caps.supportsRenderTextureFormat[3] = true;
    // Format 9 is on by default and is switched off here, while format 1 is not touched. The
    // second round therefore shows answers that turn on, turn off and stay as they were.
    caps.supportsRenderTextureFormat[9] = false;
    Answers after = answers();
    EXPECT_TRUE(after.volume);
    EXPECT_TRUE(after.compute);
    EXPECT_TRUE(after.argb32);
    EXPECT_FALSE(after.depth);
    EXPECT_TRUE(after.shadowMap);
    EXPECT_FALSE(after.format9);
    GetGfxCaps() = saved;
}

TEST(ScriptBindings, TheUnhandledExceptionHandlerReturnsOnOtherThreads)
{
    ScriptWorld world;
    // The key is the full managed signature, with namespace, class, method and parameter list; the
    // result is an untyped pointer to the call target.
    void* function = LookupInternalCallTarget("VeltoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()");
    ASSERT_NE(function, nullptr);
    monotest::LogRecorder log;
    bool returned = false;
    std::thread worker(
        [function, &returned]
        {
            // The untyped target does not carry its signature, so the template argument has to
            // state it: no parameters and no result.
            icall::Caller<void (*)()>{static_cast<const icall::Target*>(function)}();
            returned = true;
        });
    // The join must come before the checks: returned is a plain bool written by the worker, and
    // only the finished thread makes reading it here well defined.
    worker.join();
    EXPECT_TRUE(returned) << "the worker goes on after the call";
    EXPECT_TRUE(log.Entries().empty()) << "nothing is reported from another thread";
    EXPECT_EQ(log.ConsoleText(), "");
}

// On the main thread the handler is the end of the game: the process stops at
// once, abnormally, without returning to the caller.
TEST(ScriptBindingsDeathTest, TheUnhandledExceptionHandlerEndsTheProcessOnTheMainThread)
{
    // In this style the child process starts the test binary anew and runs this test from its
    // beginning up to the death statement, instead of continuing from a bare fork. Everything
    // above that statement therefore runs in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScriptWorld world;
    void* function = LookupInternalCallTarget("VeltoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()");
    ASSERT_NE(function, nullptr);
    // The handler simply returns on other threads, so the expectation below means something only
    // if the test itself runs on the main thread.
    ASSERT_TRUE(IsMainThread());
    // Passes only if the child dies by SIGABRT. Should the handler return, the child prints a line
    // and exits with code 0, which is a normal exit and fails the predicate.
    EXPECT_EXIT(
        {
            icall::Caller<void (*)()>{static_cast<const icall::Target*>(function)}();
            std::fprintf(stderr, "returned to the caller\n");
            std::exit(0);
        },
        testing::KilledBySignal(SIGABRT), "");
}

TEST(ScriptBindings, CoroutineCallsCheckTheirArguments)
{
    ScriptWorld world;
    MonoBehaviour* routines = world.AddScript(world.NewGameObject("Routines"), "Routines", Plan{"R", {}});
    auto* managed = reinterpret_cast<VeltoEngine::MonoBehaviour*>(routines->GetInstance());
    // Runs a call and turns its outcome into text: the managed exception's message, or "no
    // exception" when it completes. Failing and succeeding calls can then be compared in the same
    // way.
    auto message = [](auto&& call)
    {
        try
        {
            call();
        }
        catch (const ambrel::ManagedException& e)
        {
            return ambrel::StringToUTF8(reinterpret_cast<ambrel::Exception*>(e.GetObject())->message);
        }
        return std::string("no exception");
    };
    // The null argument is reported with the literal text "(null)", which differs from what the
    // lambda gives for a call that went through.
    EXPECT_EQ(message([&] { managed->StartCoroutine_Auto(nullptr); }), "(null)");
    EXPECT_EQ(message([&] { managed->StopCoroutineViaEnumerator_Auto(nullptr); }), "(null)");
    EXPECT_EQ(message([&] { managed->StopCoroutine_Auto(nullptr); }), "(null)");
    // A single delayed call has no rate to check and passes with delay 0. The repeating call uses
    // the same method name and delay, so its rate of -1 is what gets it refused.
    EXPECT_EQ(message([&] { managed->Invoke(ambrel::NewString("Tick"), 0.0f); }), "no exception");
    EXPECT_EQ(message([&] { managed->InvokeRepeating(ambrel::NewString("Tick"), 0.0f, -1.0f); }),
              "Invoke repeat rate has to be larger than 0.00001F)");
}

TEST(ScriptBindings, ACreateRequestWithoutItsOperationHasNoBundle)
{
    ScriptWorld world;
    // A managed request object laid out by hand: two header pointers, then the native operation.
    // Order and size of the fields matter, since the native calls receive its address as an object
    // reference; the null operation is the case under test.
    struct
    {
        void* klass = nullptr;
        void* monitor = nullptr;
        void* operation = nullptr;
    } request;
    auto* getTarget = static_cast<const icall::Target*>(
        LookupInternalCallTarget("VeltoEngine.AssetBundleCreateRequest::get_assetBundle()"));
    auto* disableTarget = static_cast<const icall::Target*>(
        LookupInternalCallTarget("VeltoEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()"));
    ASSERT_NE(getTarget, nullptr);
    ASSERT_NE(disableTarget, nullptr);
    icall::Caller<ScriptingObjectPtr (*)(ScriptingObjectPtr)> get{getTarget};
    icall::Caller<void (*)(ScriptingObjectPtr)> disable{disableTarget};
    EXPECT_EQ(get(reinterpret_cast<ScriptingObjectPtr>(&request)), nullptr);
    disable(reinterpret_cast<ScriptingObjectPtr>(&request)); // ignored without an operation
}
