#pragma once
// UTF-8 to UTF-16 conversion.
#include <cstddef>
#include <cstdint>

// Converts byteCount bytes into destination, which must hold at least one unit
// per input byte. Input that is not valid UTF-8 (bad or truncated sequences,
// overlong forms, surrogates, code points above U+10FFFF) answers false with
// unitsWritten 0; otherwise true and the number of units written.
bool ConvertUTF8toUTF16(const char* utf8, size_t byteCount, uint16_t* destination, size_t* unitsWritten);
