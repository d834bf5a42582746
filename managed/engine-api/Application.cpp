// VeltoEngine.Application, Debug, Time, Random and PlayerPrefs: the
// internal-call wrappers, the log events and the registration.
#include "managed/engine-api/Application.h"
#include "Platform/ambrel/ClassLibrary.h"

#include "managed/engine-api/Objects.h"

#include <atomic>

namespace VeltoEngine
{
namespace
{
inline int32_t ToICallBool(bool value)
{
    return value ? 1 : 0;
}

// The combine and remove results are LogCallbacks exactly.
LogCallback* AsLogCallback(ambrel::Delegate* d)
{
    if (d != nullptr && d->klass != ManagedClassOf<LogCallback>())
        RaiseInvalidCast(d->klass, ManagedClassOf<LogCallback>());
    return static_cast<LogCallback*>(d);
}

void InvokeLogCallback(LogCallback* handler, String* logString, String* stackTrace, LogType type)
{
    int32_t typeValue = static_cast<int32_t>(type);
    void* args[] = {logString, stackTrace, &typeValue};
    Object* exception = nullptr;
    ambrel::InvokeDelegate(handler, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// The three handler fields are written on the main thread and read by
// CallLogCallback on whichever thread logged: every write publishes the
// delegate (release) and every read takes it (acquire), so a reader on another
// thread sees a fully built invocation list.
LogCallback* LoadHandler(LogCallback* const& field)
{
    return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}

void StoreHandler(LogCallback*& field, LogCallback* value)
{
    __atomic_store_n(&field, value, __ATOMIC_RELEASE);
}

LogCallback* LoadDeprecatedHandler()
{
    return LoadHandler(Application::s_RegisterLogCallbackDeprecated);
}
} // namespace

// ---- VeltoEngine.Application ------------------------------------------------
ambrel::Delegate* Application::s_ApplicationCallback = nullptr;
LogCallback* Application::s_LogCallbackHandler = nullptr;
LogCallback* Application::s_LogCallbackHandlerThreaded = nullptr;
LogCallback* Application::s_RegisterLogCallbackDeprecated = nullptr;

void Application::Quit()
{
    AMBREL_ICALL("VeltoEngine.Application::Quit()", void (*)())();
}

int32_t Application::get_loadedLevel()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_loadedLevel()", int32_t(*)())();
}

String* Application::get_loadedLevelName()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_loadedLevelName()", String * (*)())();
}

AsyncOperation* Application::LoadLevelAsync(String* monoLevelName, int32_t index, bool additive,
                                            bool mustCompleteNextFrame)
{
    return AMBREL_ICALL(
        "VeltoEngine.Application::LoadLevelAsync(System.String,System.Int32,System.Boolean,System.Boolean)",
        AsyncOperation * (*)(String*, int32_t, int32_t, int32_t))(monoLevelName, index, ToICallBool(additive),
                                                                  ToICallBool(mustCompleteNextFrame));
}

void Application::LoadLevel(int32_t index)
{
    LoadLevelAsync(nullptr, index, false, true);
}

void Application::LoadLevel(String* name)
{
    LoadLevelAsync(name, -1, false, true);
}

AsyncOperation* Application::LoadLevelAsync(String* levelName)
{
    return LoadLevelAsync(levelName, -1, false, false);
}

int32_t Application::get_levelCount()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_levelCount()", int32_t(*)())();
}

bool Application::get_isPlaying()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_isPlaying()", int32_t(*)())() != 0;
}

bool Application::get_isEditor()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_isEditor()", int32_t(*)())() != 0;
}

bool Application::get_isWebPlayer()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_isWebPlayer()", int32_t(*)())() != 0;
}

RuntimePlatform Application::get_platform()
{
    return static_cast<RuntimePlatform>(AMBREL_ICALL("VeltoEngine.Application::get_platform()", int32_t(*)())());
}

// Platforms 8, 11 and 18 to 23.
bool Application::IsMobilePlatformValue(int32_t platform)
{
    const uint32_t bit = static_cast<uint32_t>(platform - 8);
    return bit < 16 && ((0xFC09u >> bit) & 1u) != 0;
}

