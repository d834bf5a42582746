/*
 * Keeps each achievement's progress as a fraction, stores it in PlayerPrefs and passes it on to
 * the platform's game service. AddProgress and AddStep both lead to AdvanceTo, which saves at
 * once, marks the change as pending and credits a parent record on completion. Report sends a
 * pending change, for instance when a level ends, and the mark stays until OnReported hears of
 * success. After sign-in AchievementList loads the service's achievements, matches them by id to
 * the records among its children, and InitFromService merges the two states.
 */
#include "managed/game/services/Achievements.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/services/GameCenterService.h"

namespace Game
{
using namespace VeltoEngine;
namespace SP = VeltoEngine::SocialPlatforms;

namespace
{
// Compares contents, because an id from the service need not be the same string object as the one
// in a record. Two nulls are equal; a null and a text are not.
bool SameText(String* a, String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->length != b->length)
        return false;
    for (int32_t i = 0; i < a->length; ++i)
        if (a->Chars()[i] != b->Chars()[i])
            return false;
    return true;
}
} // namespace

// ---- the record -------------------------------------------------------------------------------------
void AchievementRecord::Ctor()
{
    androidId = ambrel::NewString("");
    iosId = ambrel::NewString("");
}

void AchievementRecord::Start()
{
    GameMessenger::AddListener(GameMessenger::LevelEndedEvent, get_gameObject(),
                               GameMessenger::Callback(this, "OnLevelEnded"));
    LoadProgress();
}

void AchievementRecord::LoadProgress()
{
    // The key is the bare object name, so records need distinct names to keep separate progress.
    progress = PlayerPrefs::GetFloat(get_name(), 0.0f);
}

void AchievementRecord::SaveProgress()
{
    PlayerPrefs::SetFloat(get_name(), progress);
    PlayerPrefs::Save();
}

void AchievementRecord::AddProgress(float amount)
{
    AdvanceTo(progress + amount);
}

void AchievementRecord::AddStep(int32_t count)
{
    // A target of zero or less completes the record at once, which also keeps the division below
    // away from zero.
    if (count <= 0)
    {
        AdvanceTo(1.0f);
        return;
    }
    // The steps taken so far, from the stored fraction: k / count read back
    // rounds to k.
    const int64_t taken = static_cast<int64_t>(static_cast<double>(progress) * count + 0.5);
    // With a count of 3, the stored 0.3333 gives 1.4999 after rounding is added, so taken is 1 and
    // progress becomes 2/3. The next call finds 2 taken, reaches 3 steps and stores exactly 1, not
    // a sum that might fall just short.
    const int64_t steps = taken + 1;
    AdvanceTo(steps >= count ? 1.0f : static_cast<float>(static_cast<double>(steps) / count));
}

void AchievementRecord::AdvanceTo(float newProgress)
{
    // A complete record is frozen: later events neither save nor mark anything as pending.
    if (progress >= 1.0f)
        return;
    pending = true;
    progress = newProgress;
    SaveProgress();
    // The completed flag keeps the parent from being credited twice for the same record.
    if (progress < 1.0f || completed)
        return;
    completed = true;
    if (!parent)
        return;
    // The parent takes the same path through AdvanceTo, so its own completion can credit a further
    // parent in turn.
    parent->AddProgress(parentAmount);
    // Report skips records the service already holds as complete; clearing the flag lets the
    // parent's new progress through.
    parent->completedOnService = false;
    parent->Report();
}

void AchievementRecord::InitFromService(SP::Achievement* serviceAchievement, SP::SocialPlatform* servicePlatform)
{
    // Raised before anything of the record changes.
    if (serviceAchievement == nullptr)
        RaiseNullReference();
    achievement = serviceAchievement;
    platform = servicePlatform;
    completedOnService = serviceAchievement->get_completed();
    const float fromService = static_cast<float>(serviceAchievement->get_percentCompleted() / 100.0);
    // The higher value wins, so neither side sets the other back: 40 percent on the service
    // becomes 0.4, and a local 0.6 stays.
    progress = fromService > progress ? fromService : progress;
    // Set directly and not through AdvanceTo, so merging neither saves the progress nor credits
    // the parent.
    completed = progress >= 1.0f;
    Report();
}

String* AchievementRecord::ReportId(const AchievementRecord* record, int32_t platformValue)
{
    if (platformValue == kPlatformAndroid)
        return record->androidId;
    if (platformValue == kPlatformIOS)
        return record->iosId;
    return ambrel::NewString("");
}

// Android gets the fraction as it is and iOS a percentage: 0.25 is sent as 0.25 or as 25. Other
// platforms get 0.
double AchievementRecord::ReportValue(float value, int32_t platformValue)
{
    if (platformValue == kPlatformAndroid)
        return value;
    if (platformValue == kPlatformIOS)
        return static_cast<double>(value) * 100.0;
    return 0.0;
}

