#pragma once
// Checks shared by the two readers of level files, the editor and the play
// loader. Level files come from any folder, so both read a whole text before
// they change anything; these raise (FormatException with the reason, or the
// class library's conversion error) for what a build step would trip on.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game/level/LevelFileKeys.h"

#include <cstdint>
#include <string>

namespace Game::LevelFile
{
[[noreturn]] void Refuse(const std::string& reason);
// "ExceptionClass: message", for the refusal logs.
std::string ExceptionText(const ambrel::ManagedException& e);
bool SameText(ambrel::String* a, const char* b);
// The text form of a scalar member (a kind, a name); null and containers are
// refused.
ambrel::String* ScalarText(ambrel::Object* value, const char* key);
// The first count numbers of the list member key, in the level file's float
// conversion; no list or too few numbers is refused.
void ReadNumbers(ambrel::Object* entry, const char* key, float* out, int32_t count);
// Piece data as the piece's restore reads it: a map with its position and at
// most kMaxPiecePoints points, each a map of convertible numbers.
void CheckPieceData(ambrel::Object* value);
// A tint map: its four channels are plain numbers (no null, text or Boolean).
void CheckTint(ambrel::Object* value);
} // namespace Game::LevelFile
