#pragma once
// Software decoding of PVRTC 1 (2 and 4 bits per pixel) into 8-bit RGBA, for
// devices that cannot sample it and for CPU reads of such textures.
#include <cstdint>

// Decodes one level of width x height pixels to RGBA (R, G, B, A bytes),
// rows outRowWidth pixels apart. The source holds the level's blocks
// (CalculateImageSize bytes). False for any format other than 30-33.
bool DecodePVRTC(int format, int width, int height, const uint8_t* source, int outRowWidth, uint8_t* out);
