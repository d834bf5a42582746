/*
 * Turns messenger events, or checks made on every frame, into progress on a tracker's
 * AchievementRecord. An event-driven tracker registers its handler in Start through Listen; the
 * handler checks the event's argument where it needs one and calls AddStep or AddProgress on the
 * record, which saves the result. The play-time and all-complete trackers poll in Update instead.
 * Win counts and play time also live in PlayerPrefs, under the tracker object's name plus a
 * suffix: they are loaded in Start and written back in OnDestroy, while skin marks are keyed by
 * skin id and written at once.
 */
#include "managed/game/services/AchievementTrackers.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/services/Achievements.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Json.h"
#include "managed/game/services/Skins.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;

namespace
{
// Builds an exception of the named core-library class and raises it. It does not return, so
// callers go straight on after a failed check without an else branch.
[[noreturn]] void RaiseCorlib(const char* nameSpace, const char* name, const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), nameSpace, name, message));
}

// Progress is a fraction, and a record counts as done at 1 or above.
bool RecordComplete(Ref<AchievementRecord> record)
{
    return record->GetProgress() >= 1.0f;
}

// An object named Marathon keeps its play time under "Marathon_playTime". Trackers of one class on
// objects with the same name share a key, and renaming an object leaves its saved state behind.
String* Key(EngineObject* object, const char* suffix)
{
    VELTO_ASSERT(object != nullptr);
    return ambrel::Concat(object->get_name(), suffix);
}

// Works in one pass from left to right. The search resumes at the cut, so a match that the cut
// itself joins with earlier text stays: erasing "ab" from "aabb" leaves "ab". The part must not be
// empty, because an empty match removes nothing and the loop would not end.
void EraseAll(std::string& text, const std::string& part)
{
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    // Text of nothing but blanks leaves here; substr would throw if it were given npos as its
    // start.
    if (first == std::string::npos)
        return std::string();
    // Both positions are inclusive, hence the + 1: for " 12 " they are 1 and 2, which gives a
    // length of 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The argument as the text it must be.
String* ArgumentString(Ref<Object> argument)
{
    // The class is compared before the cast because static_cast checks nothing at run time.
    if (argument->klass != ambrel::ClassOf<String>())
        RaiseCorlib("System", "InvalidCastException", "The level-won argument is not a text.");
    return static_cast<String*>(argument.Get());
}

// "G2_L7(Clone)" becomes "G2_L7". Handlers use this native form to cut the text further; LevelText
// wraps the same result in a managed string.
std::string LevelTextOf(Object* argument)
{
    std::string text = ambrel::StringToUTF8(ArgumentString(argument));
    EraseAll(text, AchievementTracker::kCloneSuffix);
    return text;
}

// Accepts surrounding blanks and one leading sign. Empty text, a lone sign or any other character
// raises FormatException, and a number outside the 32-bit range raises OverflowException.
int32_t ParseInt32(const std::string& text)
{
    const std::string digits = Trimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < digits.size() && (digits[i] == '-' || digits[i] == '+'))
        negative = digits[i++] == '-';
    if (i == digits.size())
        RaiseCorlib("System", "FormatException", "Input string was not in a correct format.");
    int64_t value = 0;
    for (; i < digits.size(); ++i)
    {
        if (digits[i] < '0' || digits[i] > '9')
            RaiseCorlib("System", "FormatException", "Input string was not in a correct format.");
        value = value * 10 + (digits[i] - '0');
        // One past INT32_MAX passes here because -2147483648 has that magnitude; the check after
        // the sign is applied rejects it for positive input. Testing inside the loop also keeps
        // value far from the 64-bit limit, however many digits follow.
        if (value > int64_t(INT32_MAX) + 1)
            RaiseCorlib("System", "OverflowException", "Value was either too large or too small for an Int32.");
    }
    value = negative ? -value : value;
    if (value > INT32_MAX)
        RaiseCorlib("System", "OverflowException", "Value was either too large or too small for an Int32.");
    return static_cast<int32_t>(value);
}

// Dictionary values are objects, so a count is boxed as System.Int32, the type that OnLevelWon and
// SaveCounts unbox.
Object* BoxInt(int32_t value)
{
    return ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &value);
}
} // namespace

String* AchievementTracker::LevelText(Object* argument)
{
    return ambrel::NewString(LevelTextOf(argument).c_str());
}

// The handler is passed by name, so renaming one also means changing the string in its Start and
// its entry in the class table below.
void AchievementTracker::Listen(const char* eventName, const char* methodName)
{
    GameMessenger::AddListener(eventName, get_gameObject(), GameMessenger::Callback(this, methodName));
}

