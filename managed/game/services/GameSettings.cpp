/*
 * Holds the player's settings and level progress, reads them from the preferences on awake and
 * writes them back on pause, on quit and when a tutorial is marked as seen. Load takes the
 * progress text through Json, ProgressFromJson and ShapedProgress into groups; Save goes back
 * through ProgressToJson. The flag m_KeepStoredProgress ties the two together: while it is set,
 * Save leaves the stored progress text alone. Groups and levels are looked up by number, counted
 * from 1, which works because each list holds its records in number order without gaps. Methods
 * that change progress do not save by themselves.
 */
#include "managed/game/services/GameSettings.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/services/Json.h"

#include <string>

namespace Game
{
using VeltoEngine::EngineObject;
using VeltoEngine::PlayerPrefs;

GameSettings* GameSettings::Instance = nullptr;
// Filled on first use by SupportedLanguages and shared from then on, so callers must not change
// its elements.
ambrel::ArrayOf<int32_t>* GameSettings::supportedLanguages = nullptr;

namespace
{
// Member names of the progress JSON; the number key serves groups and levels.
constexpr const char* kNumberMember = "number";
// Players' stored progress is written with these names, so changing one would make existing saves
// unreadable.
constexpr const char* kUnlockedMember = "unlocked";
constexpr const char* kLevelsMember = "levels";
constexpr const char* kStateMember = "state";

String* Key(const char* key)
{
    return ambrel::NewString(key);
}

// Only these two can be chosen from the system language, although LanguageCode knows five
// languages.
ambrel::ArrayOf<int32_t>* SupportedLanguages()
{
    if (GameSettings::supportedLanguages == nullptr)
    {
        auto* languages = static_cast<ambrel::ArrayOf<int32_t>*>(
            ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), 2));
        (*languages)[0] = GameSettings::kLanguageRussian;
        (*languages)[1] = GameSettings::kLanguageEnglish;
        GameSettings::supportedLanguages = languages;
    }
    return GameSettings::supportedLanguages;
}

// The list's element, with the list's own range check.
template <typename T> T* At(ambrel::List* list, int32_t number)
{
    // Number 1 is element 0, so number 0 asks for element -1 and fails in the list's range check.
    // A null list raises the managed null reference error instead of crashing here.
    if (list == nullptr)
        VeltoEngine::RaiseNullReference();
    return static_cast<T*>(ambrel::ListGet(list, number - 1));
}

// A null list counts as empty, so loops over it simply do not run.
int32_t Count(ambrel::List* list)
{
    return list != nullptr ? list->size : 0;
}

LevelProgress* NewLevel(int32_t number, int32_t state)
{
    auto* level = VeltoEngine::New<LevelProgress>();
    level->number = number;
    level->state = state;
    return level;
}

