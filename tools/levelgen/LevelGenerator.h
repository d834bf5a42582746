#pragma once
// The game's levels, made from a seed: five ideas drawn twenty times each,
// each idea's first level laid out by hand to show it alone (group 1's
// second too, so that a player's second level looks new), later draws
// adding distance, obstacles, force areas and targets. Each idea has its
// own pieces (hills, bent shelves and overhangs, bowls, corner ramps, a
// hill to lob over). The drawn levels are then placed by how forgiving the
// solver found them, so that the difficulty rises group by group and along
// each group; a level takes the colours of the group it plays in and the
// throws of its place. The texts are the level files the editor writes (header, then the
// objects: the four border pieces, obstacles, force areas, trigger objects,
// targets), so the
// editor opens them and the play loader builds them.
//
// The output is a pure function of the seed and the level's number: the
// committed files are this generator's output, and a test says so.
#include <cstdint>
#include <string>

namespace levelgen
{
constexpr int kGroupCount = 5;
constexpr int kLevelsPerGroup = 20;
constexpr uint64_t kDefaultSeed = 20261219;

// The playing area the editor shows, centred on the origin, in world units.
constexpr float kHalfWidth = 5.6f;
constexpr float kHalfHeight = 9.95f;
// The walls', floor's and ceiling's thickness beyond the playing area.
constexpr float kWallThickness = 0.5f;
// Where a body starts, above the launcher character at the marker.
constexpr float kBodyAboveMarker = 1.5f;

// The kinds the levels use beside the marker, targets and force areas: the
// solid pieces (curved or straight, in their group's colour) and the
// trigger objects.
constexpr const char* kTintedPieceKind = "TintedPiece";
constexpr const char* kRestPickupKind = "RestPickup";
constexpr const char* kSlowZoneKind = "SlowZone";
constexpr const char* kSizeChangerKind = "SizeChanger";

// A group's colours: its solid pieces and its force areas.
struct GroupPalette
{
    float piece[3];
    float area[4];
};
const GroupPalette& PaletteOf(int group);

// "G<group>_<level>", the level's name and its file's stem.
std::string LevelName(int group, int level);

// The level file of group 1..5, level 1..20.
std::string GenerateLevel(int group, int level, uint64_t seed = kDefaultSeed);
} // namespace levelgen
