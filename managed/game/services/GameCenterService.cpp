/*
 * Creates the platform object on iOS, signs the player in and passes score, screen and achievement
 * requests on to it. Answers come back through delegates that BoolAction binds by method name, so
 * control leaves in a request method and returns in one of the On or Log methods. The platform
 * field is the shared state: it is set only in Awake, and the request methods test it for null
 * before use.
 */
#include "managed/game/services/GameCenterService.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/SocialGameCenter.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/GameMessenger.h"

namespace Game
{
using namespace VeltoEngine;
namespace SP = VeltoEngine::SocialPlatforms;

GameCenterService* GameCenterService::Instance = nullptr;

namespace
{
constexpr int32_t kPlatformIOS = 8;
constexpr int32_t kPlatformAndroid = 11;

int32_t CurrentPlatform()
{
    return static_cast<int32_t>(Application::get_platform());
}

void LogText(const char* text)
{
    Debug::Log(ambrel::NewString(text));
}

// Searches from the object's own class up to its bases, so a method of the derived class wins over
// one of the same name further up. Static methods are skipped because the delegate is bound to the
// target. Only the name and the number of parameters are compared, not the type, so the caller
// must name a method whose argument fits the delegate.
const ambrel::Method* FindOneArgumentMethod(Object* target, const char* methodName)
{
    if (target == nullptr)
        return nullptr;
    for (ambrel::Class* klass = target->klass; klass != nullptr; klass = klass->parent)
        for (const ambrel::Method* method : klass->methods)
            if (method->name == methodName && method->params.size() == 1 &&
                (method->flags & ambrel::kMethodStatic) == 0)
                return method;
    return nullptr;
}

void LogResult(const char* text, bool success)
{
    Debug::Log(ambrel::Concat(text, success));
}
} // namespace

// A name that matches no method gives a null callback without any message here, so a misspelt name
// shows up only as a missing answer.
SP::BoolResultAction* GameCenterService::BoolAction(Object* target, const char* methodName)
{
    const ambrel::Method* method = FindOneArgumentMethod(target, methodName);
    if (method == nullptr)
        return nullptr;
    return static_cast<SP::BoolResultAction*>(
        ambrel::NewDelegate(ManagedClassOf<SP::BoolResultAction>(), target, method));
}

SP::AchievementsAction* GameCenterService::AchievementsActionFor(Object* target, const char* methodName)
{
    const ambrel::Method* method = FindOneArgumentMethod(target, methodName);
    if (method == nullptr)
        return nullptr;
    return static_cast<SP::AchievementsAction*>(
        ambrel::NewDelegate(ManagedClassOf<SP::AchievementsAction>(), target, method));
}

void GameCenterService::Ctor()
{
    androidBoardId = ambrel::NewString("");
    iosBoardId = ambrel::NewString("");
}

void GameCenterService::Awake()
{
    Instance = this;
    EngineObject::DontDestroyOnLoad(get_gameObject());
    if (CurrentPlatform() == kPlatformIOS)
    {
        LogText(kPlatformCreatedText);
        platform = New<SP::GameCenter::GameCenterPlatform>();
    }
    // Off iOS the method ends here and neither sign-in event is broadcast, so listeners must not
    // wait for a result on those platforms.
    if (platform == nullptr)
        return;
    LogText(kSigningInText);
    // platform is already stored at this point, so listeners of the signed-in event can call
    // LoadAchievements straight from their handler.
    platform->Authenticate(platform->get_localUser(), BoolAction(this, "OnSignInResult"));
}

// Each store has its own board id, so the board is chosen first. A platform that is neither
// Android nor iOS returns without a log line; Android passes the choice but has no platform
// object, and so logs false.
void GameCenterService::ReportScore(int64_t score)
{
    String* board = nullptr;
    const int32_t current = CurrentPlatform();
    if (current == kPlatformAndroid)
        board = androidBoardId;
    else if (current == kPlatformIOS)
        board = iosBoardId;
    else
        return;
    if (platform == nullptr)
    {
        LogScoreResult(false);
        return;
    }
    platform->ReportScore(score, board, BoolAction(this, "LogScoreResult"));
}

// A signed-in player gets the screen at once. Otherwise a sign-in is started and
// OnSignInForAchievements opens the screen when it succeeds.
void GameCenterService::ShowAchievements()
{
    if (platform == nullptr)
    {
        LogShowResult(false);
        return;
    }
    SP::LocalUser* user = Social::get_localUser();
    if (user->get_authenticated())
        platform->ShowAchievementsUI();
    else
        user->Authenticate(BoolAction(this, "OnSignInForAchievements"));
}

// Takes the same two paths as ShowAchievements, with OnSignInForLeaderboards as the second half.
void GameCenterService::ShowLeaderboards()
{
    if (platform == nullptr)
    {
        LogShowResult(false);
        return;
    }
    SP::LocalUser* user = Social::get_localUser();
    if (user->get_authenticated())
        platform->ShowLeaderboardUI();
    else
        user->Authenticate(BoolAction(this, "OnSignInForLeaderboards"));
}

void GameCenterService::LoadAchievements(SP::AchievementsAction* callback)
{
    if (platform == nullptr)
    {
        // The caller gets its answer in this same call rather than later, so it must be ready for
        // the callback before it asks.
        SP::InvokeWithArray(callback, ambrel::NewArray(ManagedClassOf<SP::Achievement>(), 0));
        return;
    }
    platform->LoadAchievements(callback);
}

void GameCenterService::OnSignInResult(bool success)
{
    // Goes out for success and failure alike, and before SignedInEvent. The bool is boxed because
    // the message carries an object.
    GameMessenger::Broadcast(GameMessenger::SignInResultEvent,
                             ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Boolean"), &success));
    if (!success)
    {
        Debug::LogError(ambrel::NewString(kSignInFailedText));
        return;
    }
    LogText(kSignedInText);
    GameMessenger::Broadcast(GameMessenger::SignedInEvent);
}

// The value logged is the result of the sign-in, written before the screen is asked for. A refused
// sign-in ends with that line.
void GameCenterService::OnSignInForAchievements(bool success)
{
    LogShowResult(success);
    if (success && platform != nullptr)
        platform->ShowAchievementsUI();
}

void GameCenterService::OnSignInForLeaderboards(bool success)
{
    LogShowResult(success);
    if (success && platform != nullptr)
        platform->ShowLeaderboardUI();
}

void GameCenterService::LogShowResult(bool success)
{
    LogResult(kShowResultText, success);
}

void GameCenterService::LogScoreResult(bool success)
{
    LogResult(kScoreResultText, success);
}
} // namespace Game

AMBREL_CLASSES(GameCenterService)
{
    using namespace ambrel;
    using namespace Game;
    // The callback methods are registered under the same names that are passed to BoolAction.
    // Renaming one side alone leaves the callback null and its result unheard.
    DefineClass<GameCenterService>(kGameAssembly, kGameNamespace, "GameCenterService")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("Instance", &GameCenterService::Instance)
        .Field("androidBoardId", &GameCenterService::androidBoardId)
        .Field("iosBoardId", &GameCenterService::iosBoardId)
        .Field("platform", &GameCenterService::platform, kFieldPrivate | kFieldNotSerialized)
        .Method<&GameCenterService::Ctor>(".ctor")
        .Method<&GameCenterService::ReportScore>("ReportScore")
        .Method<&GameCenterService::ShowAchievements>("ShowAchievements")
        .Method<&GameCenterService::ShowLeaderboards>("ShowLeaderboards")
        .Method<&GameCenterService::LoadAchievements>("LoadAchievements")
        .Method<&GameCenterService::OnSignInResult>("OnSignInResult")
        .Method<&GameCenterService::OnSignInForAchievements>("OnSignInForAchievements")
        .Method<&GameCenterService::OnSignInForLeaderboards>("OnSignInForLeaderboards")
        .Method<&GameCenterService::LogShowResult>("LogShowResult")
        .Method<&GameCenterService::LogScoreResult>("LogScoreResult");
}