void AchievementRecord::Report()
{
    // Without an unsent change there is nothing to do, so this may be called freely, as at each
    // level end.
    if (!pending)
        return;
    Ref<GameCenterService> service = GameCenterService::Instance;
    // With no platform available the change stays pending, and a later call can still send it.
    if (service->platform == nullptr || completedOnService)
        return;
    const int32_t platformValue = static_cast<int32_t>(Application::get_platform());
    String* id = ReportId(this, platformValue);
    const double value = ReportValue(progress, platformValue);
    service->platform->ReportProgress(id, value, GameCenterService::BoolAction(this, "OnReported"));
    if (progress > 1.0f)
        completed = true;
}

void AchievementRecord::OnReported(bool success)
{
    // After a failure the change stays pending, so the next level end tries again.
    if (success)
        pending = false;
}

void AchievementRecord::OnLevelEnded(Object*)
{
    Report();
}

// ---- the list -----------------------------------------------------------------------------------------
void AchievementList::Awake()
{
    // A snapshot of the child records; OnAchievementsLoaded searches this array and does not look
    // for children added later.
    records = GetComponentsInChildren<AchievementRecord>(false);
}

void AchievementList::Start()
{
    GameMessenger::AddListener(GameMessenger::SignedInEvent, get_gameObject(),
                               GameMessenger::Callback(this, "OnSignedIn"));
}

void AchievementList::OnSignedIn(Object*)
{
    Ref<GameCenterService> service = GameCenterService::Instance;
    // The result arrives through the callback, so the merge runs in OnAchievementsLoaded and not
    // here.
    service->LoadAchievements(GameCenterService::AchievementsActionFor(this, "OnAchievementsLoaded"));
}

void AchievementList::OnAchievementsLoaded(Ref<ambrel::ArrayOf<SP::Achievement*>> achievements)
{
    Ref<GameCenterService> service = GameCenterService::Instance;
    for (uintptr_t i = 0; i < achievements->length; ++i)
    {
        Ref<SP::Achievement> loaded = (*achievements)[i];
        String* id = loaded->get_id();
        Ref<AchievementRecord> match = nullptr;
        for (uintptr_t r = 0; records != nullptr && r < records->length; ++r)
        {
            Ref<AchievementRecord> record = (*records)[r];
            // Either id may match, whatever the platform. The first matching record is taken, so
            // an achievement updates at most one record.
            if (SameText(record->androidId, id) || SameText(record->iosId, id))
            {
                match = record;
                break;
            }
        }
        // An achievement of the service that no record here represents is passed over.
        if (!match)
            continue;
        match->InitFromService(loaded, service->platform);
    }
}
} // namespace Game

// OnLevelEnded, OnReported, OnSignedIn and OnAchievementsLoaded are also named as strings where
// callbacks are made, so both places must agree. Ids, parent and parentAmount are serialized
// settings; the fields marked as not serialized hold run-time state.
AMBREL_CLASSES(GameAchievements)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<AchievementRecord>(kGameAssembly, kGameNamespace, "AchievementRecord")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("androidId", &AchievementRecord::androidId)
        .Field("iosId", &AchievementRecord::iosId)
        .Field("achievement", &AchievementRecord::achievement, kFieldPrivate | kFieldNotSerialized)
        .Field("platform", &AchievementRecord::platform, kFieldPrivate | kFieldNotSerialized)
        .Field("parentAmount", &AchievementRecord::parentAmount)
        .Field("parent", &AchievementRecord::parent)
        .Field("progress", &AchievementRecord::progress, kFieldPrivate | kFieldNotSerialized)
        .Field("completed", &AchievementRecord::completed, kFieldPrivate | kFieldNotSerialized)
        .Field("completedOnService", &AchievementRecord::completedOnService, kFieldPrivate | kFieldNotSerialized)
        .Field("pending", &AchievementRecord::pending, kFieldPrivate | kFieldNotSerialized)
        .Method<&AchievementRecord::Ctor>(".ctor")
        .Method<&AchievementRecord::GetProgress>("GetProgress")
        .Method<&AchievementRecord::SetProgress>("SetProgress")
        .Method<&AchievementRecord::LoadProgress>("LoadProgress")
        .Method<&AchievementRecord::SaveProgress>("SaveProgress")
        .Method<&AchievementRecord::AddProgress>("AddProgress")
        .Method<&AchievementRecord::AddStep>("AddStep")
        .Method<&AchievementRecord::InitFromService>("InitFromService")
        .Method<&AchievementRecord::Report>("Report")
        .Method<&AchievementRecord::OnReported>("OnReported")
        .Method<&AchievementRecord::OnLevelEnded>("OnLevelEnded");
    DefineClass<AchievementList>(kGameAssembly, kGameNamespace, "AchievementList")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("records", &AchievementList::records, kFieldPrivate | kFieldNotSerialized)
        .Method<&AchievementList::OnSignedIn>("OnSignedIn")
        .Method<&AchievementList::OnAchievementsLoaded>("OnAchievementsLoaded")
        .Method<&AchievementList::GetAchievements>("GetAchievements")
        .MethodAttribute("VeltoEngine", "ContextMenu");
}
