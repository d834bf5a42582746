/*
 * Turns the comment file of the current language into a table of line lists and shows random lines
 * from it in short-lived bubbles. Enabling the table or changing the language runs Load, which
 * builds an empty table, schedules RefreshTargets and parses the text. RefreshTargets collects the
 * targets and starts the repeating SpawnComment, which hands a random target and line to
 * CommentBubble::Spawn. The bubble picks one of four holders, moves it clear of the target and
 * into view, and BubbleText fills the label. The settings object must be alive whenever the table
 * loads or picks a line.
 */
#include "managed/game/level/LevelTable.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/services/GameSettings.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace Game
{
using namespace VeltoEngine;

namespace
{
// ParseBlock and Slot both compute the index (group - 1) * kLevelsPerGroup + (level - 1), so they
// must change together. With 20 levels per group, group 2 level 3 is slot 22.
constexpr int32_t kSlots = GameSettings::kGroupCount * GameSettings::kLevelsPerGroup;
// "\n" written in a comment line, the separator it becomes while the text
// is cut into lines (U+2028), and the line break shown.
constexpr const char* kLineBreakEscape = "\\n";
constexpr const char* kLineSeparator = "\xE2\x80\xA8";
constexpr const char* kDisplayLineBreak = "\n";
constexpr const char* kPilcrow = "\xC2\xB6";
constexpr const char* kShownPilcrow = "\xC2\x85";

// A null string reads as empty text, so the parsing below needs no null checks.
std::string Utf8(String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string();
}

// Compares with ASCII characters only, so the bytes of a multi-byte UTF-8 character are never
// taken for space.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s)
{
    size_t begin = 0, end = s.size();
    while (begin < end && IsSpace(s[begin]))
        ++begin;
    while (end > begin && IsSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// Gives one part more than there are separators, empty parts included: "1_2_3" cut at "_" gives
// three parts, and an empty text gives one empty part. The separator must not be empty, or the
// search would never move on.
std::vector<std::string> Split(const std::string& s, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = s.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

// The search goes on behind the inserted text, so a replacement is not itself replaced again. The
// searched text must not be empty.
std::string ReplaceAll(std::string s, const std::string& what, const std::string& with)
{
    for (size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += with.size())
        s.replace(at, what.size(), with);
    return s;
}

// A backward search from position 0 can match only there, so the rest of the text is not scanned.
bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// A decimal int of the whole text, or false.
bool ParseInt(const std::string& s, int32_t& value)
{
    // At most 10 characters, sign included, keep the sum below 10^10, which long long holds. The
    // int range still needs its own test below, as 9999999999 gets past this one.
    if (s.empty() || s.size() > 10)
        return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size())
        return false;
    long long v = 0;
    for (; i < s.size(); ++i)
    {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    v = s[0] == '-' ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    // Written only on success; after a false result the caller's variable keeps its old value.
    value = int32_t(v);
    return true;
}

ambrel::List* NewLineList()
{
    return ambrel::NewList(ambrel::ClassOf<String>());
}

const char* LanguageName(int32_t language)
{
    switch (language)
    {
    case GameSettings::kLanguageEnglish: return "English";
    case GameSettings::kLanguageRussian: return "Russian";
    case GameSettings::kLanguageSpanish: return "Spanish";
    case GameSettings::kLanguageChineseSimplified: return "ChineseSimplified";
    case GameSettings::kLanguageChineseTraditional: return "ChineseTraditional";
    default: return nullptr;
    }
}
} // namespace

ambrel::String* NormalizeCommentText(String* text)
{
    // Escapes become U+2028 first, so one split handles them together with any U+2028 already in
    // the text. A text with two escapes in a row between "Hi" and "you" splits into "Hi", an empty
    // piece and "you", and comes out as two lines.
    const std::string separated = ReplaceAll(Utf8(text), kLineBreakEscape, kLineSeparator);
    std::string joined;
    for (const std::string& piece : Split(separated, kLineSeparator))
        if (!piece.empty())
            joined += piece + "\n";
    // Trimming takes off the break added after the last piece, and a '\r' left at the end by CRLF
    // line ends.
    return ambrel::NewString(Trim(joined).c_str());
}

// ---- the table -----------------------------------------------------------------------------------------------
void LevelTable::Ctor()
{
    // Used both as the delay before the first bubble and as the time between later ones.
    spawnInterval = 1.0f;
    targets = ambrel::NewList(ambrel::ClassOf<Target>());
}

// The handler is made once and kept, because OnDisable has to remove the same object that was
// added. Loading on each enable also picks up a language change that came while the table was
// disabled.
void LevelTable::OnEnable()
{
    if (languageHandler == nullptr)
        languageHandler = SmartLocalization::NewChangeLanguageHandler(this, "OnLanguageChanged");
    SmartLocalization::LanguageManager::get_Instance()->add_OnChangeLanguage(languageHandler);
    Load();
}

void LevelTable::OnDisable()
{
    // The manager may already be gone at shutdown, so its existence is tested before get_Instance
    // is called.
    if (SmartLocalization::LanguageManager::get_HasInstance() && languageHandler != nullptr)
        SmartLocalization::LanguageManager::get_Instance()->remove_OnChangeLanguage(languageHandler);
}

void LevelTable::OnLanguageChanged(SmartLocalization::LanguageManager*)
{
    Load();
}

// Lowers A to Z only, which covers the names above: "ChineseSimplified" gives
// "chinesesimplified-comments".
String* LevelTable::ResourcePathFor(int32_t language)
{
    const char* name = LanguageName(language);
    std::string path = name != nullptr ? name : std::to_string(language);
    for (char& c : path)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ambrel::Concat(path, kFileSuffix);
}

void LevelTable::Load()
{
    // A destroyed settings object raises too, before anything is loaded.
    Ref<GameSettings> settings = GameSettings::Instance;
    if (!settings)
        ambrel::RaiseNullReference();
    textAsset = Resources::Load<TextAsset>(ResourcePathFor(settings->language));
    static String* const refresh = ambrel::NewString(kRefreshMethod);
    // Scheduled before the asset is checked, so bubbles still appear when the language has no
    // comment file; PickLine then finds empty slots and gives the fallback line.
    Invoke(refresh, kRefreshDelay);
    // A new table drops the lines of the previous language. Each slot needs a list even when it
    // has no lines, because ParseBlock takes a null from Slot for a bad marker and would store
    // nothing.
    table = static_cast<ambrel::ArrayOf<ambrel::List*>*>(ambrel::NewArray(ambrel::ClassOf<ambrel::List>(), kSlots));
    for (int32_t i = 0; i < kSlots; ++i)
        (*table)[size_t(i)] = NewLineList();
    if (!textAsset)
        ambrel::RaiseNullReference(); // no comments in this language: every slot stays empty
    Parse(textAsset->get_text());
}

void LevelTable::Parse(String* text)
{
    // Lets the parse run without a Load before it. A table that exists is kept, and slots the text
    // does not name keep their lists.
    if (table == nullptr)
    {
        table = static_cast<ambrel::ArrayOf<ambrel::List*>*>(ambrel::NewArray(ambrel::ClassOf<ambrel::List>(), kSlots));
        for (int32_t i = 0; i < kSlots; ++i)
            (*table)[size_t(i)] = NewLineList();
    }
    ambrel::List* block = NewLineList();
    String* marker = nullptr;
    int32_t blockIndex = 0;
    // Prefixes are tested on the untrimmed line, so "  @1_3" with leading spaces is an ordinary
    // comment and not a marker.
    for (const std::string& line : Split(Utf8(text), "\n"))
    {
        if (StartsWith(line, kCommentPrefix) || Trim(line).empty())
            continue;
        if (StartsWith(line, kMarkerPrefix))
        {
            // A marker closes the block before it. At the first marker there is none to close, so
            // lines read before it stay in the list and join its block.
            if (marker != nullptr && marker->length > 0)
            {
                ParseBlock(marker, block);
                // Blocks are counted when the next marker stores them, so a file of exactly 100
                // blocks is taken whole, and it is the 101st marker that ends the parse.
                if (++blockIndex >= kMaxBlocks)
                {
                    // The rest would go beyond the blocks the table takes.
                    Debug::LogWarning(ambrel::Concat(kTooManyBlocksText, kMaxBlocks));
                    return;
                }
                // The table now holds the old list; clearing and reusing it would empty the slots
                // just filled.
                block = NewLineList();
            }
            marker = ambrel::NewString(line.c_str());
            continue;
        }
        ambrel::ListAdd(block, ambrel::NewString(line.c_str()));
    }
    // No marker follows the last block, so it is stored here. In a text without markers the lines
    // are dropped.
    if (marker != nullptr && marker->length > 0)
        ParseBlock(marker, block);
}

void LevelTable::ParseBlock(String* marker, ambrel::List* block)
{
    std::string names = Utf8(marker);
    // Takes off all leading '@' signs; a marker made only of them leaves an empty text and names
    // no slot.
    names.erase(0, names.find_first_not_of('@') == std::string::npos ? names.size() : names.find_first_not_of('@'));
    // "@1_3, 1_4" puts the same list into slots 2 and 3. A later marker that names a slot again
    // replaces its list.
    for (const std::string& part : Split(names, ","))
    {
        const std::vector<std::string> pieces = Split(Trim(part), "_");
        // Skips a part without exactly one '_', such as the empty one after a trailing comma.
        if (pieces.size() != 2)
            continue;
        int32_t group = 0, level = 0;
        if (!ParseInt(pieces[0], group) || !ParseInt(pieces[1], level) || Slot(group, level) == nullptr)
        {
            // As C text: the name ends where a NUL of the file would end it.
            Debug::LogWarning(ambrel::Concat(kBadSlotText, Trim(part).c_str()));
            continue;
        }
        (*table)[size_t((group - 1) * GameSettings::kLevelsPerGroup + (level - 1))] = block;
    }
}

// Null means a place outside the table or no table yet; an empty list means a level without
// comments. Groups and levels count from 1.
ambrel::List* LevelTable::Slot(int32_t group, int32_t level)
{
    if (table == nullptr || group < 1 || group > GameSettings::kGroupCount || level < 1 ||
        level > GameSettings::kLevelsPerGroup)
        return nullptr;
    return (*table)[size_t((group - 1) * GameSettings::kLevelsPerGroup + (level - 1))];
}

// The list is a snapshot: targets made later are not chosen until the next refresh. With the
// default interval the first bubble comes about 1.1 seconds after a load, 0.1 for the refresh and
// 1.0 for the repetition.
void LevelTable::RefreshTargets()
{
    ambrel::ListClear(targets);
    ambrel::ArrayOf<Target*>* found = FindObjectsOfType<Target>();
    for (uintptr_t i = 0; found != nullptr && i < found->length; ++i)
        ambrel::ListAdd(targets, (*found)[i]);
    // One repetition at a time: a refresh after an enable or a language
    // change replaces the one started before.
    static String* const spawn = ambrel::NewString(kSpawnMethod);
    CancelInvoke(spawn);
    InvokeRepeating(spawn, spawnInterval, spawnInterval);
}

void LevelTable::SpawnComment()
{
    // Runs from the end because a removal moves the later entries down, and those have been
    // checked already.
    for (int32_t i = targets->size - 1; i >= 0; --i)
        if (!ambrel::IsAlive(static_cast<Target*>(ambrel::ListGet(targets, i))))
            ambrel::ListRemoveAt(targets, i);
    // Also keeps the remainder below from dividing by zero.
    if (targets->size == 0)
        return;
    const int32_t r = Random::Range(0, INT_MAX);
    auto* target = static_cast<Target*>(ambrel::ListGet(targets, r % targets->size));
    // Picked before the old bubble goes, so if PickLine raises, that bubble stays.
    String* line = PickLine();
    // False when the bubble has already gone by its lifetime or with its target. Otherwise it is
    // destroyed at once, not at the end of the frame, so it is gone before the new one is made.
    if (shownBubble)
        DestroyImmediate(shownBubble->get_gameObject());
    shownBubble = CommentBubble::Spawn(bubblePrefab, line, target->get_gameObject());
}

String* LevelTable::PickLine()
{
    Ref<GameSettings> settings = GameSettings::Instance;
    // The level played is read afresh for each bubble, so a change of selection needs no reload.
    if (!settings || settings->selectedGroup == nullptr || settings->selectedLevel == nullptr)
        ambrel::RaiseNullReference();
    ambrel::List* lines = Slot(settings->selectedGroup->number, settings->selectedLevel->number);
    if (lines == nullptr || lines->size == 0)
        return ambrel::NewString(kFallbackLine);
    // The upper bound is excluded: three lines give an index from 0 to 2.
    return static_cast<String*>(ambrel::ListGet(lines, Random::Range(0, lines->size)));
}

// ---- bubbles ----------------------------------------------------------------------------------------------------
void BubbleText::ShowText(String* text)
{
    // Text that came through Spawn has its escapes resolved already; this serves text handed to
    // the holder directly.
    std::string shown = ReplaceAll(Utf8(text), kLineBreakEscape, kDisplayLineBreak);
    shown = ReplaceAll(shown, kPilcrow, kShownPilcrow);
    // The label is managed: a destroyed one raises here rather than take the text.
    if (!label)
        ambrel::RaiseNullReference();
    label->set_text(ambrel::NewString(shown.c_str()));
    // Activated only after the label has its text, so a holder that raised above is not switched
    // on.
    get_gameObject()->SetActive(true);
    viewCamera = Camera::get_main();
}

void CommentBubble::Ctor()
{
    lifetime = 0.8f;
}

// Subscribes for language changes and sets the end of the bubble's life; OnDestroy undoes the
// subscription however the bubble ends.
void CommentBubble::Start()
{
    languageHandler = SmartLocalization::NewChangeLanguageHandler(this, "OnLanguageChanged");
    SmartLocalization::LanguageManager::get_Instance()->add_OnChangeLanguage(languageHandler);
    Destroy(get_gameObject(), lifetime);
}

void CommentBubble::Update()
{
    Transform* t = get_transform();
    Vector3 p = t->get_position();
    // Keeps the bubble in the plane z = 0 whatever depth its target was at when it was spawned.
    p.z = 0.0f;
    t->set_position(p);
    if (!target)
        Destroy(get_gameObject());
}

void CommentBubble::OnDestroy()
{
    // The handler is still null if the bubble was destroyed before its Start, for example by the
    // next spawn.
    if (SmartLocalization::LanguageManager::get_HasInstance() && languageHandler != nullptr)
        SmartLocalization::LanguageManager::get_Instance()->remove_OnChangeLanguage(languageHandler);
}

void CommentBubble::OnLanguageChanged(SmartLocalization::LanguageManager*)
{
    Destroy(get_gameObject());
}

namespace
{
// The shift that brings [low, high] inside [from, to]; a span wider than
// that is centred on it.
float ShiftInside(float low, float high, float from, float to)
{
    // A span from 0 to 12 in a room from -4 to 5 moves by 0.5 - 6 = -5.5, so it sticks out equally
    // on both sides. A room turned inside out by its margins ends here too.
    if (high - low > to - from)
        return (from + to) / 2.0f - (low + high) / 2.0f;
    // The span fits, so at most one side sticks out: 3 to 6 in a room from -4 to 5 moves by -1.
    return low < from ? from - low : (high > to ? to - high : 0.0f);
}
} // namespace

// On false the room is left unset, and ShowText then shows the holder where the prefab has it.
bool CommentBubble::Room(Box& room) const
{
    Ref<Camera> camera = Camera::get_main();
    if (!camera)
        return false;
    // The view's corners in the bubble's plane: the camera's own pixels,
    // whatever part of the screen they cover.
    const Rect pixels = camera->get_pixelRect();
    if (pixels.width <= 0.0f || pixels.height <= 0.0f)
        return false;
    Transform* t = const_cast<CommentBubble*>(this)->get_transform();
    // ScreenToWorldPoint takes the distance from the camera as z; a bubble at 0 and a camera at
    // -10 give 10. This counts on a camera that looks along the z axis.
    const float depth = t->get_position().z - camera->get_transform()->get_position().z;
    const Vector3 low = camera->ScreenToWorldPoint(Vector3{pixels.x, pixels.y, depth});
    const Vector3 high = camera->ScreenToWorldPoint(Vector3{pixels.x + pixels.width, pixels.y + pixels.height, depth});
    room = {low.x, low.y, high.x, high.y};
    // Cuts the view down to the playing area, but only when both half sizes are set. A view
    // reaching up to 8 and a half height of 7 leave 7, and 6.75 after the margin.
    if (areaHalfWidth > 0.0f && areaHalfHeight > 0.0f)
        room = {std::fmax(room.minX, -areaHalfWidth), std::fmax(room.minY, -areaHalfHeight),
                std::fmin(room.maxX, areaHalfWidth), std::fmin(room.maxY, areaHalfHeight)};
    room = {room.minX + kScreenMargin, room.minY + kScreenMargin, room.maxX - kScreenMargin, room.maxY - kScreenMargin};
    return true;
}

float CommentBubble::TargetReach() const
{
    if (!target)
        return 0.0f;
    Transform* t = target->get_transform();
    const Vector3 scale = t->get_lossyScale();
    // The larger side of the scale, without its sign, as a mirrored object has a negative one. A
    // radius of 0.5 at scale 2 reaches 1.
    const float size = std::fmax(std::fabs(scale.x), std::fabs(scale.y));
    Ref<CircleCollider2D> circle = target->GetComponent<CircleCollider2D>();
    return (circle ? circle->get_radius() : kTargetRadius) * size;
}

// Measures the holder where it stands and moves nothing. The shift is filled in even when the
// result is false, since ShowText may still use it; only a holder without a RectTransform leaves
// it untouched.
bool CommentBubble::Placement(BubbleText* holder, const Box& room, Vector3 at, float reach, bool above, Vector3& shift)
{
    auto* rect = As<RectTransform>(holder->get_transform());
    if (rect == nullptr)
        return false;
    auto* corners = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ambrel::ClassOf<Vector3>(), 4));
    rect->GetWorldCorners(corners);
    // Takes the smallest and largest of all four corners, so a rotated or mirrored holder still
    // gets a proper box.
    Box b{(*corners)[0].x, (*corners)[0].y, (*corners)[0].x, (*corners)[0].y};
    for (uintptr_t i = 1; i < 4; ++i)
        b = {std::fmin(b.minX, (*corners)[i].x), std::fmin(b.minY, (*corners)[i].y),
             std::fmax(b.maxX, (*corners)[i].x), std::fmax(b.maxY, (*corners)[i].y)};
    // Clear of the target's disc first: only the vertical shift keeps it so.
    float dy = above ? std::fmax(0.0f, at.y + reach + kTargetGap - b.minY)
                     : std::fmin(0.0f, at.y - reach - kTargetGap - b.maxY);
    const float dx = ShiftInside(b.minX, b.maxX, room.minX, room.maxX);
    // With the target at y = 2, a reach of 0.5 and the gap of 0.1, a box above must start at 2.6.
    // One from 2.2 to 3.7 gets dy = 0.4 and ends at 4.1; a room ending at 4 pushes it back by 0.1,
    // so it does not fit.
    const float into = ShiftInside(b.minY + dy, b.maxY + dy, room.minY, room.maxY);
    // Brought back toward the target it would cover it.
    const bool fits = above ? into >= 0.0f : into <= 0.0f;
    dy += into;
    shift = Vector3{dx, dy, 0.0f};
    return fits;
}

void CommentBubble::ShowText(String* text)
{
    const Vector3 p = get_transform()->get_position();
    Box room{};
    const bool bounded = Room(room);
    // The side facing the middle: a target left of it has its bubble on its right.
    const float middle = bounded ? (room.minX + room.maxX) / 2.0f : 0.0f;
    const bool right = p.x < middle;
    // The Low holders serve as the place above the target and the High ones as the place below it.
    Ref<BubbleText> above = right ? holderRightLow : holderLeftLow;
    Ref<BubbleText> below = right ? holderRightHigh : holderLeftHigh;
    if (!above || !below)
        ambrel::RaiseNullReference();
    Ref<BubbleText> holder = above;
    Vector3 shift{};
    if (bounded)
    {
        const float reach = TargetReach();
        // Below is taken only if it fits. When neither side does, the holder above stays with its
        // shift, as being inside the room counts for more than leaving the target uncovered.
        if (!Placement(above, room, p, reach, true, shift))
        {
            Vector3 under{};
            if (Placement(below, room, p, reach, false, under))
                holder = below, shift = under;
        }
    }
    holder->ShowText(text);
    // Moves the holder and not the bubble, whose own position stays at the spawn point.
    if (shift.x != 0.0f || shift.y != 0.0f)
        holder->get_transform()->set_position(holder->get_transform()->get_position() + shift);
}

// Makes the bubble at the target's position and returns it with its text already shown; its Start,
// and with it the lifetime, comes later.
CommentBubble* CommentBubble::Spawn(GameObject* prefab, String* text, Ref<GameObject> target)
{
    // Before the text is read or anything is made.
    if (!target)
        ambrel::RaiseNullReference();
    String* normalized = NormalizeCommentText(text);
    auto* instance = As<GameObject>(
        Instantiate(prefab, target->get_transform()->get_position(), Quaternion::get_identity()));
    Ref<CommentBubble> bubble = instance != nullptr ? instance->GetComponent<CommentBubble>() : nullptr;
    // The target first: the bubble keeps clear of it.
    bubble->target = target;
    bubble->ShowText(normalized);
    return bubble;
}
} // namespace Game

AMBREL_CLASSES(GameLevelTable)
{
    using namespace ambrel;
    using namespace Game;
    // For fields that hold run-time state and are not to be saved with the scene or prefab.
    constexpr uint16_t kState = kFieldPrivate | kFieldNotSerialized;
    // Invoke and the language handlers name methods by text, so the strings here must stay equal
    // to kSpawnMethod, kRefreshMethod and "OnLanguageChanged". The element type of targets is
    // spelled out because ambrel::List* does not carry it.
    DefineClass<LevelTable>(kGameAssembly, kGameNamespace, "LevelTable")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("spawnInterval", &LevelTable::spawnInterval)
        .Field("bubblePrefab", &LevelTable::bubblePrefab)
        .FieldOfGenericType("targets", TypeRef{"System.Collections.Generic", "List`1"}, {TypeRef{kGameNamespace, "Target"}},
                            detail::MemberOffset(&LevelTable::targets))
        .Field("textAsset", &LevelTable::textAsset)
        .Field("table", &LevelTable::table, kState)
        .Field("languageHandler", &LevelTable::languageHandler, kState)
        .Field("shownBubble", &LevelTable::shownBubble, kState)
        .Method<&LevelTable::Ctor>(".ctor")
        .Method<&LevelTable::OnLanguageChanged>("OnLanguageChanged")
        .Method<&LevelTable::Load>("Load")
        .Method<&LevelTable::ParseBlock>("ParseBlock")
        .Method<&LevelTable::RefreshTargets>("RefreshTargets")
        .Method<&LevelTable::SpawnComment>("SpawnComment")
        .Method<&LevelTable::PickLine>("PickLine");
    DefineClass<BubbleText>(kGameAssembly, kGameNamespace, "BubbleText")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("label", &BubbleText::label)
        .Field("viewCamera", &BubbleText::viewCamera)
        .Method<&BubbleText::ShowText>("ShowText");
    DefineClass<CommentBubble>(kGameAssembly, kGameNamespace, "CommentBubble")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("lifetime", &CommentBubble::lifetime)
        .Field("areaHalfWidth", &CommentBubble::areaHalfWidth)
        .Field("areaHalfHeight", &CommentBubble::areaHalfHeight)
        .Field("holderRightLow", &CommentBubble::holderRightLow)
        .Field("holderLeftLow", &CommentBubble::holderLeftLow)
        .Field("holderRightHigh", &CommentBubble::holderRightHigh)
        .Field("holderLeftHigh", &CommentBubble::holderLeftHigh)
        .Field("target", &CommentBubble::target)
        .Field("languageHandler", &CommentBubble::languageHandler, kState)
        .Method<&CommentBubble::Ctor>(".ctor")
        .Method<&CommentBubble::OnLanguageChanged>("OnLanguageChanged")
        .Method<&CommentBubble::ShowText>("ShowText")
        .Method<&CommentBubble::Spawn>("Spawn");
}
