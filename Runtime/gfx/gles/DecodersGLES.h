#pragma once
// Software decoders for the block-compressed formats a driver may lack:
// DXT1/3/5, ETC1, ETC2 (RGB, punch-through alpha, RGBA8), EAC R11/RG11 and
// ATC. Output is RGBA8, rows outRowWidth pixels apart, top row first as the
// blocks are; levels smaller than a block are cut from their one block.
#include <cstddef>
#include <cstdint>

// False when the format is not one of these (nothing is written then).
bool DecodeBlockCompressedGLES(int format, int width, int height, const uint8_t* source, int outRowWidth, uint8_t* out);
// One 4x4 block to 64 bytes of RGBA.
bool DecodeBlockGLES(int format, const uint8_t* block, uint8_t out[64]);
// Bytes of one 4x4 block; 0 for formats these decoders do not handle.
int BlockBytesGLES(int format);
