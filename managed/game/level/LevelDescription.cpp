/*
 * Turns the JSON of a level into plain C++ descriptions, checks them, and builds component maps
 * back from them. Reading does not raise for a bad member: it records how the member stands (its
 * Shape) and the error its conversion gave (its Fault). The Check functions then raise the first
 * recorded problem in the order in which they test, one set by the editor's rules and one by the
 * play loader's, so a single reading serves both. A value may be used only after the check that
 * covers it has passed, since a faulted member keeps its default.
 */
#include "managed/game/level/LevelDescription.h"

#include "managed/engine-api/Objects.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/services/Json.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace Game::LevelFile
{
namespace
{
// Finds a System class of the core library; the readers compare an object's klass with it by
// pointer, so only the exact class matches.
ambrel::Class* Corlib(const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", name);
}

// Runs a conversion and turns a managed exception into a Fault, which keeps the class and a UTF-8
// copy of the message instead of the exception object. An empty Fault means success. C++
// exceptions of other types pass through.
template <typename Read> Fault Capture(Read&& read)
{
    try
    {
        read();
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* exception = static_cast<ambrel::Exception*>(e.GetObject());
        return Fault{exception->klass,
                     exception->message != nullptr ? ambrel::StringToUTF8(exception->message) : std::string()};
    }
    return {};
}

// Casts only after the test, because static_cast itself checks nothing; `what` becomes the start
// of the error message.
ambrel::Dictionary* RequireMap(ambrel::Object* value, const std::string& what)
{
    if (!Json::IsDictionary(value))
        Refuse(what + " is no object");
    return static_cast<ambrel::Dictionary*>(value);
}

// The member of a map and how it stands (Present or Null; Other is the caller's to tell).
Shape Lookup(ambrel::Dictionary* map, const char* key, ambrel::Object*& value)
{
    // Cleared first, so the caller sees null for an absent key too; only the returned shape tells
    // absent from null.
    value = nullptr;
    if (!ambrel::DictionaryTryGetValue(map, ambrel::NewString(key), &value))
        return Shape::Absent;
    return value == nullptr ? Shape::Null : Shape::Present;
}

// The text form of a scalar member (a kind, a name); null and containers are
// refused.
ambrel::String* ScalarText(ambrel::Object* value, const char* key)
{
    // Must come before klass is read, which a null value does not have.
    if (value == nullptr)
        Refuse(std::string("the member '") + key + "' is null");
    ambrel::Class* k = value->klass;
    if (k == Corlib("String"))
        return static_cast<ambrel::String*>(value);
    // Unbox gives an untyped pointer to the boxed value, so each cast below is valid only under
    // its own class test. The number 12 becomes "12" and true becomes "True"; a boxed Int32 or
    // Single is refused like a container.
    void* v = ambrel::Unbox(value);
    if (k == Corlib("Int64"))
        return ambrel::NewString(ambrel::FormatInt64(*static_cast<int64_t*>(v), "G").c_str());
    if (k == Corlib("Double"))
        return ambrel::NewString(ambrel::FormatDouble(*static_cast<double*>(v), "R").c_str());
    if (k == Corlib("Boolean"))
        return ambrel::NewString(*static_cast<bool*>(v) ? "True" : "False");
    Refuse(std::string("the member '") + key + "' is no text");
}

// Copies the text out of the managed string. A null member is converted as well, so it ends with
// shape Null and the fault that ScalarText raises for it.
Member<std::u16string> ReadText(ambrel::Dictionary* map, const char* key)
{
    Member<std::u16string> text;
    ambrel::Object* value = nullptr;
    text.shape = Lookup(map, key, value);
    if (text.Given())
        text.fault = Capture(
            [&]
            {
                // Copied by length and not up to a terminator, so a NUL inside the text survives
                // and CheckName can still find it.
                ambrel::String* s = ScalarText(value, key);
                text.value.assign(s->Chars(), static_cast<size_t>(s->length));
            });
    return text;
}

// Hands a null to the converter too and lets it decide whether that is a fault. The shape stays
// Null either way, which is how RequireNumber can later refuse a null that the converter accepted.
template <typename T, typename Convert> Member<T> ReadNumber(ambrel::Dictionary* map, const char* key, Convert convert)
{
    Member<T> number;
    ambrel::Object* value = nullptr;
    number.shape = Lookup(map, key, value);
    if (number.Given())
        number.fault = Capture([&] { number.value = convert(value); });
    return number;
}

// Takes the same float conversion as the numbers of a list, in contrast to piece vectors, which go
// through ToSingle.
Member<float> ReadFloat(ambrel::Dictionary* map, const char* key)
{
    return ReadNumber<float>(map, key, PieceData::ToSingleViaDecimal);
}

Member<int32_t> ReadInt(ambrel::Dictionary* map, const char* key)
{
    return ReadNumber<int32_t>(map, key, PieceData::ToInt32);
}

// The first N numbers of a list member, in the level file's float conversion.
template <size_t N>
Member<std::array<float, N>> ReadList(ambrel::Dictionary* map, const char* key, std::array<float, N> unset = {})
{
    Member<std::array<float, N>> numbers;
    // `unset` remains the value for a list that is absent, null, of another type or faulty,
    // because the value is replaced only after all N numbers were read.
    numbers.value = unset;
    ambrel::Object* value = nullptr;
    numbers.shape = Lookup(map, key, value);
    // Lookup tells only absent, null and present apart; the wrong type is sorted out here, before
    // the cast to a list.
    if (numbers.shape == Shape::Present && !Json::IsList(value))
        numbers.shape = Shape::Other;
    if (numbers.shape != Shape::Present)
        return numbers;
    auto* list = static_cast<ambrel::List*>(value);
    numbers.fault = Capture(
        [&]
        {
            // Only a short list is a fault: with N = 3, [1, 2] is refused, while [1, 2, 3, 4]
            // gives 1, 2, 3 and the fourth number is not looked at.
            if (list->size < static_cast<int32_t>(N))
                Refuse(std::string("the list '") + key + "' has fewer than " + std::to_string(N) + " numbers");
            // A local array, so a failure at the second number does not leave the first one in the
            // result.
            std::array<float, N> read{};
            for (size_t i = 0; i < N; ++i)
                read[i] = PieceData::ToSingleViaDecimal(ambrel::ListGet(list, static_cast<int32_t>(i)));
            numbers.value = read;
        });
    return numbers;
}

// All three keys are required, as Get raises for a missing one. Braces evaluate from left to
// right, so the error reported is that of the first bad coordinate in the order x, y, z.
std::array<float, 3> ReadVector(ambrel::Dictionary* map, const char* x, const char* y, const char* z)
{
    return {PieceData::ToSingle(PieceData::Get(map, x)), PieceData::ToSingle(PieceData::Get(map, y)),
            PieceData::ToSingle(PieceData::Get(map, z))};
}

// Piece data as the piece's restore reads it: a map with its position and at
// most kMaxPiecePoints points, each a map of convertible numbers.
PieceDescription ReadPiece(ambrel::Object* value)
{
    // Raises directly at the first problem; ReadComponent runs it inside Capture, so the error
    // becomes the fault of the whole piece and no half-read piece is kept.
    ambrel::Dictionary* data = RequireMap(value, "the piece data");
    PieceDescription piece;
    piece.position = ReadVector(data, LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey);
    ambrel::List* points = PieceData::AsList(PieceData::Get(data, LevelPiece::kPointsKey));
    // A null list counts as no points.
    const int32_t count = points != nullptr ? points->size : 0;
    // Tested before the loop, so an oversized list costs no conversion and no memory for points.
    if (count > kMaxPiecePoints)
        Refuse("a piece has more than " + std::to_string(kMaxPiecePoints) + " points");
    for (int32_t i = 0; i < count; ++i)
    {
        ambrel::Dictionary* map = RequireMap(ambrel::ListGet(points, i), "piece point " + std::to_string(i));
        PiecePoint point;
        point.position =
            ReadVector(map, LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey);
        point.handleIn =
            ReadVector(map, LevelPiece::kHandleInXKey, LevelPiece::kHandleInYKey, LevelPiece::kHandleInZKey);
        point.handleOut =
            ReadVector(map, LevelPiece::kHandleOutXKey, LevelPiece::kHandleOutYKey, LevelPiece::kHandleOutZKey);
        // The mode is optional. hasMode remembers whether it was there, so that PieceMap writes
        // the key back only for points that had it.
        point.hasMode = PieceData::Has(map, LevelPiece::kModeKey);
        if (point.hasMode)
            point.mode = PieceData::ToInt32(PieceData::Get(map, LevelPiece::kModeKey));
        piece.points.push_back(point);
    }
    return piece;
}

// A tint map: its four channels are plain numbers (no null, text or Boolean).
std::array<float, 4> ReadTint(ambrel::Object* value)
{
    ambrel::Dictionary* tint = RequireMap(value, "the member 'tint'");
    std::array<float, 4> channels{};
    int index = 0;
    for (const char* key : {TintColor::kRedKey, TintColor::kGreenKey, TintColor::kBlueKey, TintColor::kAlphaKey})
    {
        ambrel::Object* channel = PieceData::Get(tint, key);
        // A null channel gets a null class, matches none of the number classes below and ends in
        // the refusal instead of a null access.
        ambrel::Class* k = channel != nullptr ? channel->klass : nullptr;
        void* v = k != nullptr ? ambrel::Unbox(channel) : nullptr;
        // The index moves on only with an accepted channel, and a refusal leaves the function, so
        // channels stay in the key order red, green, blue, alpha that TintMap uses.
        if (k == Corlib("Double"))
            channels[index++] = float(*static_cast<double*>(v));
        else if (k == Corlib("Single"))
            channels[index++] = *static_cast<float*>(v);
        else if (k == Corlib("Int64"))
            channels[index++] = float(*static_cast<int64_t*>(v));
        else if (k == Corlib("Int32"))
            channels[index++] = float(*static_cast<int32_t*>(v));
        else
            Refuse(std::string("the tint channel '") + key + "' is no number");
    }
    return channels;
}

// A component member: how it stands and, when given (null included), what
// reading it gives.
template <typename T, typename Read> Member<T> ReadComponent(ambrel::Dictionary* map, const char* key, Read read)
{
    // Shared by piece, count and tint. The reader also runs for a null, so a null member may carry
    // a fault; the editor's rules skip that fault by testing for Present, the play rules raise it.
    Member<T> component;
    ambrel::Object* value = nullptr;
    component.shape = Lookup(map, key, value);
    if (component.Given())
        component.fault = Capture([&] { component.value = read(value); });
    return component;
}

// Reads the members only when the components value is a map; otherwise the shape alone is recorded
// and the members keep their unread state.
void ReadComponents(ambrel::Object* value, EntryDescription& entry)
{
    entry.components = value == nullptr ? Shape::Null : Json::IsDictionary(value) ? Shape::Present : Shape::Other;
    if (entry.components != Shape::Present)
        return;
    auto* map = static_cast<ambrel::Dictionary*>(value);
    entry.piece = ReadComponent<PieceDescription>(map, kPiece, ReadPiece);
    entry.count = ReadComponent<int32_t>(map, kCount, PieceData::ToInt32);
    entry.tint = ReadComponent<std::array<float, 4>>(map, kTint, ReadTint);

    ambrel::Object* shaded = nullptr;
    // Read apart from the other components because a value of the wrong type needs its own shape:
    // the editor raises the cast error stored here, the play loader its own refusal.
    entry.shaded.shape = Lookup(map, kShaded, shaded);
    if (entry.shaded.shape == Shape::Present && !Json::IsDictionary(shaded))
    {
        entry.shaded.shape = Shape::Other;
        entry.shaded.fault = Capture([&] { PieceData::AsMap(shaded); }); // the editor's cast error
    }
    else if (entry.shaded.shape == Shape::Present)
        entry.shaded.fault = Capture(
            [&]
            {
                auto* data = static_cast<ambrel::Dictionary*>(shaded);
                // Filled completely before it is stored. The key order fixes what each of the six
                // slots holds, and ShadedMap must list the keys in the same order.
                std::array<float, 6> read{};
                int index = 0;
                for (const char* key : {ShadedAngle::kAngleKey, ShadedAngle::kSizeKey, ShadedAngle::kRedKey,
                                        ShadedAngle::kGreenKey, ShadedAngle::kBlueKey, ShadedAngle::kAlphaKey})
                    read[index++] = PieceData::ToSingleViaDecimal(PieceData::Get(data, key));
                entry.shaded.value = read;
            });
}

// ---- checks ------------------------------------------------------------------------------

enum class Rules
{
    // Chooses whose error a missing member raises; the order and strictness of the tests lie in
    // the Check functions themselves.
    Editor,
    Play,
};

// Raises for a missing member the error of each reader's lookup: the JSON
// reader's indexer (the editor's) or the map's (the loader's).
void RequireGiven(Shape shape, Rules rules, const char* key)
{
    // Null and wrongly typed members pass here; only absence is this function's concern.
    if (shape != Shape::Absent)
        return;
    // Looking the key up in an empty map makes the reader's own lookup raise, so the error's class
    // and wording stay those of the real lookup.
    ambrel::Dictionary* empty = PieceData::NewMap();
    if (rules == Rules::Editor)
        Json::RequireMember(empty, key);
    else
        PieceData::Get(empty, key);
}

// Absence is reported before a conversion fault. A null member passes when its conversion recorded
// no fault.
template <typename T> void Check(const Member<T>& member, Rules rules, const char* key)
{
    RequireGiven(member.shape, rules, key);
    member.fault.RaiseIfAny();
}

// Null and a value of another type are refused with the same message; only absence gets the
// reader's lookup error.
void RequireList(Shape shape, Rules rules, const char* key)
{
    RequireGiven(shape, rules, key);
    if (shape != Shape::Present)
        Refuse(std::string("the member '") + key + "' is no list");
}

// The shape comes first, since a list that is absent, null or of another type has no fault
// recorded and would otherwise pass.
template <typename T> void CheckList(const Member<T>& list, Rules rules, const char* key)
{
    RequireList(list.shape, rules, key);
    list.fault.RaiseIfAny();
}

// Edits find their objects by name: each name must find its one object. An
// object's name ends at a NUL, so a name holding one finds another.
void CheckName(const std::u16string& name, std::set<std::string>& names)
{
    // The set belongs to the caller and spans one level. The comparison is exact, so "Wall" and
    // "wall" are two names, while a second "Wall" is refused.
    const std::string text = ambrel::StringToUTF8(NewText(name));
    if (text.empty() || text.find('/') != std::string::npos || text.find('\0') != std::string::npos)
        Refuse("An object name that no lookup finds: \"" + text + "\"");
    if (!names.insert(text).second)
        Refuse("Two objects are named " + text);
}
} // namespace

// Builds a new exception of the recorded class and message on each call, so one description can be
// checked repeatedly with the same outcome.
void Fault::RaiseIfAny() const
{
    if (klass != nullptr)
        ambrel::Raise(
            ambrel::NewException(klass->image, klass->nameSpace.c_str(), klass->name.c_str(), message.c_str()));
}

bool EntryDescription::IsMarker() const
{
    // A kind that is missing or could not be read is no marker, so the caller goes on to the
    // checks instead of skipping the entry.
    if (!kind.Given() || kind.fault.Has())
        return false;
    const std::string_view marker = kMarkerKind;
    // The sizes are compared first because std::equal with three iterators would otherwise read
    // past a shorter kind.
    return kind.value.size() == marker.size() && std::equal(marker.begin(), marker.end(), kind.value.begin());
}

// ---- reading -----------------------------------------------------------------------------

LevelDescription ReadLevelText(ambrel::String* text)
{
    // Only member conversions are captured: an exception from the parser itself goes straight to
    // the caller.
    return ReadLevel(Json::Deserialize(text));
}

LevelDescription ReadLevelFileText(ambrel::String* text)
{
    return ReadLevel(Json::DeserializeWhole(text));
}

LevelDescription ReadLevel(ambrel::Object* root)
{
    LevelDescription level;
    // Text whose root is no map is recorded, not raised; both level checks test isObject before
    // anything else, as no member has been read then.
    level.isObject = Json::IsDictionary(root);
    if (!level.isObject)
        return level;
    auto* map = static_cast<ambrel::Dictionary*>(root);
    level.name = ReadText(map, kName);
    level.throws = ReadInt(map, kThrows);
    level.gravityScale = ReadFloat(map, kGravity);
    level.throwForce = ReadFloat(map, kThrowForce);
    level.firstBounciness = ReadFloat(map, kFirstBounciness);
    level.firstFriction = ReadFloat(map, kFirstFriction);
    level.secondFriction = ReadFloat(map, kSecondFriction);
    level.secondBounciness = ReadFloat(map, kSecondBounciness);
    level.mode = ReadInt(map, kMode);
    level.markerX = ReadFloat(map, kMarkerX);
    level.markerY = ReadFloat(map, kMarkerY);
    level.markerScale = ReadFloat(map, kMarkerScale);

    ambrel::Object* objects = nullptr;
    level.objects = Lookup(map, kObjects, objects);
    if (level.objects == Shape::Present && !Json::IsList(objects))
        level.objects = Shape::Other;
    if (level.objects != Shape::Present)
        return level;
    auto* list = static_cast<ambrel::List*>(objects);
    // The count is kept even when the entries are left out below, because the checks refuse an
    // oversized level by objectCount and not by the number of entries.
    level.objectCount = list->size;
    if (list->size > kMaxObjects)
        return level; // refused by both readers before any entry
    level.entries.reserve(static_cast<size_t>(list->size));
    for (int32_t i = 0; i < list->size; ++i)
        level.entries.push_back(ReadEntry(ambrel::ListGet(list, i)));
    return level;
}

EntryDescription ReadEntry(ambrel::Object* value)
{
    EntryDescription entry;
    if (value == nullptr)
    {
        // Null and wrongly typed entries are kept in the list as well, so an entry's index still
        // matches its place in the file and the checks can report it.
        entry.shape = Shape::Null;
        return entry;
    }
    if (!Json::IsDictionary(value))
    {
        entry.shape = Shape::Other;
        // Runs the cast for its error alone and stores it for the editor's check; the play rules
        // test only the shape.
        entry.faultOfShape = Capture([&] { PieceData::AsMap(value); });
        return entry;
    }
    entry.shape = Shape::Present;
    auto* map = static_cast<ambrel::Dictionary*>(value);
    entry.kind = ReadText(map, kKind);
    entry.name = ReadText(map, kName);
    entry.position = ReadList<3>(map, kPosition);
    entry.rotation = ReadList<4>(map, kRotation);
    // A missing or null scale leaves 1 on each axis, the neutral local scale; a zero default would
    // make the object vanish.
    entry.scale = ReadList<3>(map, kScale, {1.0f, 1.0f, 1.0f});
    ambrel::Object* components = nullptr;
    // Present and null both go on to ReadComponents, which records the difference; an absent
    // member leaves the entry's components untouched.
    if (Lookup(map, kComponents, components) != Shape::Absent)
        ReadComponents(components, entry);
    return entry;
}

// ---- the editor's rules ------------------------------------------------------------------

void CheckForEditor(const LevelDescription& level)
{
    // With several bad members the first in this order is the one raised, so moving a line changes
    // which error a user sees.
    constexpr Rules kRules = Rules::Editor;
    if (!level.isObject)
        Refuse("The text is no JSON object");
    Check(level.name, kRules, kName);
    Check(level.throws, kRules, kThrows);
    Check(level.gravityScale, kRules, kGravity);
    Check(level.throwForce, kRules, kThrowForce);
    Check(level.firstBounciness, kRules, kFirstBounciness);
    Check(level.firstFriction, kRules, kFirstFriction);
    Check(level.secondFriction, kRules, kSecondFriction);
    Check(level.secondBounciness, kRules, kSecondBounciness);
    Check(level.mode, kRules, kMode);
    Check(level.markerX, kRules, kMarkerX);
    Check(level.markerY, kRules, kMarkerY);
    Check(level.markerScale, kRules, kMarkerScale);
    RequireGiven(level.objects, kRules, kObjects);
    if (level.objects != Shape::Present)
        Refuse("The objects member is no array");
    // Has to precede the loop: ReadLevel made no entries for an oversized list, so the loop would
    // accept the level as an empty one.
    if (level.objectCount > kMaxObjects)
        Refuse("More than " + std::to_string(kMaxObjects) + " objects");
    std::set<std::string> names;
    for (const EntryDescription& entry : level.entries)
    {
        // Comes before CheckName, which may use the name's value only once it is known to be
        // present and free of faults. Markers are left out of the uniqueness test, since they need
        // no name.
        CheckEntryForEditor(entry, true);
        if (!entry.IsMarker())
            CheckName(entry.name.value, names);
    }
}

// needName is false when the object is to get a fresh name, so an entry without one is then
// accepted.
void CheckEntryForEditor(const EntryDescription& entry, bool needName)
{
    constexpr Rules kRules = Rules::Editor;
    if (entry.shape == Shape::Null)
        VeltoEngine::RaiseNullReference();
    entry.faultOfShape.RaiseIfAny();
    Check(entry.kind, kRules, kKind);
    // Only the kind of a marker is checked; its position, rotation and other members may be
    // missing or faulty.
    if (entry.IsMarker())
        return;
    // A null scale is no scale.
    if (entry.scale.shape == Shape::Present || entry.scale.shape == Shape::Other)
        CheckList(entry.scale, kRules, kScale);
    CheckList(entry.position, kRules, kPosition);
    CheckList(entry.rotation, kRules, kRotation);
    if (needName)
        Check(entry.name, kRules, kName);
    // Component faults matter only under a components map. Without one, the entry passes here as
    // an object without component data.
    if (entry.components != Shape::Present)
        return;
    // Null component data is none.
    if (entry.piece.shape == Shape::Present)
        entry.piece.fault.RaiseIfAny();
    if (entry.count.shape == Shape::Present)
        entry.count.fault.RaiseIfAny();
    // Other is included because it carries the cast error of a shaded member that is no map; a
    // null one is skipped.
    if (entry.shaded.shape == Shape::Present || entry.shaded.shape == Shape::Other)
        entry.shaded.fault.RaiseIfAny();
    if (entry.tint.shape == Shape::Present)
        entry.tint.fault.RaiseIfAny();
}

// ---- the play loader's rules -------------------------------------------------------------

void CheckForPlay(const LevelDescription& level)
{
    // The order differs from the editor's, so the same bad level can raise a different error
    // first. The level's name and mode are not tested, and a missing or mistyped object list
    // passes here; CheckForLevelFile is stricter about that list.
    constexpr Rules kRules = Rules::Play;
    if (!level.isObject)
        Refuse("the text is no JSON object");
    Check(level.throws, kRules, kThrows);
    Check(level.firstBounciness, kRules, kFirstBounciness);
    Check(level.gravityScale, kRules, kGravity);
    Check(level.throwForce, kRules, kThrowForce);
    Check(level.firstFriction, kRules, kFirstFriction);
    Check(level.secondFriction, kRules, kSecondFriction);
    Check(level.secondBounciness, kRules, kSecondBounciness);
    Check(level.markerX, kRules, kMarkerX);
    Check(level.markerY, kRules, kMarkerY);
    Check(level.markerScale, kRules, kMarkerScale);
    if (level.objects == Shape::Present && level.objectCount > kMaxObjects)
        Refuse("more than " + std::to_string(kMaxObjects) + " objects");
}

void CheckEntryForPlay(const EntryDescription& entry, const EntryNeeds& needs)
{
    constexpr Rules kRules = Rules::Play;
    // Unlike in the editor's rules, null and wrongly typed entries share one refusal, and markers
    // go through the same placement checks as other kinds.
    if (entry.shape != Shape::Present)
        Refuse("the entry is no object");
    Check(entry.kind, kRules, kKind);
    // Both lists are required before any number is read.
    RequireList(entry.position.shape, kRules, kPosition);
    RequireList(entry.rotation.shape, kRules, kRotation);
    // A null scale is refused here as no list, while the editor's rules take it as no scale.
    if (entry.scale.Given())
        CheckList(entry.scale, kRules, kScale);
    // Raised only now: an entry with text among its position numbers and no rotation at all
    // reports the missing rotation.
    entry.position.fault.RaiseIfAny();
    entry.rotation.fault.RaiseIfAny();
    // An entry that makes no object needs a kind and a valid placement, but neither a name nor
    // components.
    if (!needs.makesObject)
        return;
    Check(entry.name, kRules, kName);
    // A piece makes the components map compulsory. The other needs apply only when the map is
    // there: with needs.count set, an entry without components passes, but a components map
    // without the count is refused.
    if (needs.piece)
    {
        if (entry.components != Shape::Present)
            Refuse("the member 'components' is no object");
        Check(entry.piece, kRules, kPiece);
    }
    if (entry.components != Shape::Present)
        return;
    if (needs.count)
        Check(entry.count, kRules, kCount);
    if (needs.shaded)
    {
        RequireGiven(entry.shaded.shape, kRules, kShaded);
        if (entry.shaded.shape != Shape::Present)
            Refuse("the member 'shaded' is no object");
        entry.shaded.fault.RaiseIfAny();
    }
    if (needs.tint)
        Check(entry.tint, kRules, kTint);
}

namespace
{
// Tests for null alone; CheckForPlay has already raised for a missing or unconvertible number.
template <typename T> void RequireNumber(const Member<T>& member, const char* key)
{
    if (member.shape == Shape::Null)
        Refuse(std::string("the member '") + key + "' is null");
}

void RequireWithin(float value, float low, float high, bool lowIncluded, const char* key)
{
    // isfinite turns away NaN and both infinities. With low 0 and lowIncluded false, 0 itself is
    // refused and the message shows the range with an opening "(" instead of "[".
    if (std::isfinite(value) && (lowIncluded ? value >= low : value > low) && value <= high)
        return;
    Refuse(std::string("the member '") + key + "' is " + ambrel::FormatSingle(value, "R") + ", outside " +
           (lowIncluded ? "[" : "(") + ambrel::FormatSingle(low, "R") + ", " + ambrel::FormatSingle(high, "R") + "]");
}
} // namespace

void CheckForLevelFile(const LevelDescription& level)
{
    // Runs first, so that the values compared below are known to be present and converted, not
    // defaults left by a fault.
    CheckForPlay(level);
    RequireNumber(level.throws, kThrows);
    RequireNumber(level.gravityScale, kGravity);
    RequireNumber(level.throwForce, kThrowForce);
    RequireNumber(level.firstBounciness, kFirstBounciness);
    RequireNumber(level.firstFriction, kFirstFriction);
    RequireNumber(level.secondFriction, kSecondFriction);
    RequireNumber(level.secondBounciness, kSecondBounciness);
    RequireNumber(level.markerX, kMarkerX);
    RequireNumber(level.markerY, kMarkerY);
    RequireNumber(level.markerScale, kMarkerScale);
    // 1 is the smallest number accepted; 0 and negative numbers are refused.
    if (level.throws.value < 1)
        Refuse(std::string("the member '") + kThrows + "' is " + std::to_string(level.throws.value) +
               ": no throw at all");
    RequireWithin(level.gravityScale.value, -kMaxGravityMagnitude, kMaxGravityMagnitude, true, kGravity);
    RequireWithin(level.throwForce.value, 0.0f, kMaxThrowForce, false, kThrowForce);
    // The list must exist but may be empty. Its entries are not checked here; that is left to
    // CheckEntryForPlay, which needs to know what each entry makes.
    RequireList(level.objects, Rules::Play, kObjects);
}

// ---- building ----------------------------------------------------------------------------

ambrel::String* NewText(const std::u16string& text)
{
    // Passes the length along, so a NUL inside the text is kept, as ReadText kept it.
    return ambrel::NewStringUTF16(text.data(), text.size());
}

bool SameText(const std::u16string& a, ambrel::String* b)
{
    // A null string equals nothing, not even an empty text. Comparing the lengths first keeps
    // std::equal inside b's characters.
    return b != nullptr && static_cast<size_t>(b->length) == a.size() && std::equal(a.begin(), a.end(), b->Chars());
}

bool SameText(ambrel::String* a, const char* b)
{
    // b must not be null, as std::string compares it up to its terminator.
    return a != nullptr && ambrel::StringToUTF8(a) == b;
}

// The reverse of ReadPiece, with the same keys, so its result can be read again. The points list
// is written even when it is empty.
ambrel::Dictionary* PieceMap(const PieceDescription& piece)
{
    const auto write =
        [](ambrel::Dictionary* map, const char* x, const char* y, const char* z, const std::array<float, 3>& v)
    {
        PieceData::SetFloat(map, x, v[0]);
        PieceData::SetFloat(map, y, v[1]);
        PieceData::SetFloat(map, z, v[2]);
    };
    ambrel::Dictionary* data = PieceData::NewMap();
    write(data, LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey, piece.position);
    ambrel::List* points = PieceData::NewList();
    for (const PiecePoint& point : piece.points)
    {
        ambrel::Dictionary* map = PieceData::NewMap();
        write(map, LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey, point.position);
        write(map, LevelPiece::kHandleInXKey, LevelPiece::kHandleInYKey, LevelPiece::kHandleInZKey, point.handleIn);
        write(map, LevelPiece::kHandleOutXKey, LevelPiece::kHandleOutYKey, LevelPiece::kHandleOutZKey, point.handleOut);
        if (point.hasMode)
            PieceData::SetInt(map, LevelPiece::kModeKey, point.mode);
        ambrel::ListAdd(points, map);
    }
    PieceData::Set(data, LevelPiece::kPointsKey, points);
    return data;
}

ambrel::Dictionary* ShadedMap(const std::array<float, 6>& shaded)
{
    ambrel::Dictionary* data = PieceData::NewMap();
    int index = 0;
    // Must keep the key order of ReadComponents, because the array carries no names: a swap here
    // would, for instance, store the angle as the size.
    for (const char* key : {ShadedAngle::kAngleKey, ShadedAngle::kSizeKey, ShadedAngle::kRedKey, ShadedAngle::kGreenKey,
                            ShadedAngle::kBlueKey, ShadedAngle::kAlphaKey})
        PieceData::SetFloat(data, key, shaded[index++]);
    return data;
}

ambrel::Dictionary* TintMap(const std::array<float, 4>& tint)
{
    ambrel::Dictionary* data = PieceData::NewMap();
    int index = 0;
    // Same order as in ReadTint, whose channels arrive here by position only.
    for (const char* key : {TintColor::kRedKey, TintColor::kGreenKey, TintColor::kBlueKey, TintColor::kAlphaKey})
        PieceData::SetFloat(data, key, tint[index++]);
    return data;
}

// Raises a FormatException. Inside Capture it becomes a member's fault, raised later by a check;
// elsewhere it goes to the caller at once.
void Refuse(const std::string& reason)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "FormatException", reason.c_str()));
}

// Gives the class name without its namespace, then the message if there is one, as in
// "FormatException: the entry is no object".
std::string ExceptionText(const ambrel::ManagedException& e)
{
    auto* exception = static_cast<ambrel::Exception*>(e.GetObject());
    std::string text = exception->klass->name;
    if (exception->message != nullptr)
        text += ": " + ambrel::StringToUTF8(exception->message);
    return text;
}
} // namespace Game::LevelFile
