/*
 * Keeps one recorded throw per level, made of a start position and a pull, and plays it back as a
 * hint. Awake fills the list from a text file with one colon-separated line per hint, and
 * SaveHints writes it back if something was recorded. Recording and replay both look a hint up by
 * the last group and level numbers in GameSettings. Replay runs as a coroutine that moves the
 * body, draws the pull gradually and then throws, so the level can end between its steps.
 */
#include "managed/game/services/HintRecorder.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Input.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Game
{
using namespace VeltoEngine;

ambrel::String* HintRecorder::hintFilePath = nullptr;

namespace
{
// Does not return, so the parsers below reach their final cast only with text that passed the
// checks.
[[noreturn]] void RaiseCorlib(const char* name, const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", name, message));
}

// Convert.ToInt32 of a field: invariant digits with an optional sign.
int32_t ParseInt(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good
    // number fail below.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // Rejects text with no digits and text with anything left over: both "" and "12x" raise
    // FormatException.
    if (end == begin || *end != '\0')
        RaiseCorlib("FormatException", "Input string was not in a correct format.");
    // ERANGE covers what does not fit a long long; the two comparisons cover what fits there but
    // not in 32 bits, such as 3000000000.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        RaiseCorlib("OverflowException", "Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(value);
}

// A float field, read as a double and narrowed.
float ParseFloat(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin || *end != '\0')
        RaiseCorlib("FormatException", "Input string was not in a correct format.");
    return static_cast<float>(value);
}

} // namespace

// The order of the fields is the file format: FromLine reads them back by index, so the two must
// change together.
ambrel::String* HintRecord::ToLine()
{
    return ambrel::Concat(HintRecorder::kLineTag, ":", group, ":", level, ":", position.x, ":", position.y, ":",
                          position.z, ":", pull.x, ":", pull.y, ":", pull.z);
}

// Splits at every colon and converts by position. For a line "tag:2:7:1.5:0:0:-3:4:0", fields 1
// and 2 give group 2 and level 7, fields 3 to 5 the position (1.5, 0, 0) and fields 6 to 8 the
// pull (-3, 4, 0).
HintRecord* HintRecord::FromLine(ambrel::String* line)
{
    // A null line raises: the text reader below would take it for an empty one.
    if (line == nullptr)
        RaiseNullReference();
    std::vector<std::string> fields(1);
    for (char c : ambrel::StringToUTF8(line))
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    // Nine fields are the tag, two integers and six floats. An empty line splits into one field
    // and raises here; fields past the ninth are ignored.
    if (fields.size() < 9)
        RaiseCorlib("IndexOutOfRangeException", "Index was outside the bounds of the array.");
    auto* record = New<HintRecord>();
    record->group = ParseInt(fields[1]);
    record->level = ParseInt(fields[2]);
    record->position = Vector3{ParseFloat(fields[3]), ParseFloat(fields[4]), ParseFloat(fields[5])};
    record->pull = Vector3{ParseFloat(fields[6]), ParseFloat(fields[7]), ParseFloat(fields[8])};
    return record;
}

void HintRecorder::Ctor()
{
    hintList = ambrel::NewList(ambrel::ClassOf<HintRecord>());
    replayTime = 1.0f;
}

// The path is built on the first call and kept in the static field, so a value put there
// beforehand is used instead.
ambrel::String* HintRecorder::HintFilePath()
{
    if (hintFilePath == nullptr)
        hintFilePath = ambrel::PathCombine(Application::get_dataPath(), ambrel::NewString(kFileName));
    return hintFilePath;
}

void HintRecorder::Awake()
{
    // The object outlives scene loads, so hints recorded in one level stay in the list when the
    // next one loads.
    DontDestroyOnLoad(get_gameObject());
    LoadHints();
}

void HintRecorder::Update()
{
    // The recording and replay keys are development tools.
    if (!Debug::get_isDebugBuild())
        return;
    if (Input::GetKeyDown(kRecordKey) &&
        ambrel::StringToUTF8(Application::get_loadedLevelName()) == SceneNames::kGame)
        RecordHint();
    // Unlike recording, replay is not tied to the game scene, because PlayHint can also throw a
    // body of its own outside a level.
    if (Input::GetKeyDown(kReplayKey))
        PlayHint();
}

