/*
 * Tests level file values before anything is built from them and raises on the first one that does
 * not fit. The piece and tint checks walk their maps and keep nothing, while the scalar and number
 * readers hand back converted values. Shape errors go through Refuse; a number that does not
 * convert raises from the conversion itself. ExceptionText turns whatever was raised into one log
 * line.
 */
#include "managed/game/level/LevelFileChecks.h"

#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/services/Json.h"

namespace Game::LevelFile
{
namespace
{
ambrel::Class* Corlib(const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), "System", name);
}

// Null and values of another shape get the same refusal; the cast below holds only because both
// are ruled out before it.
ambrel::Dictionary* RequireMap(ambrel::Object* value, const std::string& what)
{
    if (value == nullptr || !Json::IsDictionary(value))
        Refuse(what + " is no object");
    return static_cast<ambrel::Dictionary*>(value);
}
} // namespace

void Refuse(const std::string& reason)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "FormatException", reason.c_str()));
}

std::string ExceptionText(const ambrel::ManagedException& e)
{
    auto* exception = static_cast<ambrel::Exception*>(e.GetObject());
    std::string text = exception->klass->name;
    if (exception->message != nullptr)
        text += ": " + ambrel::StringToUTF8(exception->message);
    return text;
}

bool SameText(ambrel::String* a, const char* b)
{
    return a != nullptr && ambrel::StringToUTF8(a) == b;
}

// A string comes back as the same object, other scalars as new text: Int64 7 gives "7", true gives
// "True". An Int32 or Single box matches no branch and is refused.
ambrel::String* ScalarText(ambrel::Object* value, const char* key)
{
    if (value == nullptr)
        Refuse(std::string("the member '") + key + "' is null");
    ambrel::Class* k = value->klass;
    if (k == Corlib("String"))
        return static_cast<ambrel::String*>(value);
    void* v = ambrel::Unbox(value);
    if (k == Corlib("Int64"))
        return ambrel::NewString(ambrel::FormatInt64(*static_cast<int64_t*>(v), "G").c_str());
    if (k == Corlib("Double"))
        return ambrel::NewString(ambrel::FormatDouble(*static_cast<double*>(v), "R").c_str());
    if (k == Corlib("Boolean"))
        return ambrel::NewString(*static_cast<bool*>(v) ? "True" : "False");
    Refuse(std::string("the member '") + key + "' is no text");
}

// A longer list is accepted: with count 3, four numbers fill out[0] to out[2] and the fourth is
// ignored, while two are refused before out is touched.
void ReadNumbers(ambrel::Object* entry, const char* key, float* out, int32_t count)
{
    ambrel::Object* value = Json::RequireMember(entry, key);
    if (value == nullptr || !Json::IsList(value))
        Refuse(std::string("the member '") + key + "' is no list");
    auto* list = static_cast<ambrel::List*>(value);
    if (list->size < count)
        Refuse(std::string("the list '") + key + "' has fewer than " + std::to_string(count) + " numbers");
    for (int32_t i = 0; i < count; ++i)
        out[i] = PieceData::ToSingleViaDecimal(ambrel::ListGet(list, i));
}

// The conversions are called for the errors they raise; their results are dropped.
void CheckPieceData(ambrel::Object* value)
{
    ambrel::Dictionary* data = RequireMap(value, "the piece data");
    for (const char* key : {LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey})
        PieceData::ToSingle(PieceData::Get(data, key));
    ambrel::List* points = PieceData::AsList(PieceData::Get(data, LevelPiece::kPointsKey));
    const int32_t count = points != nullptr ? points->size : 0;
    // Tested before the walk, so no point of an oversized list is converted: 1000 points pass,
    // 1001 are refused.
    if (count > kMaxPiecePoints)
        Refuse("a piece has more than " + std::to_string(kMaxPiecePoints) + " points");
    for (int32_t i = 0; i < count; ++i)
    {
        ambrel::Dictionary* point = RequireMap(ambrel::ListGet(points, i), "piece point " + std::to_string(i));
        for (const char* key : {LevelPiece::kPositionXKey, LevelPiece::kPositionYKey, LevelPiece::kPositionZKey,
                                LevelPiece::kHandleInXKey, LevelPiece::kHandleInYKey, LevelPiece::kHandleInZKey,
                                LevelPiece::kHandleOutXKey, LevelPiece::kHandleOutYKey, LevelPiece::kHandleOutZKey})
            PieceData::ToSingle(PieceData::Get(point, key));
        // The mode is optional: a point without the key passes.
        if (PieceData::Has(point, LevelPiece::kModeKey))
            PieceData::ToInt32(PieceData::Get(point, LevelPiece::kModeKey));
    }
}

void CheckTint(ambrel::Object* value)
{
    ambrel::Dictionary* tint = RequireMap(value, "the member 'tint'");
    for (const char* key : {TintColor::kRedKey, TintColor::kGreenKey, TintColor::kBlueKey, TintColor::kAlphaKey})
    {
        ambrel::Object* channel = PieceData::Get(tint, key);
        // A null channel has no class to read; the null pointer matches none of the four number
        // classes, so it is refused like a text.
        ambrel::Class* k = channel != nullptr ? channel->klass : nullptr;
        if (k != Corlib("Double") && k != Corlib("Single") && k != Corlib("Int64") && k != Corlib("Int32"))
            Refuse(std::string("the tint channel '") + key + "' is no number");
    }
}
} // namespace Game::LevelFile
