/*
 * Runs a process's main loop, delivers named notifications, reads a folder's key file, and holds
 * small helpers for assertions, property values, logging and version compare. The run loop's state
 * sits behind one mutex: other methods only edit that state, while RunOnce gathers the due work
 * under the lock and runs it unlocked, so callbacks may call back into the loop. Notifications
 * don't pass through the loop; Post calls the observers directly on the caller's thread. A bundle
 * parses its keys when its path is set, and lookups then read the map alone.
 */
#include "Platform/uikit/Foundation.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

namespace uikit
{
// ---- run loop -------------------------------------------------------------------
struct RunLoop::State
{
    // A repeating timer; due is an absolute time on the loop's clock, in the same seconds as
    // NowLocked.
    struct Timer
    {
        TimerId id;
        double interval;
        double due;
        std::function<void()> callback;
    };
    // A one-shot block. The order number keeps the sequence of the requests, which due times alone
    // would lose.
    struct Delayed
    {
        double due;
        uint64_t order;
        std::function<void()> block;
    };

    // Guards every field below. It is not recursive, so no callback may run while it is held.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> blocks;
    std::vector<Timer> timers;
    std::vector<Delayed> delayed;
    TimerId nextTimer = 1;
    uint64_t nextOrder = 0;
    bool stopped = false;
    // While set, the time is manualNow and moves only through AdvanceClock.
    bool manualClock = false;
    double manualNow = 0.0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // The caller holds the mutex, as for NextDueLocked; locking again here would deadlock.
    double NowLocked() const
    {
        if (manualClock)
            return manualNow;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The earliest time something becomes due; negative when nothing waits.
    double NextDueLocked() const
    {
        double next = -1.0;
        for (const Timer& t : timers)
            if (next < 0.0 || t.due < next)
                next = t.due;
        for (const Delayed& d : delayed)
            if (next < 0.0 || d.due < next)
                next = d.due;
        return next;
    }
};

RunLoop::RunLoop() : m_State(new State) {}
// Defined here because the unique_ptr needs the complete State to delete it, and the header only
// declares that type.
RunLoop::~RunLoop() = default;

RunLoop& RunLoop::Main()
{
    // Never deleted, so code that runs during static destruction can still reach the loop.
    static RunLoop* loop = new RunLoop;
    return *loop;
}

void RunLoop::DispatchAsync(std::function<void()> block)
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->blocks.push_back(std::move(block));
    }
    // Wakes a RunOnce asleep in its wait, so a block posted from another thread runs without
    // waiting for the next timer.
    m_State->wake.notify_all();
}

void RunLoop::PerformAfterDelay(double delay, std::function<void()> block)
{
    // Nothing is notified here or in AddTimer: a call on the loop's own thread finds the loop
    // awake, and the next wait takes the new due time into account. A negative delay counts as 0.
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->delayed.push_back({m_State->NowLocked() + std::max(0.0, delay), m_State->nextOrder++, std::move(block)});
}

RunLoop::TimerId RunLoop::AddTimer(double interval, std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    const TimerId id = m_State->nextTimer++;
    // The first firing comes one full interval from now, not at once.
    m_State->timers.push_back({id, interval, m_State->NowLocked() + interval, std::move(callback)});
    return id;
}

void RunLoop::SetTimerInterval(TimerId timer, double interval)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    for (State::Timer& t : m_State->timers)
        if (t.id == timer)
        {
            // Shifts the pending firing by the change, so the time already waited still counts. A
            // timer set at 10 with interval 5 is due at 15; changed to 2, it becomes due at 15 +
            // (2 - 5) = 12. If that is already past, it fires on the next turn.
            t.due += interval - t.interval;
            t.interval = interval;
        }
}

void RunLoop::RemoveTimer(TimerId timer)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    auto& timers = m_State->timers;
    // An unknown id removes nothing. A timer removed by an earlier callback of the same turn no
    // longer fires, since RunOnce looks it up again by id.
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const State::Timer& t) { return t.id == timer; }),
                 timers.end());
}