// Puts a loaded progress into the table's shape, which the level select, the
// menu and the spawner index by number: groups 1..5 in order, each with levels
// 1..20 in order and states 1..5. The first record of each number in range is
// kept; a group or level without one starts from the first-run progress.
// problems says what was repaired (empty when nothing was).
ambrel::List* ShapedProgress(ambrel::List* loaded, std::string& problems)
{
    constexpr int32_t kGroups = GameSettings::kGroupCount;
    constexpr int32_t kLevels = GameSettings::kLevelsPerGroup;
    // Joins the findings with semicolons. The text does more than inform: if it is not empty, Load
    // keeps the stored progress untouched.
    const auto note = [&problems](const std::string& text) { problems += (problems.empty() ? "" : "; ") + text; };
    // Slot n - 1 holds the first record seen for group n; null means none was found.
    GroupProgress* byNumber[kGroups] = {};
    for (int32_t i = 0; i < Count(loaded); ++i)
    {
        auto* g = static_cast<GroupProgress*>(ambrel::ListGet(loaded, i));
        // A null record gets number 0 and is dropped by the range test below.
        const int32_t number = g != nullptr ? g->number : 0;
        if (number < 1 || number > kGroups || byNumber[number - 1] != nullptr)
            note("group record " + std::to_string(i + 1) + " (number " + std::to_string(number) + ") dropped");
        else
        {
            // Compares the number with the record's place in the stored list. For the numbers 1,
            // 1, 2 the second record is dropped as a duplicate, and group 2 is then noted as out
            // of order because it stands third.
            if (number != i + 1)
                note("group " + std::to_string(number) + " out of order");
            byNumber[number - 1] = g;
        }
    }
    ambrel::List* result = ambrel::NewList(VeltoEngine::ManagedClassOf<GroupProgress>(), kGroups);
    for (int32_t n = 1; n <= kGroups; ++n)
    {
        GroupProgress* stored = byNumber[n - 1];
        if (stored == nullptr)
            note("group " + std::to_string(n) + " missing");
        LevelProgress* levels[kLevels] = {};
        int32_t dropped = 0;
        // For a group that was not stored the loop does not run, and all its levels come from the
        // first-run values.
        for (int32_t i = 0; stored != nullptr && i < Count(stored->levels); ++i)
        {
            auto* l = static_cast<LevelProgress*>(ambrel::ListGet(stored->levels, i));
            // A level record must exist, have a number from 1 to 20 and a state in range, and be
            // the first with its number; otherwise it only adds to the dropped count.
            const bool fits = l != nullptr && l->number >= 1 && l->number <= kLevels &&
                              l->state >= LevelProgress::kLocked && l->state <= 5 && levels[l->number - 1] == nullptr;
            if (fits)
                levels[l->number - 1] = l;
            dropped += fits ? 0 : 1;
        }
        // The result is built from new objects, with just the numbers, states and unlocked flags
        // taken over from the loaded ones.
        auto* group = VeltoEngine::New<GroupProgress>();
        group->number = n;
        // A missing group 1 comes back unlocked, since play needs a place to start; any other
        // missing group comes back locked.
        group->unlocked = stored != nullptr ? stored->unlocked : n == 1;
        group->levels = ambrel::NewList(VeltoEngine::ManagedClassOf<LevelProgress>(), kLevels);
        int32_t missing = 0;
        for (int32_t l = 1; l <= kLevels; ++l)
        {
            // Counted only for groups that were stored, as an absent group has its own note
            // already. If group 2 was stored without level 7, that level becomes locked and the
            // note says one level came from the first run.
            missing += stored != nullptr && levels[l - 1] == nullptr ? 1 : 0;
            const int32_t first = l == 1 ? LevelProgress::kOpen : LevelProgress::kLocked;
            ambrel::ListAdd(group->levels, NewLevel(l, levels[l - 1] != nullptr ? levels[l - 1]->state : first));
        }
        if (dropped > 0)
            note("group " + std::to_string(n) + ": " + std::to_string(dropped) + " level records dropped");
        if (missing > 0)
            note("group " + std::to_string(n) + ": " + std::to_string(missing) + " levels from the first run");
        ambrel::ListAdd(result, group);
    }
    return result;
}

// Gives the class name, a colon and the message, or the class name alone when the exception
// carries no message.
std::string MessageOf(const ambrel::ManagedException& e)
{
    auto* exception = static_cast<ambrel::Exception*>(e.GetObject());
    std::string text = exception->klass->name;
    if (exception->message != nullptr)
        text += ": " + ambrel::StringToUTF8(exception->message);
    return text;
}
} // namespace

// Values before Load has run. Load has its own defaults for absent keys, and they can differ:
// extraThrows is 20 here but becomes 0 after a load without a stored value. menuEntryMode is not
// touched by Load.
void GameSettings::Ctor()
{
    musicVolume = 0.5f;
    soundVolume = 0.5f;
    language = kLanguageRussian;
    extraThrows = 20;
    ratingPromptState = 0;
    lastGroupNumber = 1;
    lastLevelNumber = 1;
    hints = 5;
    coins = 0;
    menuEntryMode = 0;
}

void GameSettings::Awake()
{
    if (ambrel::IsAlive(Instance))
    {
        // A duplicate leaves before Load, so its fields keep the constructor's values.
        // SaveIfCurrent and SaveOnPause keep those from being written.
        EngineObject::Destroy(get_gameObject());
        return;
    }
    Instance = this;
    EngineObject::DontDestroyOnLoad(get_gameObject());
    Load();
}