bool Application::get_isMobilePlatform()
{
    return IsMobilePlatformValue(static_cast<int32_t>(get_platform()));
}

void Application::CaptureScreenshot(String* filename, int32_t superSize)
{
    AMBREL_ICALL("VeltoEngine.Application::CaptureScreenshot(System.String,System.Int32)", void (*)(String*, int32_t))
    (filename, superSize);
}

bool Application::get_isHumanControllingUs()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_isHumanControllingUs()", int32_t(*)())() != 0;
}

String* Application::get_dataPath()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_dataPath()", String * (*)())();
}

String* Application::get_persistentDataPath()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_persistentDataPath()", String * (*)())();
}

String* Application::get_veltoVersion()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_veltoVersion()", String * (*)())();
}

String* Application::get_version()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_version()", String * (*)())();
}

String* Application::get_bundleIdentifier()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_bundleIdentifier()", String * (*)())();
}

int32_t Application::get_installMode()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_installMode()", int32_t(*)())();
}

int32_t Application::get_sandboxType()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_sandboxType()", int32_t(*)())();
}

String* Application::get_cloudProjectId()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_cloudProjectId()", String * (*)())();
}

void Application::OpenURL(String* url)
{
    AMBREL_ICALL("VeltoEngine.Application::OpenURL(System.String)", void (*)(String*))(url);
}

void Application::set_targetFrameRate(int32_t value)
{
    AMBREL_ICALL("VeltoEngine.Application::set_targetFrameRate(System.Int32)", void (*)(int32_t))(value);
}

int32_t Application::get_systemLanguage()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_systemLanguage()", int32_t(*)())();
}

int32_t Application::get_internetReachability()
{
    return AMBREL_ICALL("VeltoEngine.Application::get_internetReachability()", int32_t(*)())();
}

void Application::SetLogCallbackDefined(bool defined, bool threaded)
{
    AMBREL_ICALL("VeltoEngine.Application::SetLogCallbackDefined(System.Boolean,System.Boolean)",
                 void (*)(int32_t, int32_t))
    (ToICallBool(defined), ToICallBool(threaded));
}

void Application::add_logMessageReceived(LogCallback* value)
{
    StoreHandler(s_LogCallbackHandler,
                 AsLogCallback(ambrel::CombineDelegates(LoadHandler(s_LogCallbackHandler), value)));
    SetLogCallbackDefined(true, LoadHandler(s_LogCallbackHandlerThreaded) != nullptr);
}

// The engine is told of adds only.
void Application::remove_logMessageReceived(LogCallback* value)
{
    StoreHandler(s_LogCallbackHandler,
                 AsLogCallback(ambrel::RemoveDelegate(LoadHandler(s_LogCallbackHandler), value)));
}

void Application::add_logMessageReceivedThreaded(LogCallback* value)
{
    StoreHandler(s_LogCallbackHandlerThreaded,
                 AsLogCallback(ambrel::CombineDelegates(LoadHandler(s_LogCallbackHandlerThreaded), value)));
    SetLogCallbackDefined(true, true);
}

void Application::remove_logMessageReceivedThreaded(LogCallback* value)
{
    StoreHandler(s_LogCallbackHandlerThreaded,
                 AsLogCallback(ambrel::RemoveDelegate(LoadHandler(s_LogCallbackHandlerThreaded), value)));
}

void Application::RegisterLogCallback(LogCallback* handler)
{
    RegisterLogCallback(handler, false);
}

void Application::RegisterLogCallbackThreaded(LogCallback* handler)
{
    RegisterLogCallback(handler, true);
}

void Application::RegisterLogCallback(LogCallback* handler, bool threaded)
{
    if (LogCallback* previous = LoadDeprecatedHandler())
    {
        remove_logMessageReceived(previous);
        remove_logMessageReceivedThreaded(previous);
    }
    StoreHandler(s_RegisterLogCallbackDeprecated, handler);
    if (handler == nullptr)
        return;
    if (threaded)
        add_logMessageReceivedThreaded(handler);
    else
        add_logMessageReceived(handler);
}

