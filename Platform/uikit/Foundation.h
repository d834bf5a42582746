#pragma once
// The Foundation part of the platform stand-in: the main run loop with its
// main queue and timers, the notification centre, the main bundle with its
// keys, and the assertion handler. Headless: nothing here opens a window.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uikit
{
typedef std::map<std::string, std::string> Dictionary;

// ---- run loop and main queue ------------------------------------------------
// One per process, run by the main thread. Blocks posted from any thread run
// in posting order; timers fire on the run loop when due. Tests may switch to
// a manual clock and step it.
class RunLoop
{
public:
    static RunLoop& Main();

    // Any thread.
    void DispatchAsync(std::function<void()> block);
    // Main thread: runs the block on a later turn, after the delay (seconds).
    void PerformAfterDelay(double delay, std::function<void()> block);

    typedef int TimerId;
    // The interval of a timer that is due again on every turn.
    static constexpr double kEveryTurn = 0.0;
    // A repeating timer; its interval may change while it runs.
    TimerId AddTimer(double interval, std::function<void()> callback);
    void SetTimerInterval(TimerId timer, double interval);
    void RemoveTimer(TimerId timer);

    // One turn: fires the due timers, then runs the blocks queued so far.
    // With wait, sleeps first until something is due (or Stop). Returns false
    // once stopped.
    bool RunOnce(bool wait);
    // Turns until Stop.
    void Run();
    // Any thread.
    void Stop();
    bool IsStopped() const;
    // Clears the stop request, every timer and block (tests).
    void Reset();

    // Seconds on the run loop's clock.
    double Now() const;
    void UseManualClock(bool manual);
    // Manual clock only.
    void AdvanceClock(double seconds);

    size_t GetPendingBlockCount() const;

    RunLoop();
    ~RunLoop();

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// ---- notifications ------------------------------------------------------------
struct Notification
{
    std::string name;
    const void* object = nullptr;
    Dictionary userInfo;
    // The system object a notification carries beside its dictionary (a
    // received local notification, a device token, an error); may be null.
    const void* payload = nullptr;
};

// Synchronous: Post calls every observer of the name in registration order.
class NotificationCenter
{
public:
    static NotificationCenter& Default();
    typedef std::function<void(const Notification&)> Observer;
    typedef int ObserverId;

    ObserverId AddObserver(const std::string& name, Observer observer);
    void RemoveObserver(ObserverId id);
    void Post(const Notification& notification);
    void Post(const std::string& name, const void* object) { Post(Notification{name, object, {}, nullptr}); }
    size_t GetObserverCount(const std::string& name) const;
    void RemoveAllObservers();

private:
    struct Entry
    {
        ObserverId id;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> m_Entries;
    ObserverId m_NextId = 1;
};

// ---- bundle -------------------------------------------------------------------
// A bundle is a folder. Its keys come from the text file "Info.txt" in it:
// one "Key = value" a line, '#' starts a comment line; an array value is
// written as items separated by commas.
class Bundle
{
public:
    static Bundle& Main();
    // Null when the folder does not exist.
    static std::unique_ptr<Bundle> WithPath(const std::string& path);

    explicit Bundle(const std::string& path);
    const std::string& GetBundlePath() const { return m_Path; }
    // Re-reads the keys.
    void SetBundlePath(const std::string& path);

    bool HasInfoKey(const std::string& key) const { return m_Info.count(key) != 0; }
    std::string GetInfoString(const std::string& key) const;
    std::vector<std::string> GetInfoArray(const std::string& key) const;
    void SetInfoString(const std::string& key, const std::string& value) { m_Info[key] = value; }

    // The path of "name.type" in the bundle; empty when no such file exists.
    std::string PathForResource(const std::string& name, const std::string& type) const;

    bool Load();
    void Unload();
    bool IsLoaded() const { return m_Loaded; }

private:
    std::string m_Path;
    Dictionary m_Info;
    bool m_Loaded = false;
};

// ---- assertions -----------------------------------------------------------------
// A failed shell precondition. The default handler prints
// "*** Assertion failure in <method>, <file>:<line>" and the description to
// the standard error and goes on.
typedef void (*AssertionHandler)(const char* method, const char* file, int line, const char* description);
void HandleFailureInMethod(const char* method, const char* file, int line, const char* description);
// Returns the previous handler; null restores the default.
AssertionHandler SetAssertionHandler(AssertionHandler handler);

// "Uncaught exception" support: a C++ exception escaping a run-loop turn is
// handed to the handler (when one is set) before it goes on.
typedef void (*UncaughtExceptionHandler)(const char* name, const char* reason);
UncaughtExceptionHandler GetUncaughtExceptionHandler();
void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler);

// A property-list value: a text, a number or a dictionary of values.
struct PropertyValue
{
    enum Kind
    {
        kString,
        kNumber,
        kDictionary,
    };
    Kind kind = kString;
    std::string text;
    double number = 0.0;
    std::map<std::string, PropertyValue> dictionary;

    static PropertyValue String(const std::string& s);
    static PropertyValue Number(double n);
    static PropertyValue Dict(std::map<std::string, PropertyValue> d);
    // The text of a string, or a number written as text.
    std::string StringValue() const;
    int IntValue() const;
    // A number other than 0, or a text starting with Y, y, T, t or a digit 1-9.
    bool BoolValue() const;
};
typedef std::map<std::string, PropertyValue> PropertyDictionary;

// The system console: the text with a time and process prefix on the
// standard error.
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NSLogv(const char* format, va_list args);

// Numeric version compare ("9.1" against "10.0"): -1, 0 or 1.
int CompareVersionStrings(const std::string& a, const std::string& b);
} // namespace uikit