void GameSettings::Start()
{
    // The language is known by now, because Load ran in Awake.
    ApplyLanguage();
}

void GameSettings::OnApplicationPause(bool paused)
{
    SaveOnPause(paused);
}

void GameSettings::OnApplicationQuit()
{
    SaveIfCurrent();
}

// A system set to Spanish gets English here, since Spanish is not in the supported list.
int32_t GameSettings::DefaultLanguage(int32_t systemLanguage)
{
    ambrel::ArrayOf<int32_t>* supported = SupportedLanguages();
    for (uintptr_t i = 0; i < supported->length; ++i)
        if ((*supported)[i] == systemLanguage)
            return systemLanguage;
    return kLanguageEnglish;
}

void GameSettings::Load()
{
    // Used only when no language is stored; a stored choice wins over the system's.
    const int32_t fallbackLanguage = DefaultLanguage(VeltoEngine::Application::get_systemLanguage());
    String* progress = PlayerPrefs::GetString(Key(kProgressKey), nullptr);
    musicVolume = PlayerPrefs::GetFloat(Key(kMusicVolumeKey), 0.5f);
    soundVolume = PlayerPrefs::GetFloat(Key(kSoundVolumeKey), 0.5f);
    extraThrows = PlayerPrefs::GetInt(Key(kExtraThrowsKey), 0);
    lastGroupNumber = PlayerPrefs::GetInt(Key(kLastGroupKey), 1);
    lastLevelNumber = PlayerPrefs::GetInt(Key(kLastLevelKey), 1);
    language = PlayerPrefs::GetInt(Key(kLanguageKey), fallbackLanguage);
    ratingPromptState = PlayerPrefs::GetInt(Key(kRatingPromptStateKey), 0);
    // Written in the invariant form; a text that does not read (an older
    // culture's form) counts as now rather than stopping the load.
    const std::string now = ambrel::DateTimeToString(ambrel::DateTimeNow());
    // With no stored date the default is the current time in text form, so it passes through the
    // same parsing as a stored one.
    String* date = PlayerPrefs::GetString(Key(kRatingPromptDateKey), ambrel::NewString(now.c_str()));
    if (!ambrel::DateTimeTryParse(date != nullptr ? ambrel::StringToUTF8(date) : now, &ratingPromptDate))
        ratingPromptDate = ambrel::DateTimeNow();
    hints = PlayerPrefs::GetInt(Key(kHintsKey), 5);
    coins = PlayerPrefs::GetInt(Key(kCoinsKey), 0);
    tutorialsSeen = PlayerPrefs::GetString(Key(kTutorialsSeenKey), ambrel::NewString(""));

    // Cleared first, so that a decision from an earlier load does not carry over when ClearAll
    // loads again.
    m_KeepStoredProgress = false;
    if (progress == nullptr || progress->length == 0)
        CreateDefaultProgress();
    else
    {
        ambrel::List* loaded = nullptr;
        std::string problem;
        try
        {
            Object* json = Json::Deserialize(progress);
            // Text that parses but is not a list leaves loaded null with an empty problem, and the
            // warning below then has no detail.
            if (Json::IsList(json))
                loaded = ProgressFromJson(json);
        }
        catch (const ambrel::ManagedException& e)
        {
            problem = MessageOf(e);
            loaded = nullptr;
        }
        // An empty list is treated like unreadable text rather than repaired, since it holds no
        // progress to keep.
        if (loaded != nullptr && loaded->size > 0)
        {
            std::string repaired;
            groups = ShapedProgress(loaded, repaired);
            if (!repaired.empty())
            {
                // As with a text that does not read: the stored one stays
                // until the progress is changed on purpose.
                VeltoEngine::Debug::LogWarning(ambrel::Concat(kRepairedProgressText, repaired));
                m_KeepStoredProgress = true;
            }
        }
        else
        {
            // Play goes on from the first-run progress, but the stored text
            // stays as it is until the progress is changed on purpose.
            VeltoEngine::Debug::LogWarning(ambrel::Concat(kBadProgressText, problem));
            CreateDefaultProgress();
            // Has to follow CreateDefaultProgress, which clears the flag. In the other order the
            // next Save would write the first-run progress over the stored text.
            m_KeepStoredProgress = true;
        }
    }
    // Runs after groups is settled, because the current and selected pointers refer to objects
    // inside that list.
    FindCurrent();
    selectedGroup = currentGroup;
    selectedLevel = currentLevel;
}

