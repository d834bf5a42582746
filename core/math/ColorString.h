#pragma once
// Colours written in rich text: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or
// one of the known names (ASCII case ignored).
#include <string_view>

#include "core/math/Color.h"

// out is white first; false when the text is no colour.
bool ParseColorString(std::string_view text, Color32& out);