bool RunLoop::RunOnce(bool wait)
{
    State& s = *m_State;
    std::vector<std::function<void()>> due;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        // With the manual clock a turn never sleeps, since no real time would make anything due;
        // Run then turns without pause.
        if (wait && !s.manualClock)
        {
            // Every condition is tested again after each wake, because a wait may end without
            // cause or because a new block came in.
            for (;;)
            {
                if (s.stopped || !s.blocks.empty())
                    break;
                const double next = s.NextDueLocked();
                const double now = s.NowLocked();
                if (next >= 0.0 && next <= now)
                    break;
                if (next < 0.0)
                    s.wake.wait(lock);
                else
                    s.wake.wait_for(lock, std::chrono::duration<double>(next - now));
            }
        }
        // A stop requested before the turn leaves the due work in place. One requested by a
        // callback lets the rest of this turn run and shows only in the return value.
        if (s.stopped)
            return false;
        const double now = s.NowLocked();
        // Delayed blocks in the order they were asked for, then timers.
        std::sort(s.delayed.begin(), s.delayed.end(),
                  [](const State::Delayed& a, const State::Delayed& b) { return a.order < b.order; });
        // Due blocks leave the list before they run, so each runs once. Blocks asked for with
        // delays 2 and then 1, both due when a late turn comes, run in that order, the longer
        // delay first.
        for (auto it = s.delayed.begin(); it != s.delayed.end();)
        {
            if (it->due <= now)
            {
                due.push_back(std::move(it->block));
                it = s.delayed.erase(it);
            }
            else
                ++it;
        }
        for (State::Timer& t : s.timers)
        {
            // With interval 1.0, due at 5.0 and seen at 7.3, the due time steps through 6.0 and
            // 7.0 to 8.0, while the callback is queued once.
            if (t.due <= now)
            {
                // A late timer fires once and keeps its phase; one due on
                // every turn is due again at once.
                if (t.interval <= kEveryTurn)
                    t.due = now;
                else
                    while (t.due <= now)
                        t.due += t.interval;
                const TimerId id = t.id;
                // Captures the id rather than the timer, whose place in the vector may change
                // before this runs. The callback is copied out under the lock and called after it
                // is released, so it may remove its own timer without destroying the function
                // being executed.
                due.push_back([this, id] {
                    std::function<void()> callback;
                    {
                        std::lock_guard<std::mutex> inner(m_State->mutex);
                        for (State::Timer& live : m_State->timers)
                            if (live.id == id)
                                callback = live.callback;
                    }
                    if (callback)
                        callback();
                });
            }
        }
    }
    for (auto& block : due)
        block();
    // Blocks queued by this turn's callbacks run in the same turn; blocks they
    // queue in turn wait for the next one.
    std::deque<std::function<void()>> blocks;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Swapping takes the whole queue at once; blocks posted while these run go into the
        // emptied queue and can't disturb the iteration.
        blocks.swap(s.blocks);
    }
    for (auto& block : blocks)
        block();
    std::lock_guard<std::mutex> lock(s.mutex);
    return !s.stopped;
}

void RunLoop::Run()
{
    while (RunOnce(true))
    {
    }
}

void RunLoop::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->stopped = true;
    }
    m_State->wake.notify_all();
}

bool RunLoop::IsStopped() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->stopped;
}

// The timer counter and the clock mode are kept, so an id from before the reset never matches a
// new timer.
void RunLoop::Reset()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->stopped = false;
    m_State->blocks.clear();
    m_State->timers.clear();
    m_State->delayed.clear();
}

double RunLoop::Now() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->NowLocked();
}

void RunLoop::UseManualClock(bool manual)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    // The manual clock starts at the present reading, so switching to it causes no jump. A
    // repeated call keeps the time already stepped.
    if (manual && !m_State->manualClock)
        m_State->manualNow = m_State->NowLocked();
    m_State->manualClock = manual;
}

void RunLoop::AdvanceClock(double seconds)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    // Has no effect on Now under the real clock, and switching to manual overwrites the sum.
    m_State->manualNow += seconds;
}

