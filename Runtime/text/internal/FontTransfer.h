#pragma once
// The conversion of the old grid format (stored versions 3 and older): one
// glyph record per cell of a countX by countY grid over the texture.
#include "Runtime/text/Font.h"

#include <utility>
#include <vector>

// Cells are indexed by character code (16 bits in text): a grid claiming
// more describes no font and is cut there.
constexpr int64_t kMaxGridFontCells = 65536;

// Appends the cells' records; advances are (character code, advance) pairs,
// the last one of a cell winning. Nothing for counts below 1.
void AppendGridFontRecords(std::vector<CharacterInfo>& records, int countX, int countY, int asciiStartOffset,
                           const std::vector<std::pair<int, float>>& advances);