// ---- counting trackers --------------------------------------------------------------------------------
void ThrowTracker::Start()
{
    Listen(GameMessenger::ThrowEvent, "OnThrow");
}
void ThrowTracker::OnThrow(Object*)
{
    // The record gets the target count, not a fraction such as 0.1, so it can work in whole steps
    // and rounding errors do not add up.
    record->AddStep(count);
}

void ContactTracker::Start()
{
    Listen(GameMessenger::ContactEvent, "OnContact");
}
void ContactTracker::OnContact(Object*)
{
    record->AddStep(count);
}

void TargetHitTracker::Start()
{
    Listen(GameMessenger::TargetHitEvent, "OnTargetHit");
}
void TargetHitTracker::OnTargetHit(Object*)
{
    record->AddStep(count);
}

void HintUsedTracker::Start()
{
    Listen(GameMessenger::HintUsedEvent, "OnHintUsed");
}
void HintUsedTracker::OnHintUsed(Object*)
{
    // A whole unit of progress: a single hint is enough to complete the record.
    record->AddProgress(1.0f);
}

// ---- skins -------------------------------------------------------------------------------------------------
namespace
{
SkinItem* SkinOf(Ref<Object> argument)
{
    if (argument->klass != ambrel::ClassOf<SkinItem>())
        RaiseCorlib("System", "InvalidCastException", "The selected item is not a skin.");
    return static_cast<SkinItem*>(argument.Get());
}

String* MarkKey(Ref<SkinItem> item)
{
    // A skin without an id has no mark: it raises, though joining would not.
    if (item->id == nullptr)
        RaiseNullReference();
    return ambrel::Concat(item->id, SkinsTracker::kMarkSuffix);
}
} // namespace

void SkinChoiceTracker::Start()
{
    Listen(GameMessenger::ItemSelectedEvent, "OnItemSelected");
}
void SkinChoiceTracker::OnItemSelected(Object* argument)
{
    SkinItem* item = SkinOf(argument);
    // Choosing any skin but the default one completes the record; going back to the default adds
    // nothing.
    if (!ambrel::StringEquals(item->id, kDefaultSkinId))
        record->AddProgress(1.0f);
}

void SkinsTracker::Start()
{
    Listen(GameMessenger::ItemSelectedEvent, "OnItemSelected");
}
void SkinsTracker::OnItemSelected(Object* argument)
{
    SkinItem* item = SkinOf(argument);
    // The mark is written before the check below, so the skin just chosen counts in it. It also
    // outlasts the session when the check raises or finds a skin still unmarked.
    PlayerPrefs::SetInt(MarkKey(item), 1);
    PlayerPrefs::Save();
    Ref<SkinCollection> collection = FindObjectOfType<SkinCollection>();
    // A destroyed collection raises too, and so does one without skins.
    if (!collection || collection->skins == nullptr)
        RaiseNullReference();
    // Only the presence of a key matters, not its value. One unmarked skin ends the check; since
    // marks persist, the choices may be spread over several sessions. An empty array passes.
    for (uintptr_t i = 0; i < collection->skins->length; ++i)
        if (!PlayerPrefs::HasKey(MarkKey((*collection->skins)[i])))
            return;
    record->AddProgress(1.0f);
}

// ---- levels ----------------------------------------------------------------------------------------------
void LevelWonTracker::Start()
{
    Listen(GameMessenger::LevelWonEvent, "OnLevelWon");
}
void LevelWonTracker::OnLevelWon(Object* argument)
{
    const std::string won = Trimmed(LevelTextOf(argument));
    // The null test comes first, so a tracker without a configured name matches no level. The
    // comparison is exact, including case.
    if (levelName != nullptr && won == ambrel::StringToUTF8(levelName))
        record->AddProgress(1.0f);
}