size_t RunLoop::GetPendingBlockCount() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->blocks.size();
}

// ---- notifications --------------------------------------------------------------
NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::AddObserver(const std::string& name, Observer observer)
{
    const ObserverId id = m_NextId++;
    m_Entries.push_back({id, name, std::move(observer)});
    return id;
}

void NotificationCenter::RemoveObserver(ObserverId id)
{
    m_Entries.erase(
        std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.id == id; }),
        m_Entries.end());
}

// Works on copies, so an observer may add or remove entries during the call. One removed during a
// post is still called by that post. The table has no lock, so its users must share one thread.
void NotificationCenter::Post(const Notification& notification)
{
    // Observers added while posting see the next post only.
    std::vector<Observer> observers;
    for (const Entry& e : m_Entries)
        if (e.name == notification.name)
            observers.push_back(e.observer);
    for (Observer& o : observers)
        o(notification);
}

size_t NotificationCenter::GetObserverCount(const std::string& name) const
{
    return static_cast<size_t>(
        std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.name == name; }));
}

void NotificationCenter::RemoveAllObservers()
{
    m_Entries.clear();
}

// ---- bundle ---------------------------------------------------------------------
namespace
{
bool IsDirectoryPath(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Trim(const std::string& s)
{
    // The carriage return is included so that lines ending in CR LF parse like plain ones.
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
} // namespace

Bundle& Bundle::Main()
{
    static Bundle* bundle = new Bundle(std::string());
    return *bundle;
}

std::unique_ptr<Bundle> Bundle::WithPath(const std::string& path)
{
    if (!IsDirectoryPath(path))
        return nullptr;
    return std::make_unique<Bundle>(path);
}

Bundle::Bundle(const std::string& path)
{
    SetBundlePath(path);
}

void Bundle::SetBundlePath(const std::string& path)
{
    m_Path = path;
    // Values put in with SetInfoString are dropped as well. A file that can't be opened leaves the
    // bundle without keys.
    m_Info.clear();
    if (path.empty())
        return;
    std::ifstream in(path + "/Info.txt");
    std::string line;
    while (std::getline(in, line))
    {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        // Splits at the first equals sign, so a value may contain more of them. When a key appears
        // twice, the later line wins.
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(text.substr(0, eq));
        if (!key.empty())
            m_Info[key] = Trim(text.substr(eq + 1));
    }
}

std::string Bundle::GetInfoString(const std::string& key) const
{
    auto it = m_Info.find(key);
    return it == m_Info.end() ? std::string() : it->second;
}

std::vector<std::string> Bundle::GetInfoArray(const std::string& key) const
{
    std::vector<std::string> items;
    const std::string value = GetInfoString(key);
    size_t at = 0;
    // Empty items are dropped: "a, b,,c" gives a, b and c. After a trailing comma, at equals the
    // size, where substr still yields an empty string.
    while (at <= value.size() && !value.empty())
    {
        size_t comma = value.find(',', at);
        if (comma == std::string::npos)
            comma = value.size();
        const std::string item = Trim(value.substr(at, comma - at));
        if (!item.empty())
            items.push_back(item);
        at = comma + 1;
    }
    return items;
}

std::string Bundle::PathForResource(const std::string& name, const std::string& type) const
{
    // Two dots in a row anywhere in the name, even in "a..b", give the empty result.
    if (m_Path.empty() || name.empty() || name.find("..") != std::string::npos)
        return std::string();
    std::string path = m_Path + "/" + name;
    if (!type.empty())
        path += "." + type;
    return IsRegularFile(path) ? path : std::string();
}

bool Bundle::Load()
{
    // Loading only checks that the folder exists at this moment; the keys don't depend on it.
    m_Loaded = IsDirectoryPath(m_Path);
    return m_Loaded;
}

void Bundle::Unload()
{
    m_Loaded = false;
}

// ---- assertions -----------------------------------------------------------------
namespace
{
void DefaultAssertionHandler(const char* method, const char* file, int line, const char* description)
{
    std::fprintf(stderr, "*** Assertion failure in %s, %s:%d\n%s\n", method ? method : "", file ? file : "", line,
                 description ? description : "");
}

// Never null, because SetAssertionHandler puts the default in place of null; HandleFailureInMethod
// calls it unchecked.
AssertionHandler g_AssertionHandler = DefaultAssertionHandler;
UncaughtExceptionHandler g_UncaughtExceptionHandler = nullptr;
} // namespace

void HandleFailureInMethod(const char* method, const char* file, int line, const char* description)
{
    g_AssertionHandler(method, file, line, description);
}

AssertionHandler SetAssertionHandler(AssertionHandler handler)
{
    AssertionHandler previous = g_AssertionHandler;
    g_AssertionHandler = handler ? handler : DefaultAssertionHandler;
    return previous;
}

UncaughtExceptionHandler GetUncaughtExceptionHandler()
{
    return g_UncaughtExceptionHandler;
}

void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    g_UncaughtExceptionHandler = handler;
}

PropertyValue PropertyValue::String(const std::string& s)
{
    PropertyValue v;
    v.kind = kString;
    v.text = s;
    return v;
}

PropertyValue PropertyValue::Number(double n)
{
    PropertyValue v;
    v.kind = kNumber;
    v.number = n;
    return v;
}

PropertyValue PropertyValue::Dict(std::map<std::string, PropertyValue> d)
{
    PropertyValue v;
    v.kind = kDictionary;
    v.dictionary = std::move(d);
    return v;
}

std::string PropertyValue::StringValue() const
{
    if (kind == kString)
        return text;
    if (kind == kNumber)
    {
        char buffer[64];
        // Six significant digits without trailing zeros: 3.0 becomes "3", and 1234567 becomes
        // "1.23457e+06".
        std::snprintf(buffer, sizeof(buffer), "%g", number);
        return buffer;
    }
    return std::string();
}

int PropertyValue::IntValue() const
{
    // Drops the fraction, so 2.9 gives 2. A text is read up to its first non-digit: "12abc" gives
    // 12, and "abc" gives 0.
    if (kind == kNumber)
        return static_cast<int>(number);
    if (kind == kString)
        return std::atoi(text.c_str());
    return 0;
}

bool PropertyValue::BoolValue() const
{
    if (kind == kNumber)
        return number != 0.0;
    if (kind == kString)
    {
        const size_t at = text.find_first_not_of(" \t");
        if (at == std::string::npos)
            return false;
        // Only the first character after the blanks decides, so " Yes" is true and "No" is false.
        const char c = text[at];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

void NSLogv(const char* format, va_list args)
{
    char text[4096];
    // Text beyond 4095 characters is cut off.
    std::vsnprintf(text, sizeof(text), format, args);
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    // Adds a newline only when the text lacks one. The test for an empty text comes first, since
    // its length minus 1 would index outside the buffer.
    std::fprintf(stderr, "%s velto[%d] %s%s", stamp, static_cast<int>(getpid()), text,
                 text[0] != 0 && text[std::strlen(text) - 1] == '\n' ? "" : "\n");
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}

int CompareVersionStrings(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size())
    {
        // A part missing from the shorter string stays 0, so "1.2" equals "1.2.0". Parts compare
        // as numbers: "9.1" against "10.0" is settled by 9 < 10 and gives -1.
        long x = 0, y = 0;
        // A part of more digits than a long holds compares as its maximum.
        constexpr long kMaxPart = 100000000000000L;
        while (i < a.size() && a[i] != '.')
            x = std::min(kMaxPart, x * 10 + (a[i] >= '0' && a[i] <= '9' ? a[i] - '0' : 0)), ++i;
        while (j < b.size() && b[j] != '.')
            y = std::min(kMaxPart, y * 10 + (b[j] >= '0' && b[j] <= '9' ? b[j] - '0' : 0)), ++j;
        if (x != y)
            return x < y ? -1 : 1;
        // Steps over the dots. The index of a finished string moves past its end, which the bounds
        // tests above allow for.
        ++i;
        ++j;
    }
    return 0;
}
} // namespace uikit
