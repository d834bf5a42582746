/*
 * Implements the social data objects (users, achievements, scores, leaderboards), the platform
 * they talk to and their registration with the managed runtime. A request made on a data object
 * goes to ActivePlatform::get_Instance, which creates a GameCenterPlatform on first use; the
 * methods of SocialPlatform cast to that type and forward the call with its callback. InvokeBool
 * and InvokeWithArray hand a result to a managed delegate and raise again what it threw. The Ctor
 * methods are ordinary functions registered as .ctor, so one that builds on another has to call it
 * explicitly. The block at the end ties these types to their managed names.
 */
#include "managed/engine-api/Social.h"

#include "Platform/ambrel/New.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/SocialGameCenter.h"

#include <string>

// DateTime is a field and parameter type in the registrations of Achievement and Score below, so
// its managed name is given ahead of them.
AMBREL_MANAGED_NAME(ambrel::DateTime, "System", "DateTime")

namespace VeltoEngine::SocialPlatforms
{
namespace
{
using ambrel::String;

// Turns a null string into an empty one, so the ToString methods that use it work on objects whose
// strings were not set.
std::string Utf8(String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string();
}

String* Joined(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
    {
        // The text built so far decides whether a separator is due, so none is put in front of the
        // first part. The parts "7", "Bob" and "False" give 7, Bob and False with one separator
        // between neighbours.
        if (!text.empty())
            text += kTextSeparator;
        text += part;
    }
    return ambrel::NewString(text.c_str(), text.size());
}

// The capitalised words match what Boolean.ToString returns in .NET.
const char* Flag(bool value)
{
    return value ? "True" : "False";
}

std::string Number(double value)
{
    // std::to_string writes six decimals, which the steps below trim: 12.5 goes from "12.500000"
    // to "12.5", and 100 from "100.000000" to "100." and then "100". The zeros of 100 itself
    // survive because the loop stops at the point. Digits past the sixth decimal are rounded away.
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// Makes a new array of length 0 on each call, with the element class taken from T, so a fresh
// object holds a real array that callers can ask for its length.
template <typename T>
ambrel::ArrayOf<T*>* EmptyArray()
{
    return static_cast<ambrel::ArrayOf<T*>*>(ambrel::NewArray(ambrel::ClassOf<T>(), 0));
}

GameCenter::GameCenterPlatform* GameCenterOf(SocialPlatform* platform)
{
    if (platform == nullptr)
        ambrel::RaiseNullReference();
    // static_cast makes no check at run time. It holds because SelectSocialPlatform creates a
    // GameCenterPlatform; a second kind of platform would need a real dispatch here, as each
    // SocialPlatform method goes through this function.
    return static_cast<GameCenter::GameCenterPlatform*>(platform);
}
} // namespace

// Tells a managed callback whether a request succeeded. A null callback means that the caller
// wants no answer, and the call does nothing.
void InvokeBool(BoolResultAction* callback, bool result)
{
    if (callback == nullptr)
        return;
    // A bool is a value type, so the argument slot holds its address; InvokeWithArray puts the
    // array reference itself in the slot. The parameter result stays alive until the delegate has
    // returned, which keeps the address valid.
    void* args[] = {&result};
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(callback, args, &exception);
    // The delegate's exception comes back through the out parameter instead of unwinding through
    // the invocation, and is raised from here so that it reaches whoever reported the result.
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// The counterpart of InvokeBool for the callbacks that take an array. It accepts the general
// Delegate and Array types, so nothing here checks that the element type suits the delegate; the
// caller has to pair them.
void InvokeWithArray(ambrel::Delegate* callback, ambrel::Array* results)
{
    if (callback == nullptr)
        return;
    void* args[] = {results};
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(callback, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
}

// ---- UserProfile, LocalUser ----------------------------------------------------------
void UserProfile::Ctor()
{
    // The defaults for a profile made without arguments. The name and ID are new managed strings
    // built from constants, and the image is a new 32 by 32 texture for each profile.
    m_UserName = ambrel::NewString(kDefaultUserName);
    m_ID = ambrel::NewString(kDefaultUserID);
    m_IsFriend = false;
    m_State = 3;
    m_Image = ambrel::New<Texture2D>(32, 32);
}

void UserProfile::Ctor(String* name, String* id, bool friend_, int32_t state, Texture2D* image)
{
    // Stores the arguments as they come, null included; ToString later shows a null name or ID as
    // empty text.
    m_UserName = name;
    m_ID = id;
    m_IsFriend = friend_;
    m_State = state;
    m_Image = image;
}

String* UserProfile::ToString()
{
    // The ID comes before the name, the reverse of the constructor's order. The state is printed
    // as its number and the image is left out.
    return Joined({Utf8(m_ID), Utf8(m_UserName), Flag(m_IsFriend), std::to_string(m_State)});
}

void LocalUser::Ctor()
{
    // Nothing runs the base part by itself, because Ctor is a normal method. Without this call the
    // name, ID, state and image would not get their defaults.
    UserProfile::Ctor();
    m_Friends = EmptyArray<UserProfile>();
    m_Authenticated = false;
    m_Underage = false;
}

void LocalUser::Authenticate(BoolResultAction* callback)
{
    // Passes itself as the user, so the platform knows which object the request is for. The
    // platform is looked up at the time of the call, and the first such call creates it.
    ActivePlatform::get_Instance()->Authenticate(this, callback);
}

void LocalUser::LoadFriends(BoolResultAction* callback)
{
    ActivePlatform::get_Instance()->LoadFriends(this, callback);
}

// ---- Achievement, AchievementDescription ------------------------------------------------
void Achievement::Ctor()
{
    // The shorter constructors pass their defaults to the five-argument one, so the fields are
    // assigned in one place.
    Ctor(ambrel::NewString(kDefaultAchievementID), 0.0, false, false, ambrel::DateTime{0});
}

void Achievement::Ctor(String* id, double percentCompleted)
{
    Ctor(id, percentCompleted, false, false, ambrel::DateTime{0});
}

void Achievement::Ctor(String* id, double percentCompleted, bool completed, bool hidden, ambrel::DateTime date)
{
    // The percentage is neither clamped nor compared with completed. Ctor(id, 100.0) therefore
    // gives an achievement at 100 percent whose m_Completed is still false.
    m_Id = id;
    m_PercentCompleted = percentCompleted;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = date;
}

void Achievement::ReportProgress(BoolResultAction* callback)
{
    // Sends just the ID and the percentage. The completed flag, the hidden flag and the date are
    // not passed on, and this method does not change them.
    ActivePlatform::get_Instance()->ReportProgress(m_Id, m_PercentCompleted, callback);
}

String* Achievement::ToString()
{
    // Number drops the trailing zeros, so a progress of 50.0 appears as 50.
    return Joined({Utf8(m_Id), Number(m_PercentCompleted), Flag(m_Completed), Flag(m_Hidden),
                   ambrel::DateTimeToString(m_LastReportedDate)});
}

void AchievementDescription::Ctor(String* id, String* title, Texture2D* image, String* achievedDescription,
                                  String* unachievedDescription, bool hidden, int32_t points)
{
    // Plain assignment without checks. The ID goes to m_Identifier, where Achievement uses m_Id.
    m_Identifier = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achievedDescription;
    m_UnachievedDescription = unachievedDescription;
    m_Hidden = hidden;
    m_Points = points;
}

String* AchievementDescription::ToString()
{
    // Points come before the hidden flag here, although the constructor takes them the other way
    // round. The image is not part of the text.
    return Joined({Utf8(m_Identifier), Utf8(m_Title), Utf8(m_AchievedDescription), Utf8(m_UnachievedDescription),
                   std::to_string(m_Points), Flag(m_Hidden)});
}

// ---- Score, Leaderboard -------------------------------------------------------------------
void Score::Ctor()
{
    Ctor(ambrel::NewString(kDefaultBoardID), 0);
}

void Score::Ctor(String* leaderboardID, int64_t value)
{
    // A score made from a board and a value is stamped with the current time, unlike an
    // Achievement, whose shorter constructors pass DateTime{0}. The user is the default ID and the
    // rank starts at -1.
    Ctor(leaderboardID, value, ambrel::NewString(kDefaultUserID), ambrel::DateTimeNow(), ambrel::NewString(""), -1);
}

void Score::Ctor(String* leaderboardID, int64_t value, String* userID, ambrel::DateTime date, String* formattedValue,
                 int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

String* Score::ToString()
{
    // A score made by Ctor(board, 250) starts with "Rank: '-1' Value: '250'". The leaderboard ID
    // is printed under the label Category, and the formatted value is left out.
    return ambrel::Concat("Rank: '", m_Rank, "' Value: '", m_Value, "' Category: '", m_LeaderboardID, "' PlayerID: '",
                          m_UserID, "' Date: '", ambrel::DateTimeToString(m_Date), "'");
}

void Leaderboard::Ctor()
{
    // Has to come before m_LocalUserScore is made below, because that score is given m_Id as its
    // board.
    m_Id = ambrel::NewString(kDefaultBoardID);
    // The range is stored inside the leaderboard as a value, so its Ctor runs directly on the
    // field and nothing is allocated.
    m_Range.Ctor(1, 10);
    m_UserScope = 0;
    m_TimeScope = 2;
    m_Loading = false;
    // The braces give the zero the type int64_t, which matches the Score constructor that takes a
    // board and a value.
    m_LocalUserScore = ambrel::New<Score>(m_Id, int64_t{0});
    m_MaxRange = 0;
    m_Scores = EmptyArray<Score>();
    m_Title = ambrel::NewString(kDefaultBoardID);
    // The String class is looked up by name in the core library here, where EmptyArray takes the
    // element class from a C++ type. The result is again an array of length 0.
    m_UserIDs = static_cast<ambrel::ArrayOf<String*>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "String"), 0));
}

bool Leaderboard::get_loading()
{
    // Asks the platform instead of returning m_Loading. ToString below prints the field, so the
    // two answers come from different places.
    return ActivePlatform::get_Instance()->GetLoading(this);
}

String* Leaderboard::ToString()
{
    // The range is printed as start and count, not as start and end: a start of 11 with a count of
    // 10 reads "[11,10]". For the scores and the user filter just the lengths are shown, and a
    // null array counts as 0.
    return ambrel::Concat("ID: '", m_Id, "' Title: '", m_Title, "' Loading: '", Flag(m_Loading), "' Range: [",
                          m_Range.from, ",", m_Range.count, "] MaxRange: '", m_MaxRange, "' Scores: '",
                          m_Scores != nullptr ? m_Scores->length : 0, "' UserScope: '", m_UserScope, "' TimeScope: '",
                          m_TimeScope, "' UserFilter: '", m_UserIDs != nullptr ? m_UserIDs->length : 0, "'");
}

// ---- SocialPlatform: the one implementation ---------------------------------------------------
LocalUser* SocialPlatform::get_localUser()
{
    // Like the methods after it, this adds no logic of its own: GameCenterOf checks the pointer
    // and casts it, and the GameCenterPlatform method of the same name does the work.
    return GameCenterOf(this)->get_localUser();
}
void SocialPlatform::Authenticate(LocalUser* user, BoolResultAction* callback)
{
    GameCenterOf(this)->Authenticate(user, callback);
}
void SocialPlatform::LoadFriends(LocalUser* user, BoolResultAction* callback)
{
    GameCenterOf(this)->LoadFriends(user, callback);
}
void SocialPlatform::LoadAchievementDescriptions(AchievementDescriptionsAction* callback)
{
    GameCenterOf(this)->LoadAchievementDescriptions(callback);
}
void SocialPlatform::LoadAchievements(AchievementsAction* callback)
{
    GameCenterOf(this)->LoadAchievements(callback);
}
void SocialPlatform::ReportProgress(String* achievementID, double progress, BoolResultAction* callback)
{
    GameCenterOf(this)->ReportProgress(achievementID, progress, callback);
}
void SocialPlatform::ReportScore(int64_t score, String* board, BoolResultAction* callback)
{
    GameCenterOf(this)->ReportScore(score, board, callback);
}
// The two LoadScores differ in how they answer. This one takes a leaderboard ID and a callback
// that receives an array of scores.
void SocialPlatform::LoadScores(String* leaderboardID, ScoresAction* callback)
{
    GameCenterOf(this)->LoadScores(leaderboardID, callback);
}
// This one takes a Leaderboard object, and its callback receives just a bool.
void SocialPlatform::LoadScores(Leaderboard* board, BoolResultAction* callback)
{
    GameCenterOf(this)->LoadScores(board, callback);
}
// The call that Leaderboard::get_loading ends up in.
bool SocialPlatform::GetLoading(Leaderboard* board)
{
    return GameCenterOf(this)->GetLoading(board);
}
void SocialPlatform::ShowAchievementsUI()
{
    GameCenterOf(this)->ShowAchievementsUI();
}
void SocialPlatform::ShowLeaderboardUI()
{
    GameCenterOf(this)->ShowLeaderboardUI();
}
void SocialPlatform::LoadUsers(ambrel::ArrayOf<String*>* userIDs, UserProfilesAction* callback)
{
    GameCenterOf(this)->LoadUsers(userIDs, callback);
}
Leaderboard* SocialPlatform::CreateLeaderboard()
{
    return GameCenterOf(this)->CreateLeaderboard();
}
Achievement* SocialPlatform::CreateAchievement()
{
    return GameCenterOf(this)->CreateAchievement();
}

// Holds the one platform object shared by all requests. The registration below exposes this same
// variable as a managed static field.
SocialPlatform* ActivePlatform::s_ActivePlatform = nullptr;

SocialPlatform* ActivePlatform::get_Instance()
{
    // Created on first use and then kept, so later calls return the same object with whatever
    // state it has gathered. Nothing here sets the pointer back to null.
    if (s_ActivePlatform == nullptr)
        s_ActivePlatform = SelectSocialPlatform();
    return s_ActivePlatform;
}

SocialPlatform* ActivePlatform::SelectSocialPlatform()
{
    // Makes a new platform on each call; get_Instance is what keeps the first one. The place to
    // choose another platform, provided that GameCenterOf is changed with it.
    return ambrel::New<GameCenter::GameCenterPlatform>();
}
} // namespace VeltoEngine::SocialPlatforms

namespace
{
// Free functions that forward to VeltoEngine::Social; the registration of the Social class below
// uses them as its two methods.
VeltoEngine::SocialPlatforms::SocialPlatform* SocialActive()
{
    return VeltoEngine::Social::get_Active();
}
VeltoEngine::SocialPlatforms::LocalUser* SocialLocalUser()
{
    return VeltoEngine::Social::get_localUser();
}
} // namespace

// Each entry pairs a managed name, given as a string, with a C++ member. Renaming a member in C++
// leaves its managed name as it was unless the string is changed too.
AMBREL_CLASSES(VeltoEngineSocial)
{
    using namespace ambrel;
    using namespace VeltoEngine::SocialPlatforms;
    const char* dll = VeltoEngine::kEngineAssembly;
    // The delegates, Range, SocialPlatform and ActivePlatform are registered under ns, the data
    // classes under impl. A TypeRef has to use the same pairing, or it names a type that is not
    // registered here.
    const char* ns = kSocialNamespace;
    const char* impl = "VeltoEngine.SocialPlatforms.Impl";
    const TypeRef boolType{"System", "Boolean"};
    const TypeRef voidType{"System", "Void"};
    // The callback types share the C++ class Delegate and one invoker, and differ in name and in
    // the single argument of Invoke. That argument has to agree with the helper that fires them: a
    // bool for InvokeBool, an array for InvokeWithArray.
    auto delegateType = [&](const char* name, TypeRef argument) {
        DefineClass<Delegate>(dll, ns, name)
            .Parent("System", "MulticastDelegate")
            .RawMethod("Invoke", voidType, {argument}, &InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);
    };
    delegateType("BoolResultAction", boolType);
    // The trailing 1 marks an array of the named type, as in LoadUsers below, where String with a
    // 1 stands for ArrayOf<String*>.
    delegateType("AchievementsAction", TypeRef{impl, "Achievement", 1});
    delegateType("AchievementDescriptionsAction", TypeRef{impl, "AchievementDescription", 1});
    delegateType("ScoresAction", TypeRef{impl, "Score", 1});
    delegateType("UserProfilesAction", TypeRef{impl, "UserProfile", 1});

    using UP = UserProfile;
    // Ctor is overloaded, so a cast has to pick the function for each .ctor entry; the two entries
    // share the name and differ in parameters. ToString is registered as virtual, like the method
    // it replaces in System.Object.
    DefineClass<UserProfile>(dll, impl, "UserProfile")
        .Field("m_UserName", &UP::m_UserName, kFieldPrivate)
        .Field("m_ID", &UP::m_ID, kFieldPrivate)
        .Field("m_IsFriend", &UP::m_IsFriend, kFieldPrivate)
        .Field("m_State", &UP::m_State, kFieldPrivate)
        .Field("m_Image", &UP::m_Image, kFieldPrivate)
        .Method<static_cast<void (UP::*)()>(&UP::Ctor)>(".ctor")
        .Method<static_cast<void (UP::*)(String*, String*, bool, int32_t, VeltoEngine::Texture2D*)>(&UP::Ctor)>(
            ".ctor")
        .Method<&UP::get_userName>("get_userName")
        .Method<&UP::get_id>("get_id")
        .Method<&UP::get_isFriend>("get_isFriend")
        .Method<&UP::get_state>("get_state")
        .Method<&UP::get_image>("get_image")
        .Method<&UP::SetUserName>("SetUserName")
        .Method<&UP::SetUserID>("SetUserID")
        .Method<&UP::SetImage>("SetImage")
        .Method<&UP::ToString>("ToString", kMethodPublic | kMethodVirtual);
    // Names UserProfile as its parent and lists just what LocalUser adds. No cast is needed for
    // Ctor, because the one in LocalUser hides the overloads of the base class.
    DefineClass<LocalUser>(dll, impl, "LocalUser")
        .Parent(impl, "UserProfile")
        .Field("m_Friends", &LocalUser::m_Friends, kFieldPrivate)
        .Field("m_Authenticated", &LocalUser::m_Authenticated, kFieldPrivate)
        .Field("m_Underage", &LocalUser::m_Underage, kFieldPrivate)
        .Method<&LocalUser::Ctor>(".ctor")
        .Method<&LocalUser::Authenticate>("Authenticate")
        .Method<&LocalUser::LoadFriends>("LoadFriends")
        .Method<&LocalUser::SetFriends>("SetFriends")
        .Method<&LocalUser::SetAuthenticated>("SetAuthenticated")
        .Method<&LocalUser::SetUnderage>("SetUnderage")
        .Method<&LocalUser::get_friends>("get_friends")
        .Method<&LocalUser::get_authenticated>("get_authenticated")
        .Method<&LocalUser::get_underage>("get_underage");
    using A = Achievement;
    // The casts spell out the full parameter lists, so a change to a constructor's signature has
    // to be repeated here or the build fails.
    DefineClass<Achievement>(dll, impl, "Achievement")
        .Field("m_LastReportedDate", &A::m_LastReportedDate, kFieldPrivate)
        .Field("m_Completed", &A::m_Completed, kFieldPrivate)
        .Field("m_Hidden", &A::m_Hidden, kFieldPrivate)
        .Field("m_Id", &A::m_Id, kFieldPrivate)
        .Field("m_PercentCompleted", &A::m_PercentCompleted, kFieldPrivate)
        .Method<static_cast<void (A::*)()>(&A::Ctor)>(".ctor")
        .Method<static_cast<void (A::*)(String*, double)>(&A::Ctor)>(".ctor")
        .Method<static_cast<void (A::*)(String*, double, bool, bool, DateTime)>(&A::Ctor)>(".ctor")
        .Method<&A::get_id>("get_id")
        .Method<&A::set_id>("set_id")
        .Method<&A::get_percentCompleted>("get_percentCompleted")
        .Method<&A::set_percentCompleted>("set_percentCompleted")
        .Method<&A::get_completed>("get_completed")
        .Method<&A::get_hidden>("get_hidden")
        .Method<&A::get_lastReportedDate>("get_lastReportedDate")
        .Method<&A::ReportProgress>("ReportProgress")
        .Method<&A::ToString>("ToString", kMethodPublic | kMethodVirtual);
    using AD = AchievementDescription;
    DefineClass<AchievementDescription>(dll, impl, "AchievementDescription")
        .Field("m_Title", &AD::m_Title, kFieldPrivate)
        .Field("m_Image", &AD::m_Image, kFieldPrivate)
        .Field("m_AchievedDescription", &AD::m_AchievedDescription, kFieldPrivate)
        .Field("m_UnachievedDescription", &AD::m_UnachievedDescription, kFieldPrivate)
        .Field("m_Hidden", &AD::m_Hidden, kFieldPrivate)
        .Field("m_Points", &AD::m_Points, kFieldPrivate)
        .Field("m_Identifier", &AD::m_Identifier, kFieldPrivate)
        .Method<&AD::Ctor>(".ctor")
        .Method<&AD::get_id>("get_id")
        .Method<&AD::set_id>("set_id")
        .Method<&AD::get_title>("get_title")
        .Method<&AD::get_image>("get_image")
        .Method<&AD::get_achievedDescription>("get_achievedDescription")
        .Method<&AD::get_unachievedDescription>("get_unachievedDescription")
        .Method<&AD::get_hidden>("get_hidden")
        .Method<&AD::get_points>("get_points")
        .Method<&AD::SetImage>("SetImage")
        .Method<&AD::ToString>("ToString", kMethodPublic | kMethodVirtual);
    DefineClass<Score>(dll, impl, "Score")
        .Field("m_Date", &Score::m_Date, kFieldPrivate)
        .Field("m_FormattedValue", &Score::m_FormattedValue, kFieldPrivate)
        .Field("m_UserID", &Score::m_UserID, kFieldPrivate)
        .Field("m_Rank", &Score::m_Rank, kFieldPrivate)
        .Field("m_LeaderboardID", &Score::m_LeaderboardID, kFieldPrivate)
        .Field("m_Value", &Score::m_Value, kFieldPrivate)
        .Method<static_cast<void (Score::*)()>(&Score::Ctor)>(".ctor")
        .Method<static_cast<void (Score::*)(String*, int64_t)>(&Score::Ctor)>(".ctor")
        .Method<static_cast<void (Score::*)(String*, int64_t, String*, DateTime, String*, int32_t)>(&Score::Ctor)>(
            ".ctor")
        .Method<&Score::get_leaderboardID>("get_leaderboardID")
        .Method<&Score::set_leaderboardID>("set_leaderboardID")
        .Method<&Score::get_value>("get_value")
        .Method<&Score::set_value>("set_value")
        .Method<&Score::get_userID>("get_userID")
        .Method<&Score::get_date>("get_date")
        .Method<&Score::get_formattedValue>("get_formattedValue")
        .Method<&Score::get_rank>("get_rank")
        .Method<&Score::ToString>("ToString", kMethodPublic | kMethodVirtual);
    // Registered as a value type with its two fields public by default, in contrast to the classes
    // around it, whose fields are marked private.
    DefineValueType<Range>(dll, ns, "Range")
        .Field("from", &Range::from)
        .Field("count", &Range::count)
        .Method<&Range::Ctor>(".ctor");
    using L = Leaderboard;
    // get_loading is registered like the simple getters but calls the platform, so reading it from
    // managed code can create the platform.
    DefineClass<Leaderboard>(dll, impl, "Leaderboard")
        .Field("m_Loading", &L::m_Loading, kFieldPrivate)
        .Field("m_LocalUserScore", &L::m_LocalUserScore, kFieldPrivate)
        .Field("m_MaxRange", &L::m_MaxRange, kFieldPrivate)
        .Field("m_Scores", &L::m_Scores, kFieldPrivate)
        .Field("m_Title", &L::m_Title, kFieldPrivate)
        .Field("m_UserIDs", &L::m_UserIDs, kFieldPrivate)
        .Field("m_Id", &L::m_Id, kFieldPrivate)
        .Field("m_UserScope", &L::m_UserScope, kFieldPrivate)
        .Field("m_Range", &L::m_Range, kFieldPrivate)
        .Field("m_TimeScope", &L::m_TimeScope, kFieldPrivate)
        .Method<&L::Ctor>(".ctor")
        .Method<&L::get_id>("get_id")
        .Method<&L::set_id>("set_id")
        .Method<&L::get_userScope>("get_userScope")
        .Method<&L::set_userScope>("set_userScope")
        .Method<&L::get_range>("get_range")
        .Method<&L::set_range>("set_range")
        .Method<&L::get_timeScope>("get_timeScope")
        .Method<&L::set_timeScope>("set_timeScope")
        .Method<&L::get_loading>("get_loading")
        .Method<&L::get_localUserScore>("get_localUserScore")
        .Method<&L::get_maxRange>("get_maxRange")
        .Method<&L::get_scores>("get_scores")
        .Method<&L::get_title>("get_title")
        .Method<&L::SetLocalUserScore>("SetLocalUserScore")
        .Method<&L::SetMaxRange>("SetMaxRange")
        .Method<&L::SetScores>("SetScores")
        .Method<&L::SetTitle>("SetTitle")
        .Method<&L::SetUserFilter>("SetUserFilter")
        .Method<&L::GetUserFilter>("GetUserFilter")
        .Method<&L::ToString>("ToString", kMethodPublic | kMethodVirtual);

    const TypeRef user{impl, "LocalUser"};
    const TypeRef boolAction{ns, "BoolResultAction"};
    // The parameter and return types are written out by hand and not taken from C++ members, so a
    // change to a SocialPlatform method has to be copied here. The two LoadScores entries are told
    // apart by their parameters.
    DefineInterface(dll, ns, "SocialPlatform")
        .AbstractMethod("get_localUser", user, {})
        .AbstractMethod("Authenticate", voidType, {user, boolAction})
        .AbstractMethod("LoadFriends", voidType, {user, boolAction})
        .AbstractMethod("LoadAchievementDescriptions", voidType, {TypeRef{ns, "AchievementDescriptionsAction"}})
        .AbstractMethod("LoadAchievements", voidType, {TypeRef{ns, "AchievementsAction"}})
        .AbstractMethod("ReportProgress", voidType, {TypeRef{"System", "String"}, TypeRef{"System", "Double"}, boolAction})
        .AbstractMethod("ReportScore", voidType, {TypeRef{"System", "Int64"}, TypeRef{"System", "String"}, boolAction})
        .AbstractMethod("LoadScores", voidType, {TypeRef{"System", "String"}, TypeRef{ns, "ScoresAction"}})
        .AbstractMethod("LoadScores", voidType, {TypeRef{impl, "Leaderboard"}, boolAction})
        .AbstractMethod("GetLoading", boolType, {TypeRef{impl, "Leaderboard"}})
        .AbstractMethod("ShowAchievementsUI", voidType, {})
        .AbstractMethod("ShowLeaderboardUI", voidType, {})
        .AbstractMethod("LoadUsers", voidType, {TypeRef{"System", "String", 1}, TypeRef{ns, "UserProfilesAction"}})
        .AbstractMethod("CreateLeaderboard", TypeRef{impl, "Leaderboard"}, {})
        .AbstractMethod("CreateAchievement", TypeRef{impl, "Achievement"}, {});
    // Sealed and abstract together are how .NET represents a static class. There are no instance
    // fields, so the size is that of a bare Object.
    DefineClass(dll, ns, "ActivePlatform", sizeof(Object))
        .Flags(kTypeSealed | kTypeAbstract)
        .StaticField("s_ActivePlatform", &ActivePlatform::s_ActivePlatform, kFieldPrivate | kFieldStatic)
        .Method<&ActivePlatform::get_Instance>("get_Instance")
        .Method<&ActivePlatform::SelectSocialPlatform>("SelectSocialPlatform", kMethodPrivate | kMethodStatic);
    DefineClass(dll, "VeltoEngine", "Social", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&SocialActive>("get_Active")
        .Method<&SocialLocalUser>("get_localUser");
}