void Application::CallLogCallback(String* logString, String* stackTrace, LogType type, bool invokedOnMainThread)
{
    if (invokedOnMainThread)
        if (LogCallback* handler = LoadHandler(s_LogCallbackHandler))
            InvokeLogCallback(handler, logString, stackTrace, type);
    if (LogCallback* handler = LoadHandler(s_LogCallbackHandlerThreaded))
        InvokeLogCallback(handler, logString, stackTrace, type);
}

// ---- VeltoEngine.AsyncOperation ---------------------------------------------
float AsyncOperation::get_progress()
{
    return AMBREL_ICALL("VeltoEngine.AsyncOperation::get_progress()", float (*)(AsyncOperation*))(this);
}

namespace
{
void AsyncOperationInternalDestroy(AsyncOperation* self)
{
    AMBREL_ICALL("VeltoEngine.AsyncOperation::InternalDestroy()", void (*)(AsyncOperation*))(self);
}

void AsyncOperationFinalize(Object* self)
{
    AsyncOperationInternalDestroy(static_cast<AsyncOperation*>(self));
}
} // namespace

// ---- VeltoEngine.Debug ------------------------------------------------------
void Debug::Internal_Log(int32_t level, String* msg, EngineObject* obj)
{
    AMBREL_ICALL("VeltoEngine.Debug::Internal_Log(System.Int32,System.String,VeltoEngine.Object)",
                 void (*)(int32_t, String*, EngineObject*))
    (level, msg, obj);
}

void Debug::Internal_LogException(ambrel::Exception* exception, EngineObject* obj)
{
    AMBREL_ICALL("VeltoEngine.Debug::Internal_LogException(System.Exception,VeltoEngine.Object)",
                 void (*)(ambrel::Exception*, EngineObject*))
    (exception, obj);
}

void Debug::INTERNAL_CALL_DrawLine(Vector3& start, Vector3& end, Color& color, float duration, bool depthTest)
{
    AMBREL_ICALL("VeltoEngine.Debug::INTERNAL_CALL_DrawLine(VeltoEngine.Vector3&,VeltoEngine.Vector3&,"
                 "VeltoEngine.Color&,System.Single,System.Boolean)",
                 void (*)(Vector3*, Vector3*, Color*, float, int32_t))
    (&start, &end, &color, duration, ToICallBool(depthTest));
}

bool Debug::get_isDebugBuild()
{
    return AMBREL_ICALL("VeltoEngine.Debug::get_isDebugBuild()", int32_t(*)())() != 0;
}

namespace
{
// Null text: the fixed literal or a NullReferenceException, by member.
String* MessageText(Object* message, bool nullThrows)
{
    if (message == nullptr)
    {
        if (nullThrows)
            RaiseNullReference();
        return ambrel::NewString(Debug::kNullMessage);
    }
    // A string is its own text.
    if (message->klass == ambrel::FindClass(ambrel::GetCorlib(), "System", "String"))
        return static_cast<String*>(message);
    return ObjectToString::Call(message);
}
} // namespace

void Debug::Log(Object* message)
{
    Internal_Log(0, MessageText(message, false), nullptr);
}

void Debug::Log(Object* message, EngineObject* context)
{
    Internal_Log(0, MessageText(message, true), context);
}

void Debug::LogError(Object* message)
{
    Internal_Log(2, MessageText(message, false), nullptr);
}

void Debug::LogError(Object* message, EngineObject* context)
{
    Internal_Log(2, MessageText(message, true), context);
}

void Debug::LogWarning(Object* message)
{
    Internal_Log(1, MessageText(message, true), nullptr);
}

void Debug::LogWarning(Object* message, EngineObject* context)
{
    Internal_Log(1, MessageText(message, true), context);
}

void Debug::LogException(ambrel::Exception* exception)
{
    Internal_LogException(exception, nullptr);
}

void Debug::LogException(ambrel::Exception* exception, EngineObject* context)
{
    Internal_LogException(exception, context);
}

void Debug::DrawLine(Vector3 start, Vector3 end)
{
    DrawLine(start, end, Color{1, 1, 1, 1}, 0.0f, true);
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    INTERNAL_CALL_DrawLine(start, end, color, duration, depthTest);
}

