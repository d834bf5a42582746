#pragma once
// The kit's block-compressed output formats: one RGBA8 level in, the level's
// blocks out, laid out as the engine's textures of those formats read them.
#include <cstddef>
#include <cstdint>

namespace substance
{
// Whether the kit makes outputs in the format.
bool IsOutputFormat(unsigned format);
// Bytes of one width x height level in the format.
size_t LevelBytes(unsigned format, int width, int height);
// The level's pixels (rows of width RGBA8 pixels) into LevelBytes bytes.
void CompressLevel(unsigned format, const uint8_t* rgba, int width, int height, uint8_t* out);
} // namespace substance
