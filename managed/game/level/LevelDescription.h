#pragma once
// The one reader of level files. A level (its JSON text, or the graph of the
// file's shapes the editor builds without writing text) is read once into a
// description: plain native data that holds no managed reference, each
// member's value in the file's conversions and, where reading a member
// failed, the error it raised. Reading never raises (except the JSON parse's
// own errors); each user of the file checks the description by its rules and
// raises the first error in its own order, with its own texts:
//   - the editor wants a whole level: every header member, an object list,
//     entries it can make and name uniquely (CheckForEditor);
//   - the play loader wants the rules, the placements, and what the prefab
//     of each entry's kind needs (CheckForPlay, CheckEntryForPlay).
// Then each builds from the description; playing from the editor hands the
// description over as it is.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game/level/LevelFileKeys.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Game::LevelFile
{
// An error a read raised, raised again by a check: the exception's class (a
// class of the runtime's registry, not a collected object) and message.
struct Fault
{
    const ambrel::Class* klass = nullptr;
    std::string message;

    bool Has() const { return klass != nullptr; }
    // Raises it when there is one.
    void RaiseIfAny() const;
    bool operator==(const Fault&) const = default;
};

// How a member stands: missing, null, present with a value of another shape
// (no list, no map), or present.
enum class Shape : uint8_t
{
    Absent,
    Null,
    Other,
    Present,
};

template <typename T> struct Member
{
    Shape shape = Shape::Absent;
    T value{};
    // What reading the present (or null) value raised.
    Fault fault;

    bool Given() const { return shape != Shape::Absent; }
    bool operator==(const Member&) const = default;
};

struct PiecePoint
{
    std::array<float, 3> position{};
    std::array<float, 3> handleIn{};
    std::array<float, 3> handleOut{};
    bool hasMode = false;
    int32_t mode = 0;
    bool operator==(const PiecePoint&) const = default;
};

// Piece data as the piece's restore reads it.
struct PieceDescription
{
    std::array<float, 3> position{};
    std::vector<PiecePoint> points;
    bool operator==(const PieceDescription&) const = default;
};

struct EntryDescription
{
    // Present: a map; Null or Other: no entry at all. faultOfShape is the
    // editor's cast error for another value.
    Shape shape = Shape::Absent;
    Fault faultOfShape;
    Member<std::u16string> kind;
    Member<std::u16string> name;
    // The lists' own errors (too few numbers, a number that does not
    // convert); Null and Other are "no list". A missing scale is unit scale.
    Member<std::array<float, 3>> position;
    Member<std::array<float, 4>> rotation;
    Member<std::array<float, 3>> scale{Shape::Absent, {1.0f, 1.0f, 1.0f}, {}};
    // Present: the components member is a map.
    Shape components = Shape::Absent;
    Member<PieceDescription> piece;
    Member<int32_t> count;
    // angle, size, r, g, b, a; Other: no map.
    Member<std::array<float, 6>> shaded;
    // r, g, b, a, as the tint reads them.
    Member<std::array<float, 4>> tint;

    bool IsMarker() const;
    bool operator==(const EntryDescription&) const = default;
};

struct LevelDescription
{
    // Whether the text is a JSON object; nothing else is read otherwise.
    bool isObject = false;
    Member<std::u16string> name;
    Member<int32_t> throws;
    Member<float> gravityScale;
    Member<float> throwForce;
    Member<float> firstBounciness;
    Member<float> firstFriction;
    Member<float> secondFriction;
    Member<float> secondBounciness;
    Member<int32_t> mode;
    Member<float> markerX;
    Member<float> markerY;
    Member<float> markerScale;
    // Present: a list, of objectCount entries; they are read only when there
    // are at most kMaxObjects.
    Shape objects = Shape::Absent;
    int32_t objectCount = 0;
    std::vector<EntryDescription> entries;

    bool operator==(const LevelDescription&) const = default;
};

// Reading. The text's JSON parse raises its own errors (nesting, escapes,
// number range); nothing else raises.
LevelDescription ReadLevelText(ambrel::String* text);
// The same for one of the game's level files, which must be one JSON value
// with nothing after it (FormatException otherwise).
LevelDescription ReadLevelFileText(ambrel::String* text);
LevelDescription ReadLevel(ambrel::Object* root);
EntryDescription ReadEntry(ambrel::Object* entry);

// The editor's rules: the header in full, in the file's order, an object
// list of at most kMaxObjects, and every entry (CheckEntryForEditor with
// names) named so that a lookup finds its one object.
void CheckForEditor(const LevelDescription& level);
// An entry the editor makes (the marker needs its kind only); needName is
// false for an object that gets a fresh name.
void CheckEntryForEditor(const EntryDescription& entry, bool needName);

// What the play prefab of an entry's kind needs of it.
struct EntryNeeds
{
    bool makesObject = false; // no: the marker, or a kind without a prefab
    bool piece = false;
    bool count = false;
    bool shaded = false;
    bool tint = false;
};
// The play loader's rules for the header and the size of the object list
// (no list is no objects); the entries are checked one by one.
void CheckForPlay(const LevelDescription& level);
void CheckEntryForPlay(const EntryDescription& entry, const EntryNeeds& needs);
// What the game's own level files need beyond the play loader's rules: a
// level that plays. Every header number the loader reads is a number (null
// would read as 0), the throws are at least 1, the gravity scale and the
// throw force are finite and within kMaxGravityMagnitude and (0,
// kMaxThrowForce], and the objects member is a list.
void CheckForLevelFile(const LevelDescription& level);

// Building: texts and component data in the shapes the components restore
// from.
ambrel::String* NewText(const std::u16string& text);
bool SameText(const std::u16string& a, ambrel::String* b);
bool SameText(ambrel::String* a, const char* b);
ambrel::Dictionary* PieceMap(const PieceDescription& piece);
ambrel::Dictionary* ShadedMap(const std::array<float, 6>& shaded);
ambrel::Dictionary* TintMap(const std::array<float, 4>& tint);

// Refusals of a level: FormatException with the reason.
[[noreturn]] void Refuse(const std::string& reason);
// "ExceptionClass: message", for the refusal logs.
std::string ExceptionText(const ambrel::ManagedException& e);
} // namespace Game::LevelFile
