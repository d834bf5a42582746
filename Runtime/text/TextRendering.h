#pragma once
// The text subsystem: fonts and their glyph atlases (Font.h, FormatChange.h,
// DynamicFontAtlas.h for the atlas's upload path), the installed-font source
// the platform fills (SystemFonts.h) and the text module's interface
// (TextRenderingModule.h). internal/ is the subsystem's own.

// Called once by the engine's module registration: adds the Font class row
// (with FreeType's start-up and clean-up), the text module's row, and fills
// the platform's system-font source when none is installed.
void RegisterTextRendering();
