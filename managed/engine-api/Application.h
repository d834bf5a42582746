#pragma once
// VeltoEngine.Application, Debug, Time, Random and PlayerPrefs: static classes
// over their internal calls, with the log-message events scripts subscribe
// to and the preference-write exception.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace VeltoEngine
{
struct EngineObject;

enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

enum class RuntimePlatform : int32_t
{
    IPhonePlayer = 8,
};

// (condition, stack trace, log type)
struct LogCallback : ambrel::Delegate
{
};

// The managed side of an asynchronous level load: the native operation.
struct AsyncOperation : Object
{
    void* m_Ptr;
    // The engine operation's progress, 0 to 1.
    float get_progress();
};

struct Application
{
    // The analytics client's application callback (string, bool).
    static ambrel::Delegate* s_ApplicationCallback;
    static LogCallback* s_LogCallbackHandler;
    static LogCallback* s_LogCallbackHandlerThreaded;
    static LogCallback* s_RegisterLogCallbackDeprecated;

    static void Quit();
    static int32_t get_loadedLevel();
    static String* get_loadedLevelName();
    static AsyncOperation* LoadLevelAsync(String* monoLevelName, int32_t index, bool additive,
                                          bool mustCompleteNextFrame);
    static void LoadLevel(int32_t index);
    static void LoadLevel(String* name);
    static AsyncOperation* LoadLevelAsync(String* levelName);
    static int32_t get_levelCount();
    static bool get_isPlaying();
    static bool get_isEditor();
    static bool get_isWebPlayer();
    static RuntimePlatform get_platform();
    static bool get_isMobilePlatform();
    static bool IsMobilePlatformValue(int32_t platform);
    static void CaptureScreenshot(String* filename, int32_t superSize);
    static void CaptureScreenshot(String* filename) { CaptureScreenshot(filename, 0); }
    static bool get_isHumanControllingUs();
    static String* get_dataPath();
    static String* get_persistentDataPath();
    static String* get_veltoVersion();
    static String* get_version();
    static String* get_bundleIdentifier();
    static int32_t get_installMode();
    static int32_t get_sandboxType();
    static String* get_cloudProjectId();
    static void OpenURL(String* url);
    static void set_targetFrameRate(int32_t value);
    static int32_t get_systemLanguage();
    static int32_t get_internetReachability();
    static void SetLogCallbackDefined(bool defined, bool threaded);

    static void add_logMessageReceived(LogCallback* value);
    static void remove_logMessageReceived(LogCallback* value);
    static void add_logMessageReceivedThreaded(LogCallback* value);
    static void remove_logMessageReceivedThreaded(LogCallback* value);
    static void RegisterLogCallback(LogCallback* handler);
    static void RegisterLogCallbackThreaded(LogCallback* handler);
    static void RegisterLogCallback(LogCallback* handler, bool threaded);
    // Called by the engine for every log message while handlers exist.
    static void CallLogCallback(String* logString, String* stackTrace, LogType type, bool invokedOnMainThread);
};

struct Debug
{
    static void Internal_Log(int32_t level, String* msg, EngineObject* obj);
    static void Internal_LogException(ambrel::Exception* exception, EngineObject* obj);
    static void INTERNAL_CALL_DrawLine(Vector3& start, Vector3& end, Color& color, float duration, bool depthTest);
    static bool get_isDebugBuild();

    static void Log(Object* message);
    static void Log(Object* message, EngineObject* context);
    static void LogError(Object* message);
    static void LogError(Object* message, EngineObject* context);
    static void LogWarning(Object* message);
    static void LogWarning(Object* message, EngineObject* context);
    static void LogException(ambrel::Exception* exception);
    static void LogException(ambrel::Exception* exception, EngineObject* context);
    static void DrawLine(Vector3 start, Vector3 end);
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    static void DrawRay(Vector3 start, Vector3 dir);
    static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest);

    static constexpr const char* kNullMessage = "Null";
};

struct Time
{
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_fixedDeltaTime();
    static float get_timeScale();
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};

struct Random
{
    static float Range(float min, float max);
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    static float get_value();
    static void INTERNAL_get_rotation(Quaternion& value);
    static Quaternion get_rotation();
};

struct PlayerPrefs
{
    static bool TrySetInt(String* key, int32_t value);
    static bool TrySetFloat(String* key, float value);
    static bool TrySetSetString(String* key, String* value);
    static void SetInt(String* key, int32_t value);
    static void SetFloat(String* key, float value);
    static void SetString(String* key, String* value);
    static int32_t GetInt(String* key, int32_t defaultValue);
    static int32_t GetInt(String* key) { return GetInt(key, 0); }
    static float GetFloat(String* key, float defaultValue);
    static String* GetString(String* key, String* defaultValue);
    static String* GetString(String* key);
    static bool HasKey(String* key);
    static void DeleteAll();
    static void Save();

    static constexpr const char* kWriteFailedMessage = "Could not store preference value";
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::LogType, "VeltoEngine", "LogType")
AMBREL_MANAGED_NAME(VeltoEngine::RuntimePlatform, "VeltoEngine", "RuntimePlatform")
AMBREL_MANAGED_NAME(VeltoEngine::LogCallback, "VeltoEngine", "LogCallback")
AMBREL_MANAGED_NAME(VeltoEngine::AsyncOperation, "VeltoEngine", "AsyncOperation")