void LevelRepeatTracker::Ctor()
{
    // The dictionary has to exist before Start merges the saved counts into it and before
    // OnLevelWon looks a level up.
    winCounts = ambrel::NewDictionary(ambrel::ClassOf<String>(), ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"));
}

void LevelRepeatTracker::Start()
{
    Listen(GameMessenger::LevelWonEvent, "OnLevelWon");
    String* key = Key(this, kCountsSuffix);
    if (!PlayerPrefs::HasKey(key))
        return;
    Object* stored = Json::Deserialize(PlayerPrefs::GetString(key));
    // Stored text that does not parse to a JSON object is ignored, and counting begins with no
    // entries.
    if (!Json::IsDictionary(stored))
        return;
    auto* members = static_cast<ambrel::Dictionary*>(stored);
    // SaveCounts writes 64-bit numbers, so each value is converted and boxed again as Int32.
    // OnLevelWon reads the box as int32_t and depends on that type.
    for (int32_t i = 0; i < ambrel::DictionaryCount(members); ++i)
        ambrel::DictionarySet(winCounts, ambrel::DictionaryKeyAt(members, i),
                              BoxInt(Json::ToInt32(ambrel::DictionaryValueAt(members, i))));
}

void LevelRepeatTracker::OnLevelWon(Object* argument)
{
    // Once the record is complete the counts no longer change.
    if (RecordComplete(record))
        return;
    String* key = ArgumentString(argument);
    Object* boxed = nullptr;
    int32_t wins = 0;
    // A level not seen before, or one stored with a null value, starts from zero wins.
    if (ambrel::DictionaryTryGetValue(winCounts, key, &boxed) && boxed != nullptr)
        wins = *static_cast<int32_t*>(ambrel::Unbox(boxed));
    ++wins;
    ambrel::DictionarySet(winCounts, key, BoxInt(wins));
    // The limit has to be exceeded: with a winLimit of 3, the fourth win of the same level
    // completes the record. Wins of different levels are not added together.
    if (wins > winLimit)
        record->AddProgress(1.0f);
}

// Writes the whole dictionary over the earlier text. Nothing is lost by that as long as Start has
// merged the earlier counts first.
void LevelRepeatTracker::SaveCounts()
{
    ambrel::Dictionary* json = Json::NewObject();
    for (int32_t i = 0; i < ambrel::DictionaryCount(winCounts); ++i)
    {
        const int32_t wins = *static_cast<int32_t*>(ambrel::Unbox(ambrel::DictionaryValueAt(winCounts, i)));
        ambrel::DictionarySet(json, ambrel::DictionaryKeyAt(winCounts, i), Json::BoxInt64(wins));
    }
    PlayerPrefs::SetString(Key(this, kCountsSuffix), Json::Serialize(json));
    PlayerPrefs::Save();
}

void LevelRepeatTracker::OnDestroy()
{
    // OnLevelWon changes the counts in memory only; this call carries them over to the next
    // session.
    SaveCounts();
}

void GroupStarsTracker::Start()
{
    Listen(GameMessenger::LevelWonEvent, "OnLevelWon");
}
void GroupStarsTracker::OnLevelWon(Object* argument)
{
    // For "G2_L7(Clone)" the suffix goes first, the part before the underscore is "G2", cutting
    // the prefix leaves "2", and the tracker goes on if its groupNumber is 2.
    const std::string text = LevelTextOf(argument);
    const size_t split = text.find('_');
    // The split comes before the group is known, so a name without an underscore raises whatever
    // groupNumber this tracker has.
    if (split == std::string::npos)
        RaiseCorlib("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    std::string first = text.substr(0, split);
    EraseAll(first, kGroupPrefix);
    const int32_t group = ParseInt32(first);
    if (group != groupNumber)
        return;
    // Stars are summed afresh from the settings at each win, so the tracker keeps no total of its
    // own and replaying a level cannot count its stars twice.
    Ref<GameSettings> settings = GameSettings::Instance;
    GroupProgress* progress = settings->GetGroup(group);
    int32_t stars = 0;
    bool allCompleted = true;
    // A group without a level list skips the loop, which leaves allCompleted true and stars at 0.
    for (int32_t i = 0; progress->levels != nullptr && i < progress->levels->size; ++i)
    {
        auto* level = static_cast<LevelProgress*>(ambrel::ListGet(progress->levels, i));
        stars += level->Stars();
        // States 3 to 5 count as completed. One level outside that range holds the record back,
        // however many stars the others bring.
        allCompleted = allCompleted && level->state >= 3 && level->state <= 5;
    }
    if (allCompleted && stars >= requiredStars)
        record->AddProgress(1.0f);
}

// ---- play time -------------------------------------------------------------------------------------------
void PlayTimeTracker::Start()
{
    // Play time continues from the earlier sessions, or from zero when nothing is stored.
    elapsed = PlayerPrefs::GetFloat(Key(this, kElapsedSuffix), 0.0f);
}

void PlayTimeTracker::Update()
{
    // Time stands still while the application is paused and once the record is complete.
    if (paused || RecordComplete(record))
        return;
    elapsed += Time::get_deltaTime();
    if (elapsed >= seconds)
        record->AddProgress(1.0f);
}

void PlayTimeTracker::OnDestroy()
{
    // Saved here and not in Update, which would otherwise write the preferences on every frame.
    PlayerPrefs::SetFloat(Key(this, kElapsedSuffix), elapsed);
    PlayerPrefs::Save();
}

void PlayTimeTracker::OnApplicationPause(bool pause)
{
    paused = pause;
}

// ---- all complete ----------------------------------------------------------------------------------------
void AllCompleteTracker::Update()
{
    // Completing its own record ends the polling, so the list is not scanned any more.
    if (RecordComplete(record) || records == nullptr)
        return;
    // The first unfinished record ends the scan, and an empty list completes at once. The list
    // must not contain this tracker's own record, or it would wait for itself.
    for (int32_t i = 0; i < records->size; ++i)
    {
        Ref<AchievementRecord> other = static_cast<AchievementRecord*>(ambrel::ListGet(records, i));
        if (other->GetProgress() < 1.0f)
            return;
    }
    record->AddProgress(1.0f);
}
} // namespace Game

// The handler names registered here are the strings the Start methods pass to Listen, so the two
// must stay the same. The shared record field is registered once, on the parent class.
AMBREL_CLASSES(GameAchievementTrackers)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<AchievementTracker>(kGameAssembly, kGameNamespace, "AchievementTracker")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("record", &AchievementTracker::record);
    DefineClass<ThrowTracker>(kGameAssembly, kGameNamespace, "ThrowTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Field("count", &ThrowTracker::count)
        .Method<&ThrowTracker::Ctor>(".ctor")
        .Method<&ThrowTracker::OnThrow>("OnThrow");
    DefineClass<ContactTracker>(kGameAssembly, kGameNamespace, "ContactTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Field("count", &ContactTracker::count)
        .Method<&ContactTracker::OnContact>("OnContact");
    DefineClass<TargetHitTracker>(kGameAssembly, kGameNamespace, "TargetHitTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Field("count", &TargetHitTracker::count)
        .Method<&TargetHitTracker::Ctor>(".ctor")
        .Method<&TargetHitTracker::OnTargetHit>("OnTargetHit");
    DefineClass<HintUsedTracker>(kGameAssembly, kGameNamespace, "HintUsedTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Method<&HintUsedTracker::OnHintUsed>("OnHintUsed");
    DefineClass<SkinChoiceTracker>(kGameAssembly, kGameNamespace, "SkinChoiceTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Method<&SkinChoiceTracker::OnItemSelected>("OnItemSelected");
    DefineClass<SkinsTracker>(kGameAssembly, kGameNamespace, "SkinsTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Method<&SkinsTracker::OnItemSelected>("OnItemSelected");
    DefineClass<LevelWonTracker>(kGameAssembly, kGameNamespace, "LevelWonTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Field("levelName", &LevelWonTracker::levelName)
        .Method<&LevelWonTracker::OnLevelWon>("OnLevelWon");
    // The declared key and value types match the dictionary built in Ctor. It is not serialized,
    // because its contents come from the preferences.
    DefineClass<LevelRepeatTracker>(kGameAssembly, kGameNamespace, "LevelRepeatTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Field("winLimit", &LevelRepeatTracker::winLimit)
        .FieldOfGenericType("winCounts", TypeRef{"System.Collections.Generic", "Dictionary`2"},
                            {TypeRef{"System", "String"}, TypeRef{"System", "Int32"}},
                            detail::MemberOffset(&LevelRepeatTracker::winCounts), kFieldPrivate | kFieldNotSerialized)
        .Method<&LevelRepeatTracker::Ctor>(".ctor")
        .Method<&LevelRepeatTracker::OnLevelWon>("OnLevelWon")
        .Method<&LevelRepeatTracker::SaveCounts>("SaveCounts");
    DefineClass<GroupStarsTracker>(kGameAssembly, kGameNamespace, "GroupStarsTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Field("groupNumber", &GroupStarsTracker::groupNumber)
        .Field("requiredStars", &GroupStarsTracker::requiredStars)
        .Method<&GroupStarsTracker::OnLevelWon>("OnLevelWon");
    // The target seconds is a serialized setting, while elapsed and paused are run-time state;
    // elapsed is restored from the preferences in Start.
    DefineClass<PlayTimeTracker>(kGameAssembly, kGameNamespace, "PlayTimeTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .Field("seconds", &PlayTimeTracker::seconds)
        .Field("elapsed", &PlayTimeTracker::elapsed, kFieldPrivate | kFieldNotSerialized)
        .Field("paused", &PlayTimeTracker::paused, kFieldPrivate | kFieldNotSerialized)
        .Method<&PlayTimeTracker::Ctor>(".ctor");
    DefineClass<AllCompleteTracker>(kGameAssembly, kGameNamespace, "AllCompleteTracker")
        .Parent(kGameNamespace, "AchievementTracker")
        .FieldOfGenericType("records", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{kGameNamespace, "AchievementRecord"}}, detail::MemberOffset(&AllCompleteTracker::records));
}