void GameSettings::Save()
{
    // Only the progress is held back by the flag; the volumes, counters and other settings below
    // are written on every save.
    if (groups != nullptr && !m_KeepStoredProgress)
        PlayerPrefs::SetString(Key(kProgressKey), Json::Serialize(ProgressToJson(groups)));
    PlayerPrefs::SetFloat(Key(kSoundVolumeKey), soundVolume);
    PlayerPrefs::SetFloat(Key(kMusicVolumeKey), musicVolume);
    PlayerPrefs::SetInt(Key(kExtraThrowsKey), extraThrows);
    PlayerPrefs::SetInt(Key(kLanguageKey), language);
    PlayerPrefs::SetInt(Key(kLastGroupKey), lastGroupNumber);
    PlayerPrefs::SetInt(Key(kLastLevelKey), lastLevelNumber);
    PlayerPrefs::SetInt(Key(kHintsKey), hints);
    PlayerPrefs::SetInt(Key(kCoinsKey), coins);
    PlayerPrefs::SetString(Key(kTutorialsSeenKey), tutorialsSeen != nullptr ? tutorialsSeen : ambrel::NewString(""));
    PlayerPrefs::SetInt(Key(kRatingPromptStateKey), ratingPromptState);
    PlayerPrefs::SetString(Key(kRatingPromptDateKey),
                           ambrel::NewString(ambrel::DateTimeToString(ratingPromptDate).c_str()));
    PlayerPrefs::Save();
}

bool GameSettings::TutorialSeen(String* levelName)
{
    // An empty name is never marked; a stored list may still hold an empty entry.
    if (levelName == nullptr || levelName->length == 0 || tutorialsSeen == nullptr)
        return false;
    // The list is stored as names that each end in a comma. With L1,L12, stored, the search for
    // ,L1, in ,L1,L12, finds L1, while L2 is not found inside L12. Names therefore must not
    // contain a comma.
    const std::string seen = "," + ambrel::StringToUTF8(tutorialsSeen);
    return seen.find("," + ambrel::StringToUTF8(levelName) + ",") != std::string::npos;
}

// A name already present is not added twice and causes no save. A new one is appended and all
// settings are saved at once.
void GameSettings::MarkTutorialSeen(String* levelName)
{
    if (levelName == nullptr || levelName->length == 0 || TutorialSeen(levelName))
        return;
    const std::string seen = tutorialsSeen != nullptr ? ambrel::StringToUTF8(tutorialsSeen) : std::string();
    tutorialsSeen = ambrel::NewString((seen + ambrel::StringToUTF8(levelName) + ",").c_str());
    Save();
}

void GameSettings::ClearAll()
{
    // Removes every preference, not just the keys of this class, so the achievement progress kept
    // there goes as well.
    PlayerPrefs::DeleteAll();
    // The fields go back to what a first run reads, so that a later Save
    // does not write the old values back.
    Load();
}

void GameSettings::SaveIfCurrent()
{
    // Only the instance that loaded the preferences may write them; a duplicate about to be
    // destroyed still holds constructor values.
    if (Ref<GameSettings>(Instance) == this)
        Save();
}

void GameSettings::SaveOnPause(bool paused)
{
    // Saves when the application is paused, not when it resumes.
    if (Ref<GameSettings>(Instance) == this && paused)
        Save();
}

// Returns null for a language without a code here, and ApplyLanguage then leaves the current
// language as it is.
const char* GameSettings::LanguageCode(int32_t value)
{
    switch (value)
    {
        case kLanguageEnglish:
            return "en";
        case kLanguageRussian:
            return "ru";
        case kLanguageSpanish:
            return "es";
        case kLanguageChineseSimplified:
            return "zh-Hans";
        case kLanguageChineseTraditional:
            return "zh-Hant";
        default:
            return nullptr;
    }
}

