#pragma once
// FreeType's life in the engine: the Font class's start-up and clean-up
// callbacks, and the fallback family list of the glyph search.
#include <string>
#include <vector>

// Creates the one FreeType library with its memory on the engine allocator.
void InitializeFreeType();
// Releases the library, the installed-font map and the name lists.
void CleanupFreeType();
// Whether the library exists (false before start-up or when it failed).
bool IsFreeTypeInitialized();
// The families tried after a font's own names, filled on first use.
const std::vector<std::string>& GetFallbackFontNames();