void HintRecorder::LoadHints()
{
    std::ifstream file(ambrel::StringToUTF8(HintFilePath()), std::ios::binary);
    if (!file)
    {
        ambrel::ListClear(hintList);
        return;
    }
    recorded = false;
    std::string line;
    while (std::getline(file, line))
    {
        // The file is opened in binary, so a CRLF ending leaves a '\r' on the line. Left there, it
        // would end up in the last float field and make ParseFloat raise.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ambrel::ListAdd(hintList, HintRecord::FromLine(ambrel::NewString(line.c_str())));
    }
}

void HintRecorder::SaveHints()
{
    // Only what was recorded here is written: the shipped file stays as it is.
    if (!recorded)
        return;
    const std::string path = ambrel::StringToUTF8(HintFilePath());
    // The text goes to a side file first and replaces the real one by a rename, so a failed write
    // leaves the previous hints intact.
    const std::string temp = path + ".part";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        for (int32_t i = 0; hintList != nullptr && i < hintList->size; ++i)
            if (auto* record = static_cast<HintRecord*>(ambrel::ListGet(hintList, i)); record != nullptr)
                file << ambrel::StringToUTF8(record->ToLine()) << '\n';
        // Buffered output may fail only when it is flushed, so the stream is tested after this.
        // The enclosing block then closes the file before the rename.
        file.flush();
        if (!file)
        {
            std::remove(temp.c_str());
            ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System.IO", "IOException",
                                               ("Could not write " + path).c_str()));
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        std::remove(temp.c_str());
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System.IO", "IOException",
                                               ("Could not write " + path).c_str()));
    }
    // Cleared only once the rename has succeeded; after a failure the flag is still set and a
    // later call tries again.
    recorded = false;
}

void HintRecorder::RecordHint()
{
    Ref<GameSettings> settings = GameSettings::Instance;
    // A destroyed settings object raises too, before its fields are read.
    if (!settings)
        RaiseNullReference();
    const int32_t group = settings->lastGroupNumber;
    const int32_t level = settings->lastLevelNumber;
    Ref<ThrownBody> body = FindObjectOfType<ThrownBody>();
    if (!body || !body->aiming)
    {
        Debug::LogError(ambrel::NewString(kNotAimingText));
        return;
    }
    // A level that already has a hint gets its record overwritten in place: recording group 2,
    // level 7 twice leaves one entry with the second throw.
    HintRecord* record = FindHint(group, level);
    if (record == nullptr)
    {
        record = New<HintRecord>();
        ambrel::ListAdd(hintList, record);
    }
    record->group = group;
    record->level = level;
    record->position = body->get_transform()->get_position();
    record->pull = body->pull;
    recorded = true;
}

// Returns the first match, so if the file holds two lines for a level, the earlier one is both
// played and overwritten. A missing list counts as no match.
HintRecord* HintRecorder::FindHint(int32_t group, int32_t level)
{
    for (int32_t i = 0; hintList != nullptr && i < hintList->size; ++i)
        if (auto* record = static_cast<HintRecord*>(ambrel::ListGet(hintList, i));
            record != nullptr && record->group == group && record->level == level)
            return record;
    return nullptr;
}

void HintRecorder::PlayHint()
{
    Ref<GameSettings> settings = GameSettings::Instance;
    // A destroyed settings object raises too, before its fields are read.
    if (!settings)
        ambrel::RaiseNullReference();
    const int32_t group = settings->lastGroupNumber;
    const int32_t level = settings->lastLevelNumber;
    HintRecord* record = FindHint(group, level);
    if (record == nullptr)
    {
        std::string text = kNoHintText;
        text.replace(text.find("{0}"), 3, std::to_string(group));
        text.replace(text.find("{1}"), 3, std::to_string(level));
        Debug::LogError(ambrel::NewString(text.c_str()));
        return;
    }
    // In a level the hint throws the launcher's body, as the player does:
    // the level's body, with the level's gravity and throw force.
    if (Ref<LevelController> level = LevelController::FindActive())
    {
        // The body is passed as null because ReplayHint fetches it from the level once one is
        // available. Here level is the controller and hides the number of the same name above.
        StartCoroutine_Auto(ReplayHint(nullptr, record, level).ToEnumerator());
        return;
    }
    auto* clone = As<ThrownBody>(Instantiate(bodyPrefab, record->position, Quaternion::get_identity()));
    // Raised before the replay starts with no body to move.
    if (clone == nullptr)
        ambrel::RaiseNullReference();
    StartCoroutine_Auto(ReplayHint(clone, record, nullptr).ToEnumerator());
}