void GameSettings::ApplyLanguage()
{
    const char* code = LanguageCode(language);
    if (code == nullptr)
        return;
    ChangeLanguage(ambrel::NewString(code));
}

void GameSettings::ChangeLanguage(String* code)
{
    // A code without language data is the kit's to report; it keeps the
    // current language.
    languageManager->ChangeLanguage(code);
}

int32_t GameSettings::GroupCount()
{
    return Count(groups);
}

// Group numbers start at 1; a number outside the list raises the list's range error rather than
// returning null.
GroupProgress* GameSettings::GetGroup(int32_t group)
{
    return At<GroupProgress>(groups, group);
}

LevelProgress* GameSettings::GetLevel(int32_t group, int32_t level)
{
    return At<LevelProgress>(GetGroup(group)->levels, level);
}

// Counts as a change on purpose, so the next Save may replace a stored text that was being kept.
// currentGroup does not move until FindCurrent runs again, and the caller has to save.
void GameSettings::SetGroupUnlocked(int32_t group, bool unlocked)
{
    GetGroup(group)->unlocked = unlocked;
    m_KeepStoredProgress = false;
}

void GameSettings::RaiseLevelState(int32_t group, int32_t level, int32_t state)
{
    LevelProgress* progress = GetLevel(group, level);
    // A state never goes down: a level at 4 stays at 4 when 3 is passed in, so replaying a level
    // with a worse result loses nothing.
    if (progress->state < state)
        progress->state = state;
    m_KeepStoredProgress = false;
}

// Group 0 means the sum over all unlocked groups, any other value a single group. A locked group
// counts as 0 in both cases.
int32_t GameSettings::CountStars(int32_t group)
{
    auto starsOf = [](GroupProgress* g)
    {
        int32_t stars = 0;
        for (int32_t i = 0; i < Count(g->levels); ++i)
            stars += static_cast<LevelProgress*>(ambrel::ListGet(g->levels, i))->Stars();
        return stars;
    };
    if (group != 0)
    {
        GroupProgress* g = GetGroup(group);
        return g->unlocked ? starsOf(g) : 0;
    }
    int32_t stars = 0;
    for (int32_t i = 0; i < Count(groups); ++i)
        if (auto* g = static_cast<GroupProgress*>(ambrel::ListGet(groups, i)); g->unlocked)
            stars += starsOf(g);
    return stars;
}

bool GameSettings::OpenGroupsByStars()
{
    // Counted once before the loop, so the groups opened in this call are all measured against the
    // same total.
    const int32_t stars = CountStars(0);
    bool opened = false;
    // Starts at 2 because the first group is open from the first run. Several groups can open in
    // one call, and the result tells the caller that at least one did.
    for (int32_t g = 2; g <= GroupCount(); ++g)
        if (!GetGroup(g)->unlocked && stars >= StarsToOpen(g))
        {
            SetGroupUnlocked(g, true);
            opened = true;
        }
    return opened;
}

// Builds 5 groups of 20 levels. Only group 1 is unlocked, but level 1 is open in every group, so
// unlocking a group later gives the player a level to start with.
void GameSettings::CreateDefaultProgress()
{
    groups = ambrel::NewList(VeltoEngine::ManagedClassOf<GroupProgress>(), kGroupCount);
    for (int32_t g = 1; g <= kGroupCount; ++g)
    {
        auto* group = VeltoEngine::New<GroupProgress>();
        group->number = g;
        group->unlocked = g == 1;
        group->levels = ambrel::NewList(VeltoEngine::ManagedClassOf<LevelProgress>(), kLevelsPerGroup);
        for (int32_t l = 1; l <= kLevelsPerGroup; ++l)
            ambrel::ListAdd(group->levels, NewLevel(l, l == 1 ? LevelProgress::kOpen : LevelProgress::kLocked));
        ambrel::ListAdd(groups, group);
    }
    // This progress may be saved; Load sets the flag again when it falls back to it because of a
    // bad text.
    m_KeepStoredProgress = false;
}