void Debug::DrawRay(Vector3 start, Vector3 dir)
{
    DrawRay(start, dir, Color{1, 1, 1, 1}, 0.0f, true);
}

void Debug::DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
{
    DrawLine(start, Vector3{start.x + dir.x, start.y + dir.y, start.z + dir.z}, color, duration, depthTest);
}

// ---- VeltoEngine.Time -------------------------------------------------------
float Time::get_time()
{
    return AMBREL_ICALL("VeltoEngine.Time::get_time()", float (*)())();
}
float Time::get_deltaTime()
{
    return AMBREL_ICALL("VeltoEngine.Time::get_deltaTime()", float (*)())();
}
float Time::get_unscaledTime()
{
    return AMBREL_ICALL("VeltoEngine.Time::get_unscaledTime()", float (*)())();
}
float Time::get_unscaledDeltaTime()
{
    return AMBREL_ICALL("VeltoEngine.Time::get_unscaledDeltaTime()", float (*)())();
}
float Time::get_fixedDeltaTime()
{
    return AMBREL_ICALL("VeltoEngine.Time::get_fixedDeltaTime()", float (*)())();
}
float Time::get_timeScale()
{
    return AMBREL_ICALL("VeltoEngine.Time::get_timeScale()", float (*)())();
}
int32_t Time::get_frameCount()
{
    return AMBREL_ICALL("VeltoEngine.Time::get_frameCount()", int32_t(*)())();
}
float Time::get_realtimeSinceStartup()
{
    return AMBREL_ICALL("VeltoEngine.Time::get_realtimeSinceStartup()", float (*)())();
}

