#pragma once
// Reading and writing the string-keyed maps of boxed values that level
// pieces and level objects are saved in (the shapes the game's JSON reader
// produces: Dictionary with string keys, List, boxed numbers).
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/ClassLibrary.h"

#include <cstdint>

namespace Game::PieceData
{
ambrel::Dictionary* NewMap();
ambrel::List* NewList();
void SetFloat(ambrel::Dictionary* map, const char* key, float value);
void SetInt(ambrel::Dictionary* map, const char* key, int32_t value);
void Set(ambrel::Dictionary* map, const char* key, ambrel::Object* value);
bool Has(ambrel::Dictionary* map, const char* key);
// The value under key; KeyNotFoundException when the key is absent.
ambrel::Object* Get(ambrel::Dictionary* map, const char* key);

// The class library's general conversions: any boxed number or Boolean; a
// string is parsed (FormatException when it is no number); null is 0; any
// other object raises InvalidCastException. Integers round half to even and
// raise OverflowException outside the 32-bit range.
float ToSingle(ambrel::Object* value);
int32_t ToInt32(ambrel::Object* value);
// The level file's float conversion: the parsed number (Int64 or Double)
// through the class library's decimal number (a double keeps 15 significant
// digits; beyond about 7.9e28, NaN or an infinity is OverflowException), then
// through double to float. Other values convert as ToSingle does first.
float ToSingleViaDecimal(ambrel::Object* value);

// A value of the given type (a Dictionary, a List), else InvalidCastException.
ambrel::Dictionary* AsMap(ambrel::Object* value);
ambrel::List* AsList(ambrel::Object* value);
} // namespace Game::PieceData