// Picks the unlocked group with the highest number, then the highest open level inside it. With
// groups 1 and 2 unlocked and levels 1 to 3 open in group 2, that is group 2 and level 3. It has
// to run again after groups is replaced.
void GameSettings::FindCurrent()
{
    currentGroup = nullptr;
    currentLevel = nullptr;
    for (int32_t i = 0; i < Count(groups); ++i)
    {
        auto* g = static_cast<GroupProgress*>(ambrel::ListGet(groups, i));
        if (g->unlocked && (currentGroup == nullptr || g->number > currentGroup->number))
            currentGroup = g;
    }
    // With no unlocked group both pointers stay null, and readers have to expect that.
    if (currentGroup == nullptr)
        return;
    for (int32_t i = 0; i < Count(currentGroup->levels); ++i)
    {
        auto* l = static_cast<LevelProgress*>(ambrel::ListGet(currentGroup->levels, i));
        if (l->state >= LevelProgress::kOpen && (currentLevel == nullptr || l->number > currentLevel->number))
            currentLevel = l;
    }
}

// Gives a list of objects such as {"number":1,"unlocked":true,"levels":[{"number":1,"state":5}]}.
// The list itself must not be null, which Save checks first; a group without a level list is
// written with an empty one.
ambrel::List* GameSettings::ProgressToJson(Ref<ambrel::List> groups)
{
    ambrel::List* result = Json::NewArray();
    for (int32_t i = 0; i < groups->size; ++i)
    {
        auto* g = static_cast<GroupProgress*>(ambrel::ListGet(groups, i));
        ambrel::Dictionary* group = Json::NewObject();
        Json::SetMember(group, kNumberMember, Json::BoxInt64(g->number));
        Json::SetMember(group, kUnlockedMember, Json::BoxBool(g->unlocked));
        ambrel::List* levels = Json::NewArray();
        for (int32_t j = 0; j < Count(g->levels); ++j)
        {
            auto* l = static_cast<LevelProgress*>(ambrel::ListGet(g->levels, j));
            ambrel::Dictionary* level = Json::NewObject();
            Json::SetMember(level, kNumberMember, Json::BoxInt64(l->number));
            Json::SetMember(level, kStateMember, Json::BoxInt64(l->state));
            ambrel::ListAdd(levels, level);
        }
        Json::SetMember(group, kLevelsMember, levels);
        ambrel::ListAdd(result, group);
    }
    return result;
}

// Takes numbers and states as they stand, without range checks; ShapedProgress does those
// afterwards. A managed exception raised on the way ends the whole read and is caught in Load.
ambrel::List* GameSettings::ProgressFromJson(Object* json)
{
    ambrel::List* result = ambrel::NewList(VeltoEngine::ManagedClassOf<GroupProgress>());
    if (!Json::IsList(json))
        return result;
    auto* elements = static_cast<ambrel::List*>(json);
    for (int32_t i = 0; i < elements->size; ++i)
    {
        Object* element = ambrel::ListGet(elements, i);
        auto* group = VeltoEngine::New<GroupProgress>();
        group->number = Json::ToInt32(Json::RequireMember(element, kNumberMember));
        group->unlocked = Json::ToBoolean(Json::RequireMember(element, kUnlockedMember));
        group->levels = ambrel::NewList(VeltoEngine::ManagedClassOf<LevelProgress>());
        Object* levels = Json::RequireMember(element, kLevelsMember);
        // If levels is not a list, the group is kept with no levels, and ShapedProgress then fills
        // all 20 from the first-run values and notes it.
        if (Json::IsList(levels))
        {
            auto* list = static_cast<ambrel::List*>(levels);
            for (int32_t j = 0; j < list->size; ++j)
            {
                Object* level = ambrel::ListGet(list, j);
                ambrel::ListAdd(group->levels, NewLevel(Json::ToInt32(Json::RequireMember(level, kNumberMember)),
                                                        Json::ToInt32(Json::RequireMember(level, kStateMember))));
            }
        }
        ambrel::ListAdd(result, group);
    }
    return result;
}
} // namespace Game

AMBREL_MANAGED_NAME(ambrel::DateTime, "System", "DateTime")

