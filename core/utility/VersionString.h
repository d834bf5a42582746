#pragma once
// Engine version texts ("5.2.3p1") packed into one comparable number: one
// decimal digit per four bits, from the tens of the major version at the top
// to the ones of the build number at the bottom.
#include <cstdint>
#include <string_view>

uint32_t ParseVersionString(std::string_view text);