ambrel::Iterator HintRecorder::ReplayHint(ThrownBody* body, HintRecord* record, LevelController* level)
{
    // With a level, body arrives null and is assigned inside the wait condition; without one, the
    // caller supplies a body already placed at the recorded position.
    if (level != nullptr)
    {
        // A body still in play is waited for, as the player waits for it.
        while (ambrel::IsAlive(level) && level->playing && (body = level->LauncherBody()) == nullptr)
            co_yield nullptr;
        // Still null means the level ended or was destroyed before a body became available.
        if (body == nullptr)
            co_return;
        body->get_transform()->set_position(record->position);
    }
    body->aiming = true;
    co_yield nullptr;
    float elapsed = 0.0f;
    // The pull grows linearly with time: with replayTime 1 and 0.25 seconds elapsed, a quarter of
    // the recorded pull is applied. A replayTime of 0 skips the loop.
    while (elapsed < replayTime)
    {
        elapsed += Time::get_deltaTime();
        co_yield New<WaitForEndOfFrame>();
        // replayTime is a field that can change while the coroutine is suspended, so the division
        // is guarded even though the loop was entered with a positive value.
        float t = replayTime > 0.0f ? elapsed / replayTime : 1.0f;
        // The last step usually overshoots, for example 1.02, and is cut to 1 so the pull never
        // exceeds the recorded one.
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        body->pull = record->pull * t;
    }
    // Sets the full pull also when the loop made no pass.
    body->pull = record->pull;
    co_yield New<WaitForSeconds>(kThrowDelay);
    // The level may have ended, or the body gone, while the pull was drawn.
    if (!ambrel::IsAlive(body) || (level != nullptr && (!ambrel::IsAlive(level) || !level->playing)))
        co_return;
    body->aiming = false;
    body->Throw(body->pull);
}
} // namespace Game

AMBREL_CLASSES(GameHintRecorder)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<HintRecord>(kGameAssembly, kGameNamespace, "HintRecord")
        .Field("group", &HintRecord::group)
        .Field("level", &HintRecord::level)
        .Field("position", &HintRecord::position)
        .Field("pull", &HintRecord::pull)
        .Method<&HintRecord::Ctor>(".ctor")
        .Method<&HintRecord::ToLine>("ToLine")
        .Method<&HintRecord::FromLine>("FromLine");
    // The list is registered as a generic List of HintRecord, matching the element class Ctor
    // creates it with. The recorded flag is marked as not serialized, being state of the running
    // session.
    DefineClass<HintRecorder>(kGameAssembly, kGameNamespace, "HintRecorder")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("bodyPrefab", &HintRecorder::bodyPrefab)
        .FieldOfGenericType("hintList", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{kGameNamespace, "HintRecord"}}, detail::MemberOffset(&HintRecorder::hintList))
        .Field("replayTime", &HintRecorder::replayTime)
        .Field("recorded", &HintRecorder::recorded, kFieldPrivate | kFieldNotSerialized)
        .StaticField("hintFilePath", &HintRecorder::hintFilePath, kFieldPublic | kFieldStatic)
        .Method<&HintRecorder::Ctor>(".ctor")
        .Method<&HintRecorder::HintFilePath>("HintFilePath")
        .Method<&HintRecorder::LoadHints>("LoadHints")
        .Method<&HintRecorder::SaveHints>("SaveHints")
        .Method<&HintRecorder::RecordHint>("RecordHint")
        .Method<&HintRecorder::FindHint>("FindHint")
        .Method<&HintRecorder::PlayHint>("PlayHint")
        .Method<&HintRecorder::ReplayHint>("ReplayHint", kMethodPrivate);
}