AMBREL_CLASSES(GameSettings)
{
    using namespace ambrel;
    using namespace Game;
    // LevelProgress and GroupProgress are marked serializable because the serialized groups field
    // is made of them.
    DefineClass<LevelProgress>(kGameAssembly, kGameNamespace, "LevelProgress")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("number", &LevelProgress::number)
        .Field("state", &LevelProgress::state);
    DefineClass<GroupProgress>(kGameAssembly, kGameNamespace, "GroupProgress")
        .Flags(kTypePublic | kTypeSerializable)
        .Field("number", &GroupProgress::number)
        .Field("unlocked", &GroupProgress::unlocked)
        .FieldOfGenericType("levels", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{kGameNamespace, "LevelProgress"}}, detail::MemberOffset(&GroupProgress::levels));
    // The current and selected pointers are left out of serialization, as Load sets them again to
    // objects inside groups. The ContextMenu attribute names no method and belongs to the entry
    // before it, so it must stay directly after ClearAll.
    DefineClass<GameSettings>(kGameAssembly, kGameNamespace, "GameSettings")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("Instance", &GameSettings::Instance)
        .StaticField("supportedLanguages", &GameSettings::supportedLanguages)
        .Field("musicVolume", &GameSettings::musicVolume)
        .Field("soundVolume", &GameSettings::soundVolume)
        .Field("language", &GameSettings::language)
        .Field("extraThrows", &GameSettings::extraThrows)
        .Field("ratingPromptState", &GameSettings::ratingPromptState)
        .Field("ratingPromptDate", &GameSettings::ratingPromptDate)
        .Field("lastGroupNumber", &GameSettings::lastGroupNumber)
        .Field("lastLevelNumber", &GameSettings::lastLevelNumber)
        .Field("hints", &GameSettings::hints)
        .Field("coins", &GameSettings::coins)
        .Field("tutorialsSeen", &GameSettings::tutorialsSeen, kFieldPublic | kFieldNotSerialized)
        .Field("menuEntryMode", &GameSettings::menuEntryMode, kFieldPublic | kFieldNotSerialized)
        .Field("languageManager", &GameSettings::languageManager)
        .FieldOfGenericType("groups", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{kGameNamespace, "GroupProgress"}}, detail::MemberOffset(&GameSettings::groups))
        .Field("currentGroup", &GameSettings::currentGroup, kFieldPublic | kFieldNotSerialized)
        .Field("currentLevel", &GameSettings::currentLevel, kFieldPublic | kFieldNotSerialized)
        .Field("selectedGroup", &GameSettings::selectedGroup, kFieldPublic | kFieldNotSerialized)
        .Field("selectedLevel", &GameSettings::selectedLevel, kFieldPublic | kFieldNotSerialized)
        .Field("m_KeepStoredProgress", &GameSettings::m_KeepStoredProgress, kFieldPrivate | kFieldNotSerialized)
        .Method<&GameSettings::Ctor>(".ctor")
        .Method<&GameSettings::Load>("Load")
        .Method<&GameSettings::Save>("Save")
        .Method<&GameSettings::ClearAll>("ClearAll")
        .MethodAttribute("VeltoEngine", "ContextMenu")
        .Method<&GameSettings::SaveIfCurrent>("SaveIfCurrent")
        .Method<&GameSettings::SaveOnPause>("SaveOnPause")
        .Method<&GameSettings::ApplyLanguage>("ApplyLanguage")
        .Method<&GameSettings::GroupCount>("GroupCount")
        .Method<&GameSettings::TutorialSeen>("TutorialSeen")
        .Method<&GameSettings::MarkTutorialSeen>("MarkTutorialSeen")
        .Method<&GameSettings::GetGroup>("GetGroup")
        .Method<&GameSettings::GetLevel>("GetLevel")
        .Method<&GameSettings::SetGroupUnlocked>("SetGroupUnlocked")
        .Method<&GameSettings::RaiseLevelState>("RaiseLevelState")
        .Method<&GameSettings::CountStars>("CountStars")
        .Method<&GameSettings::OpenGroupsByStars>("OpenGroupsByStars")
        .Method<&GameSettings::CreateDefaultProgress>("CreateDefaultProgress")
        .Method<&GameSettings::FindCurrent>("FindCurrent")
        .Method<&GameSettings::ProgressToJson>("ProgressToJson")
        .Method<&GameSettings::ProgressFromJson>("ProgressFromJson");
}