// ---- VeltoEngine.Random -----------------------------------------------------
float Random::Range(float min, float max)
{
    return AMBREL_ICALL("VeltoEngine.Random::Range(System.Single,System.Single)", float (*)(float, float))(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return AMBREL_ICALL("VeltoEngine.Random::RandomRangeInt(System.Int32,System.Int32)",
                        int32_t(*)(int32_t, int32_t))(min, max);
}

float Random::get_value()
{
    return AMBREL_ICALL("VeltoEngine.Random::get_value()", float (*)())();
}

void Random::INTERNAL_get_rotation(Quaternion& value)
{
    AMBREL_ICALL("VeltoEngine.Random::INTERNAL_get_rotation(VeltoEngine.Quaternion&)", void (*)(Quaternion*))(&value);
}

Quaternion Random::get_rotation()
{
    Quaternion value{};
    INTERNAL_get_rotation(value);
    return value;
}

// ---- VeltoEngine.PlayerPrefs ------------------------------------------------
namespace
{
// The only constructor: the message, passed to the base.
void PlayerPrefsExceptionCtor(ambrel::Exception* self, String* message)
{
    self->message = message;
}

[[noreturn]] void RaisePlayerPrefsException()
{
    ambrel::Raise(ambrel::NewException(ambrel::FindImage(kEngineAssembly), "VeltoEngine", "PlayerPrefsException",
                                       PlayerPrefs::kWriteFailedMessage));
}
} // namespace

bool PlayerPrefs::TrySetInt(String* key, int32_t value)
{
    return AMBREL_ICALL("VeltoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)",
                        int32_t(*)(String*, int32_t))(key, value) != 0;
}

bool PlayerPrefs::TrySetFloat(String* key, float value)
{
    return AMBREL_ICALL("VeltoEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)",
                        int32_t(*)(String*, float))(key, value) != 0;
}

bool PlayerPrefs::TrySetSetString(String* key, String* value)
{
    return AMBREL_ICALL("VeltoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)",
                        int32_t(*)(String*, String*))(key, value) != 0;
}

void PlayerPrefs::SetInt(String* key, int32_t value)
{
    if (!TrySetInt(key, value))
        RaisePlayerPrefsException();
}

void PlayerPrefs::SetFloat(String* key, float value)
{
    if (!TrySetFloat(key, value))
        RaisePlayerPrefsException();
}

void PlayerPrefs::SetString(String* key, String* value)
{
    if (!TrySetSetString(key, value))
        RaisePlayerPrefsException();
}

int32_t PlayerPrefs::GetInt(String* key, int32_t defaultValue)
{
    return AMBREL_ICALL("VeltoEngine.PlayerPrefs::GetInt(System.String,System.Int32)",
                        int32_t(*)(String*, int32_t))(key, defaultValue);
}

float PlayerPrefs::GetFloat(String* key, float defaultValue)
{
    return AMBREL_ICALL("VeltoEngine.PlayerPrefs::GetFloat(System.String,System.Single)",
                        float (*)(String*, float))(key, defaultValue);
}

String* PlayerPrefs::GetString(String* key, String* defaultValue)
{
    return AMBREL_ICALL("VeltoEngine.PlayerPrefs::GetString(System.String,System.String)",
                        String * (*)(String*, String*))(key, defaultValue);
}

String* PlayerPrefs::GetString(String* key)
{
    return GetString(key, ambrel::NewString(""));
}

bool PlayerPrefs::HasKey(String* key)
{
    return AMBREL_ICALL("VeltoEngine.PlayerPrefs::HasKey(System.String)", int32_t(*)(String*))(key) != 0;
}

void PlayerPrefs::DeleteAll()
{
    AMBREL_ICALL("VeltoEngine.PlayerPrefs::DeleteAll()", void (*)())();
}

void PlayerPrefs::Save()
{
    AMBREL_ICALL("VeltoEngine.PlayerPrefs::Save()", void (*)())();
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineApplication)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using VeltoEngine::Object;
    using VeltoEngine::String;
    constexpr uint32_t kStatic = kTypePublic | kTypeSealed | kTypeAbstract;

    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "LogType");
    DefineEnum<int32_t>(kEngineAssembly, "VeltoEngine", "RuntimePlatform");
    DefineClass<LogCallback>(kEngineAssembly, "VeltoEngine", "LogCallback")
        .NestedIn("VeltoEngine", "Application")
        .Parent("System", "MulticastDelegate")
        .Flags(kTypePublic | kTypeSealed)
        .RawMethod("Invoke", TypeRefOf<void>(),
                   {TypeRef{"System", "String"}, TypeRef{"System", "String"}, TypeRef{"VeltoEngine", "LogType"}},
                   &ambrel::InvokeDelegateInvoker, kMethodPublic | kMethodVirtual)
        .RawMethod("BeginInvoke", TypeRef{"System", "IAsyncResult"},
                   {TypeRef{"System", "String"}, TypeRef{"System", "String"}, TypeRef{"VeltoEngine", "LogType"},
                    TypeRef{"System", "AsyncCallback"}, TypeRef{"System", "Object"}},
                   &ambrel::BeginInvokeInvoker, kMethodPublic | kMethodVirtual)
        .RawMethod("EndInvoke", TypeRefOf<void>(), {TypeRef{"System", "IAsyncResult"}}, &ambrel::EndInvokeInvoker,
                   kMethodPublic | kMethodVirtual);

    DefineClass<AsyncOperation>(kEngineAssembly, "VeltoEngine", "AsyncOperation")
        .Field("m_Ptr", &AsyncOperation::m_Ptr, kFieldPrivate)
        .Method<&AsyncOperation::get_progress>("get_progress")
        .Method<&AsyncOperationInternalDestroy>("InternalDestroy", kMethodPrivate)
        .Finalizer(&AsyncOperationFinalize);

    DefineClass(kEngineAssembly, "VeltoEngine", "Application", sizeof(ambrel::Object))
        .Flags(kStatic)
        .StaticField("s_ApplicationCallback", &Application::s_ApplicationCallback, kFieldPrivate | kFieldStatic)
        .StaticField("s_LogCallbackHandler", &Application::s_LogCallbackHandler, kFieldPrivate | kFieldStatic)
        .StaticField("s_LogCallbackHandlerThreaded", &Application::s_LogCallbackHandlerThreaded,
                     kFieldPrivate | kFieldStatic)
        .StaticField("s_RegisterLogCallbackDeprecated", &Application::s_RegisterLogCallbackDeprecated,
                     kFieldPrivate | kFieldStatic)
        .Method<&Application::Quit>("Quit")
        .Method<&Application::get_loadedLevel>("get_loadedLevel")
        .Method<&Application::get_loadedLevelName>("get_loadedLevelName")
        .Method<static_cast<AsyncOperation* (*)(String*, int32_t, bool, bool)>(&Application::LoadLevelAsync)>(
            "LoadLevelAsync", kMethodPrivate | kMethodStatic)
        .Method<static_cast<AsyncOperation* (*)(String*)>(&Application::LoadLevelAsync)>("LoadLevelAsync")
        .Method<static_cast<void (*)(int32_t)>(&Application::LoadLevel)>("LoadLevel")
        .Method<static_cast<void (*)(String*)>(&Application::LoadLevel)>("LoadLevel")
        .Method<&Application::get_levelCount>("get_levelCount")
        .Method<&Application::get_isPlaying>("get_isPlaying")
        .Method<&Application::get_isEditor>("get_isEditor")
        .Method<&Application::get_isWebPlayer>("get_isWebPlayer")
        .Method<&Application::get_platform>("get_platform")
        .Method<&Application::get_isMobilePlatform>("get_isMobilePlatform")
        .Method<static_cast<void (*)(String*, int32_t)>(&Application::CaptureScreenshot)>("CaptureScreenshot")
        .Method<static_cast<void (*)(String*)>(&Application::CaptureScreenshot)>("CaptureScreenshot")
        .Method<&Application::get_isHumanControllingUs>("get_isHumanControllingUs")
        .Method<&Application::get_dataPath>("get_dataPath")
        .Method<&Application::get_persistentDataPath>("get_persistentDataPath")
        .Method<&Application::get_veltoVersion>("get_veltoVersion")
        .Method<&Application::get_version>("get_version")
        .Method<&Application::get_bundleIdentifier>("get_bundleIdentifier")
        .Method<&Application::get_installMode>("get_installMode")
        .Method<&Application::get_sandboxType>("get_sandboxType")
        .Method<&Application::get_cloudProjectId>("get_cloudProjectId")
        .Method<&Application::OpenURL>("OpenURL")
        .Method<&Application::set_targetFrameRate>("set_targetFrameRate")
        .Method<&Application::get_systemLanguage>("get_systemLanguage")
        .Method<&Application::get_internetReachability>("get_internetReachability")
        .Method<&Application::SetLogCallbackDefined>("SetLogCallbackDefined", kMethodPrivate | kMethodStatic)
        .Method<&Application::add_logMessageReceived>("add_logMessageReceived")
        .Method<&Application::remove_logMessageReceived>("remove_logMessageReceived")
        .Method<&Application::add_logMessageReceivedThreaded>("add_logMessageReceivedThreaded")
        .Method<&Application::remove_logMessageReceivedThreaded>("remove_logMessageReceivedThreaded")
        .Method<static_cast<void (*)(LogCallback*)>(&Application::RegisterLogCallback)>("RegisterLogCallback")
        .Method<&Application::RegisterLogCallbackThreaded>("RegisterLogCallbackThreaded")
        .Method<static_cast<void (*)(LogCallback*, bool)>(&Application::RegisterLogCallback)>(
            "RegisterLogCallback", kMethodPrivate | kMethodStatic)
        .Method<&Application::CallLogCallback>("CallLogCallback", kMethodPrivate | kMethodStatic);

    DefineClass(kEngineAssembly, "VeltoEngine", "Debug", sizeof(ambrel::Object))
        .Flags(kStatic)
        .Method<&Debug::Internal_Log>("Internal_Log", kMethodPrivate | kMethodStatic)
        .Method<&Debug::Internal_LogException>("Internal_LogException", kMethodPrivate | kMethodStatic)
        .Method<&Debug::INTERNAL_CALL_DrawLine>("INTERNAL_CALL_DrawLine", kMethodPrivate | kMethodStatic)
        .Method<&Debug::get_isDebugBuild>("get_isDebugBuild")
        .Method<static_cast<void (*)(Object*)>(&Debug::Log)>("Log")
        .Method<static_cast<void (*)(Object*, EngineObject*)>(&Debug::Log)>("Log")
        .Method<static_cast<void (*)(Object*)>(&Debug::LogError)>("LogError")
        .Method<static_cast<void (*)(Object*, EngineObject*)>(&Debug::LogError)>("LogError")
        .Method<static_cast<void (*)(Object*)>(&Debug::LogWarning)>("LogWarning")
        .Method<static_cast<void (*)(Object*, EngineObject*)>(&Debug::LogWarning)>("LogWarning")
        .Method<static_cast<void (*)(ambrel::Exception*)>(&Debug::LogException)>("LogException")
        .Method<static_cast<void (*)(ambrel::Exception*, EngineObject*)>(&Debug::LogException)>("LogException")
        .Method<static_cast<void (*)(Vector3, Vector3)>(&Debug::DrawLine)>("DrawLine")
        .Method<static_cast<void (*)(Vector3, Vector3, Color, float, bool)>(&Debug::DrawLine)>("DrawLine")
        .Method<static_cast<void (*)(Vector3, Vector3)>(&Debug::DrawRay)>("DrawRay")
        .Method<static_cast<void (*)(Vector3, Vector3, Color, float, bool)>(&Debug::DrawRay)>("DrawRay");

    DefineClass(kEngineAssembly, "VeltoEngine", "Time", sizeof(ambrel::Object))
        .Flags(kStatic)
        .Method<&Time::get_time>("get_time")
        .Method<&Time::get_deltaTime>("get_deltaTime")
        .Method<&Time::get_unscaledTime>("get_unscaledTime")
        .Method<&Time::get_unscaledDeltaTime>("get_unscaledDeltaTime")
        .Method<&Time::get_fixedDeltaTime>("get_fixedDeltaTime")
        .Method<&Time::get_timeScale>("get_timeScale")
        .Method<&Time::get_frameCount>("get_frameCount")
        .Method<&Time::get_realtimeSinceStartup>("get_realtimeSinceStartup");

    DefineClass(kEngineAssembly, "VeltoEngine", "Random", sizeof(ambrel::Object))
        .Flags(kStatic)
        .Method<static_cast<float (*)(float, float)>(&Random::Range)>("Range")
        .Method<static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range)>("Range")
        .Method<&Random::RandomRangeInt>("RandomRangeInt", kMethodPrivate | kMethodStatic)
        .Method<&Random::get_value>("get_value")
        .Method<&Random::INTERNAL_get_rotation>("INTERNAL_get_rotation", kMethodPrivate | kMethodStatic)
        .Method<&Random::get_rotation>("get_rotation");

    DefineClass<ambrel::Exception>(kEngineAssembly, "VeltoEngine", "PlayerPrefsException")
        .Parent("System", "Exception")
        .InstanceMethod<&PlayerPrefsExceptionCtor>(".ctor");
    DefineClass(kEngineAssembly, "VeltoEngine", "PlayerPrefs", sizeof(ambrel::Object))
        .Flags(kStatic)
        .Method<&PlayerPrefs::TrySetInt>("TrySetInt", kMethodPrivate | kMethodStatic)
        .Method<&PlayerPrefs::TrySetFloat>("TrySetFloat", kMethodPrivate | kMethodStatic)
        .Method<&PlayerPrefs::TrySetSetString>("TrySetSetString", kMethodPrivate | kMethodStatic)
        .Method<&PlayerPrefs::SetInt>("SetInt")
        .Method<&PlayerPrefs::SetFloat>("SetFloat")
        .Method<&PlayerPrefs::SetString>("SetString")
        .Method<static_cast<int32_t (*)(String*, int32_t)>(&PlayerPrefs::GetInt)>("GetInt")
        .Method<static_cast<int32_t (*)(String*)>(&PlayerPrefs::GetInt)>("GetInt")
        .Method<&PlayerPrefs::GetFloat>("GetFloat")
        .Method<static_cast<String* (*)(String*, String*)>(&PlayerPrefs::GetString)>("GetString")
        .Method<static_cast<String* (*)(String*)>(&PlayerPrefs::GetString)>("GetString")
        .Method<&PlayerPrefs::HasKey>("HasKey")
        .Method<&PlayerPrefs::DeleteAll>("DeleteAll")
        .Method<&PlayerPrefs::Save>("Save");
}
