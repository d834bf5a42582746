#include "tools/levelgen/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace levelgen
{
namespace
{
constexpr float kPi = 3.14159265f;

// splitmix64: the same numbers on every machine and standard library.
class Random
{
public:
    explicit Random(uint64_t seed) : m_State(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Uniform(float low, float high)
    {
        return low + (high - low) * float(Next() >> 40) / float(1u << 24);
    }
    bool Chance(float p) { return Uniform(0.0f, 1.0f) < p; }

private:
    uint64_t m_State;
};

struct Vec
{
    float x = 0.0f, y = 0.0f;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
float Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// A closed spline piece, points in world units, counter-clockwise. A
// curved one is drawn as bezier segments through its points, each point's
// out-handle along the curve there (its in-handle the opposite; none at a
// corner); its points lie close enough that the collider made from them
// follows the drawn curve.
struct Piece
{
    std::string name;
    std::vector<Vec> corners;
    std::vector<Vec> handles; // empty: straight segments
};
struct Area
{
    std::string name;
    std::vector<Vec> corners;
    float angle = 0.0f;    // clockwise from up, degrees
    float strength = 0.0f; // the effector's force
};
struct Spot
{
    std::string name;
    Vec at;
    float scale = 1.0f;
};
using TargetSpot = Spot;

struct Level
{
    std::string name;
    int group = 1;
    int throws = 3;
    float gravity = 0.1f;
    float force = 5.0f;
    Vec marker;
    std::vector<Piece> pieces;
    std::vector<Area> areas;
    std::vector<TargetSpot> targets;
    std::vector<std::pair<std::string, Spot>> triggers; // kind, place

    Vec Spawn() const { return marker + Vec{0.0f, kBodyAboveMarker}; }
};

std::vector<Vec> Rectangle(float left, float bottom, float right, float top)
{
    return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

float SignedArea(const std::vector<Vec>& poly)
{
    float area = 0.0f;
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const Vec a = poly[i], b = poly[(i + 1) % poly.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2.0f;
}

// The outline's handles: along the curve through its neighbours (a
// Catmull-Rom tangent), none at a corner. Counter-clockwise.
Piece Curved(std::string name, std::vector<Vec> points, std::vector<bool> corner)
{
    if (SignedArea(points) < 0.0f)
    {
        std::reverse(points.begin(), points.end());
        std::reverse(corner.begin(), corner.end());
    }
    Piece p{std::move(name), points, {}};
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
        p.handles.push_back(corner[i] ? Vec{} : (points[(i + 1) % n] - points[(i + n - 1) % n]) * (1.0f / 6.0f));
    return p;
}

Vec Polar(Vec c, float r, float degrees)
{
    const float a = degrees * kPi / 180.0f;
    return c + Vec{std::cos(a) * r, std::sin(a) * r};
}

// Points along an arc, about one every 0.35 units, ends included.
void AddArc(std::vector<Vec>& points, std::vector<bool>& corner, Vec c, float r, float from, float to)
{
    const int steps = std::max(4, int(std::fabs(to - from) * kPi / 180.0f * r / 0.35f));
    for (int i = 0; i <= steps; ++i)
    {
        points.push_back(Polar(c, r, from + (to - from) * float(i) / float(steps)));
        corner.push_back(i == 0 || i == steps);
    }
}

// A hill standing on a horizontal edge at y (up +1: from the floor; -1:
// hanging from the ceiling): a smooth bump from x0 to x1, height high.
Piece Hill(std::string name, float x0, float x1, float y, float high, float up)
{
    std::vector<Vec> points{{x0, y - up * 0.4f}, {x1, y - up * 0.4f}};
    std::vector<bool> corner{true, true};
    // About one point every 0.35 units along the slopes.
    const int steps = std::max(6, int(std::hypot(x1 - x0, 2.0f * high) / 0.35f));
    for (int i = 0; i <= steps; ++i)
    {
        const float t = float(steps - i) / float(steps);
        points.push_back({x0 + (x1 - x0) * t, y + up * high * 0.5f * (1.0f - std::cos(2.0f * kPi * t))});
        corner.push_back(i == 0 || i == steps);
    }
    return Curved(std::move(name), points, corner);
}

// A curved band: the arc of radius r round c from one angle to another,
// that thick. A bowl is its lower half, an overhang a hook off a wall.
Piece Band(std::string name, Vec c, float r, float thick, float from, float to)
{
    std::vector<Vec> points;
    std::vector<bool> corner;
    AddArc(points, corner, c, r + thick / 2.0f, from, to);
    AddArc(points, corner, c, r - thick / 2.0f, to, from);
    return Curved(std::move(name), points, corner);
}

// A ramp in a lower corner (side -1 left, +1 right): a quarter pipe of that
// size against the wall, rising from the floor.
Piece Ramp(std::string name, float side, float size)
{
    const float wall = side * kHalfWidth, floor = -kHalfHeight;
    const Vec c{wall - side * size, floor + size};
    std::vector<Vec> points{{wall, floor - 0.4f}};
    std::vector<bool> corner{true};
    // From the wall down to the floor, the quarter facing the area.
    AddArc(points, corner, c, size, side > 0.0f ? 360.0f : 180.0f, 270.0f);
    points.push_back({wall - side * size, floor - 0.4f});
    corner.push_back(true);
    points.insert(points.begin() + 1, Vec{wall, floor + size});
    corner.insert(corner.begin() + 1, true);
    return Curved(std::move(name), points, corner);
}

// A gently bent slab centred at m along degrees, bowed by bend (its
// radius; the sign picks the side).
Piece BentSlab(std::string name, Vec m, float length, float thick, float degrees, float bend)
{
    const float normal = degrees + (bend > 0.0f ? 90.0f : -90.0f);
    const float r = std::fabs(bend);
    const Vec c = Polar(m, r, normal + 180.0f);
    const float half = length / 2.0f / r * 180.0f / kPi;
    return Band(std::move(name), c, r, thick, normal - half, normal + half);
}

// Whether p lies inside the polygon (any shape).
bool Inside(Vec p, const std::vector<Vec>& poly)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const Vec a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Distance from p to a polygon (0 inside).
float Distance(Vec p, const std::vector<Vec>& poly)
{
    if (Inside(p, poly))
        return 0.0f;
    float best = 1e9f;
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const Vec a = poly[i], b = poly[(i + 1) % poly.size()];
        const Vec e = b - a, w = p - a;
        float t = (w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y);
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        best = std::fmin(best, Length(p - (a + e * t)));
    }
    return best;
}

Level Base(int group, int level, Random& random)
{
    Level l;
    l.name = LevelName(group, level);
    l.group = group;
    const float side = random.Chance(0.5f) ? -1.0f : 1.0f;
    l.marker = {side * random.Uniform(2.4f, 4.0f), -8.6f};
    const float w = kHalfWidth, h = kHalfHeight, t = kWallThickness;
    l.pieces.push_back({"Floor", Rectangle(-w - t, -h - t, w + t, -h), {}});
    l.pieces.push_back({"Ceiling", Rectangle(-w - t, h, w + t, h + t), {}});
    l.pieces.push_back({"LeftWall", Rectangle(-w - t, -h, -w, h), {}});
    l.pieces.push_back({"RightWall", Rectangle(w, -h, w + t, h), {}});
    return l;
}

// Throws by difficulty: three, then two, then one.
int ThrowsFor(float d)
{
    return d < 0.3f ? 3 : d < 0.65f ? 2 : 1;
}

// Targets shrink along a group and from group to group.
float TargetScale(int group, float d)
{
    return 1.2f - 0.05f * float(group - 1) - 0.45f * d;
}

bool ClearOfPieces(const Level& l, Vec p, float clearance)
{
    for (size_t i = 4; i < l.pieces.size(); ++i)
        if (Distance(p, l.pieces[i].corners) < clearance)
            return false;
    return true;
}

// A target at distance [near, far] from the body's start, above it and at
// least `aside` to its side, inside the area, clear of the pieces and the
// other targets.
bool AddTarget(Level& l, Random& random, float nearest, float farthest, float aside = 0.0f)
{
    const Vec spawn = l.Spawn();
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const Vec p{random.Uniform(-kHalfWidth + 1.2f, kHalfWidth - 1.2f),
                    random.Uniform(spawn.y + 2.0f, kHalfHeight - 1.2f)};
        const float d = Length(p - spawn);
        if (d < nearest || d > farthest || std::fabs(p.x - spawn.x) < aside || !ClearOfPieces(l, p, 1.2f))
            continue;
        bool apart = true;
        for (const TargetSpot& t : l.targets)
            apart = apart && Length(t.at - p) > 2.5f;
        if (!apart)
            continue;
        l.targets.push_back({"Target" + std::to_string(l.targets.size() + 1), p, 1.0f});
        return true;
    }
    return false;
}

struct Bounds
{
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
};
Bounds BoundsOf(const std::vector<Vec>& poly, float margin)
{
    Bounds b;
    for (const Vec& c : poly)
    {
        b.left = std::fmin(b.left, c.x - margin);
        b.right = std::fmax(b.right, c.x + margin);
        b.bottom = std::fmin(b.bottom, c.y - margin);
        b.top = std::fmax(b.top, c.y + margin);
    }
    return b;
}
bool Overlap(const std::vector<Vec>& a, const std::vector<Vec>& b, float margin)
{
    const Bounds p = BoundsOf(a, margin), q = BoundsOf(b, 0.3f);
    return p.left < q.right && q.left < p.right && p.bottom < q.top && q.bottom < p.top;
}

// How far a new piece keeps from what is there.
struct Room
{
    float targets = 1.2f;
    float start = 1.5f;  // the body's start and the launcher
    float pieces = 0.3f; // the other obstacles and areas, beyond their own margin
    bool onBorder = false; // a hill or ramp that stands on the border
};

// Clear of the body's start, the launcher, the targets, the other obstacles,
// areas and triggers (not the border), and inside the area.
bool FreeSpot(const Level& l, const std::vector<Vec>& poly, const Room& room = {})
{
    for (size_t i = 4; i < l.pieces.size(); ++i)
        if (Overlap(poly, l.pieces[i].corners, room.pieces))
            return false;
    for (const Area& a : l.areas)
        if (Overlap(poly, a.corners, room.pieces))
            return false;
    for (const auto& [kind, spot] : l.triggers)
        if (Distance(spot.at, poly) < 1.0f)
            return false;
    if (Distance(l.Spawn(), poly) < room.start || Distance(l.marker, poly) < room.start)
        return false;
    for (const TargetSpot& t : l.targets)
        if (Distance(t.at, poly) < room.targets)
            return false;
    if (room.onBorder)
        return true;
    for (const Vec& c : poly)
        if (std::fabs(c.x) > kHalfWidth - 0.3f || std::fabs(c.y) > kHalfHeight - 0.3f)
            return false;
    return true;
}

std::string NextName(const Level& l, const char* stem)
{
    return stem + std::to_string(l.pieces.size() - 3);
}

// A bent slab anywhere free, with more room round it than a shelf has:
// loose blocks beside a target, over the body's start or against another
// piece wall the ways in, leaving none that a nudged pull still finds.
void AddBlock(Level& l, Random& random, float length, float turn)
{
    const Room room{2.0f, 3.0f, 1.2f};
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const Vec c{random.Uniform(-kHalfWidth + 1.0f, kHalfWidth - 1.0f), random.Uniform(-6.0f, kHalfHeight - 1.0f)};
        const float degrees = (random.Chance(0.5f) ? 0.0f : 90.0f) + random.Uniform(-turn, turn);
        const float bend = (random.Chance(0.5f) ? 1.0f : -1.0f) * random.Uniform(2.0f, 4.0f);
        Piece piece = BentSlab(NextName(l, "Block"), c, length, 0.5f, degrees, bend);
        if (!FreeSpot(l, piece.corners, room))
            continue;
        l.pieces.push_back(std::move(piece));
        return;
    }
}

// A bent slab across the straight line from the body to a target, so that
// the straight throw is blocked and the body has to go round.
void AddShelf(Level& l, Random& random, const TargetSpot& target, float length)
{
    const Vec spawn = l.Spawn();
    const Vec line = target.at - spawn;
    const float degrees = std::atan2(line.y, line.x) * 180.0f / kPi + 90.0f;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const Vec c = spawn + line * random.Uniform(0.45f, 0.75f);
        const float bend = (random.Chance(0.5f) ? 1.0f : -1.0f) * random.Uniform(2.5f, 5.0f);
        Piece piece = BentSlab(NextName(l, "Shelf"), c, length, 0.5f, degrees + random.Uniform(-15.0f, 15.0f), bend);
        if (!FreeSpot(l, piece.corners))
            continue;
        l.pieces.push_back(std::move(piece));
        return;
    }
}

// A hill on the floor (or hanging from the ceiling) somewhere free.
void AddHill(Level& l, Random& random, float high, bool ceiling = false)
{
    Room room;
    room.onBorder = true;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const float width = random.Uniform(2.5f, 4.5f);
        const float x0 = random.Uniform(-kHalfWidth, kHalfWidth - width);
        Piece piece = ceiling ? Hill(NextName(l, "Hang"), x0, x0 + width, kHalfHeight, high, -1.0f)
                              : Hill(NextName(l, "Hill"), x0, x0 + width, -kHalfHeight, high, 1.0f);
        if (!FreeSpot(l, piece.corners, room))
            continue;
        l.pieces.push_back(std::move(piece));
        return;
    }
}

// A bowl (a cup open to the top) somewhere free; with a target, the target
// sits in it.
void AddBowl(Level& l, Random& random, float radius, bool holdsTarget, float scale)
{
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const Vec c{random.Uniform(-kHalfWidth + radius + 0.8f, kHalfWidth - radius - 0.8f),
                    random.Uniform(-3.0f, kHalfHeight - 2.0f)};
        const float open = random.Uniform(15.0f, 35.0f);
        Piece piece = Band(NextName(l, "Bowl"), c, radius, 0.4f, 180.0f + open, 360.0f - open);
        Room room;
        if (holdsTarget)
            room.targets = 0.0f;
        if (!FreeSpot(l, piece.corners, room))
            continue;
        if (holdsTarget)
        {
            const Vec at = c + Vec{0.0f, -radius + 0.6f * scale + 0.3f};
            bool apart = true;
            for (const TargetSpot& t : l.targets)
                apart = apart && Length(t.at - at) > 2.5f && Distance(t.at, piece.corners) > 1.2f;
            if (!apart || Length(at - l.Spawn()) < 5.0f)
                continue;
            l.targets.push_back({"Target" + std::to_string(l.targets.size() + 1), at, scale});
        }
        l.pieces.push_back(std::move(piece));
        return;
    }
}

// A hook off a side wall curving down over the area below it.
void AddOverhang(Level& l, Random& random, float side)
{
    Room room;
    room.onBorder = true;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const float r = random.Uniform(1.8f, 3.0f);
        const Vec c{side * kHalfWidth, random.Uniform(-2.0f, kHalfHeight - r - 1.0f)};
        const float sweep = random.Uniform(80.0f, 110.0f);
        Piece piece = side < 0.0f ? Band(NextName(l, "Overhang"), c, r, 0.45f, 90.0f - sweep, 90.0f)
                                  : Band(NextName(l, "Overhang"), c, r, 0.45f, 90.0f, 90.0f + sweep);
        if (!FreeSpot(l, piece.corners, room))
            continue;
        l.pieces.push_back(std::move(piece));
        return;
    }
}

// A ramp in the lower corner away from the launcher.
void AddRamp(Level& l, Random& random)
{
    const float side = l.marker.x < 0.0f ? 1.0f : -1.0f;
    Room room;
    room.onBorder = true;
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        Piece piece = Ramp(NextName(l, "Ramp"), side, random.Uniform(1.5f, 2.5f));
        if (!FreeSpot(l, piece.corners, room))
            continue;
        l.pieces.push_back(std::move(piece));
        return;
    }
}

// A trigger object of that kind on the way from the body to a target,
// between the fractions of it.
void AddTrigger(Level& l, Random& random, const char* kind, const TargetSpot& target, float from, float to)
{
    const Vec spawn = l.Spawn();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const Vec p = spawn + (target.at - spawn) * random.Uniform(from, to) +
                      Vec{random.Uniform(-0.8f, 0.8f), random.Uniform(-0.8f, 0.8f)};
        if (std::fabs(p.x) > kHalfWidth - 1.0f || p.y > kHalfHeight - 1.0f || !ClearOfPieces(l, p, 1.0f))
            continue;
        bool apart = Length(p - spawn) > 2.0f;
        for (const TargetSpot& t : l.targets)
            apart = apart && Length(t.at - p) > 1.8f;
        for (const Area& a : l.areas)
            apart = apart && Distance(p, a.corners) > 0.8f;
        if (!apart)
            continue;
        l.triggers.push_back({kind, {std::string(kind) + std::to_string(l.triggers.size() + 1), p, 1.0f}});
        return;
    }
}

// A force area over the way to a target, between the fractions of it.
void AddWind(Level& l, Random& random, const TargetSpot& target, float strength, float from = 0.35f,
             float to = 0.65f)
{
    const Vec spawn = l.Spawn();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const Vec c = spawn + (target.at - spawn) * random.Uniform(from, to);
        const float w = random.Uniform(2.5f, 4.0f), h = random.Uniform(2.0f, 3.5f);
        std::vector<Vec> poly = Rectangle(c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2);
        if (!FreeSpot(l, poly))
            continue;
        const float angle = float(int(random.Uniform(0.0f, 8.0f))) * 45.0f;
        l.areas.push_back({"Wind" + std::to_string(l.areas.size() + 1), poly, angle, strength});
        return;
    }
}

// Group 1: aim and throw over rolling hills. Farther, smaller targets, then
// loose bent blocks, fewer throws.
Level Aim(int level, Random& random)
{
    const float d = float(level - 1) / 19.0f;
    Level l = Base(1, level, random);
    l.throws = ThrowsFor(d);
    if (level == 1)
    {
        // A quick first throw: up over the hill's shoulder to a target
        // high above it, under a heavier pull than the group's.
        l.marker = {-3.0f, -8.6f};
        l.gravity = 0.4f;
        l.targets.push_back({"Target1", {-2.0f, -2.5f}, 1.3f});
        l.pieces.push_back(Hill("Hill1", 0.5f, 4.5f, -kHalfHeight, 1.6f, 1.0f));
        return l;
    }
    if (level == 2)
    {
        // The same throw seen from the other side: the launcher right, a
        // tall hill under the target on the left, one hanging over the start.
        l.marker = {3.2f, -8.6f};
        l.targets.push_back({"Target1", {-2.0f, 1.0f}, 1.15f});
        l.pieces.push_back(Hill("Hill1", -5.0f, -1.0f, -kHalfHeight, 2.6f, 1.0f));
        l.pieces.push_back(Hill("Hang2", 0.5f, 4.5f, kHalfHeight, 1.5f, -1.0f));
        return l;
    }
    AddTarget(l, random, 4.0f + 9.0f * d, 6.0f + 10.0f * d);
    l.targets.back().scale = TargetScale(1, d);
    AddHill(l, random, random.Uniform(0.8f, 1.6f + 1.2f * d));
    if (d > 0.4f)
        AddHill(l, random, random.Uniform(0.8f, 2.0f), random.Chance(0.5f));
    for (int i = 0; i < int(d * 3.0f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 3.0f), 30.0f * d);
    return l;
}

// Group 2: bank shots. A bent shelf blocks the straight way; overhangs off
// the walls and rest pickups later.
Level Bank(int level, Random& random)
{
    const float d = float(level - 1) / 19.0f;
    Level l = Base(2, level, random);
    l.throws = ThrowsFor(d);
    l.gravity = 0.2f + 0.2f * d;
    if (level == 1)
    {
        // A big target up past the shelf: a first bank that forgives.
        l.marker = {-3.5f, -8.6f};
        l.targets.push_back({"Target1", {2.5f, 3.5f}, 1.7f});
        l.pieces.push_back(BentSlab("Shelf1", {-0.3f, -2.5f}, 2.6f, 0.5f, 130.0f, 3.0f));
        return l;
    }
    // Across the area from the body: a shelf between a body and a target
    // straight above it leaves no bank that a single throw finds.
    AddTarget(l, random, 6.0f + 6.0f * d, 9.0f + 7.0f * d, 4.0f);
    // A bank is a narrower way in than a straight throw: bigger targets.
    l.targets.back().scale = TargetScale(2, d) + 0.25f;
    AddShelf(l, random, l.targets.back(), 2.0f + 1.2f * d);
    if (d > 0.25f)
        AddOverhang(l, random, random.Chance(0.5f) ? -1.0f : 1.0f);
    if (d > 0.5f)
        AddTrigger(l, random, kRestPickupKind, l.targets.back(), 0.2f, 0.5f);
    for (int i = 0; i < int(d * 2.5f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 3.0f), 40.0f * d);
    return l;
}

// Group 3: wind among bowls. Force areas bend the way; stronger and more of
// them later, a target in a bowl, slowing zones.
Level Wind(int level, Random& random)
{
    const float d = float(level - 1) / 19.0f;
    Level l = Base(3, level, random);
    l.throws = ThrowsFor(d);
    l.gravity = 0.15f;
    if (level == 1)
    {
        l.marker = {-3.5f, -8.6f};
        l.targets.push_back({"Target1", {2.5f, 3.0f}, 1.2f});
        l.areas.push_back({"Wind1", Rectangle(-5.0f, -4.0f, -1.0f, -1.0f), 90.0f, 3.0f});
        l.pieces.push_back(Band("Bowl1", {2.5f, 6.5f}, 1.4f, 0.4f, 205.0f, 335.0f));
        return l;
    }
    AddTarget(l, random, 6.0f + 5.0f * d, 9.0f + 6.0f * d);
    l.targets.back().scale = TargetScale(3, d);
    const TargetSpot target = l.targets.back();
    AddWind(l, random, target, 2.0f + 4.0f * d);
    AddBowl(l, random, random.Uniform(1.2f, 1.8f), false, 1.0f);
    if (d > 0.45f)
        AddWind(l, random, target, 2.0f + 3.0f * d);
    if (d > 0.55f)
        AddTrigger(l, random, kSlowZoneKind, target, 0.3f, 0.7f);
    if (d > 0.7f)
        AddShelf(l, random, target, 2.0f);
    for (int i = 0; i < int(d * 2.0f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 2.5f), 30.0f);
    return l;
}

// Group 4: several targets, some in bowls, a ramp in a corner; every one
// must be hit, one body may get several; growers make a body bigger.
Level Many(int level, Random& random)
{
    const float d = float(level - 1) / 19.0f;
    Level l = Base(4, level, random);
    l.gravity = 0.2f;
    if (level == 1)
    {
        l.marker = {-3.0f, -8.6f};
        l.throws = 3;
        l.targets.push_back({"Target1", {-3.0f, -1.0f}, 1.2f});
        l.targets.push_back({"Target2", {-3.0f, 4.0f}, 1.2f});
        l.pieces.push_back(Ramp("Ramp1", 1.0f, 2.0f));
        return l;
    }
    AddRamp(l, random);
    const int count = level <= 10 ? 2 : 3;
    for (int i = 0; i < count; ++i)
        AddTarget(l, random, 3.5f, 6.0f + 10.0f * d);
    for (TargetSpot& t : l.targets)
        t.scale = TargetScale(4, d);
    if (d > 0.5f)
        AddBowl(l, random, 1.3f, true, TargetScale(4, d));
    l.throws = int(l.targets.size()) + (d < 0.35f ? 2 : d < 0.7f ? 1 : 0);
    if (d > 0.3f && !l.targets.empty())
        AddTrigger(l, random, kSizeChangerKind, l.targets.front(), 0.25f, 0.6f);
    for (int i = 0; i < int(d * 2.5f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 3.0f), 30.0f * d);
    return l;
}

// Group 5: lobs. Strong gravity and a hill from the floor between the body
// and the target; later wind, a hanging hill and a second target.
Level Lob(int level, Random& random)
{
    const float d = float(level - 1) / 19.0f;
    Level l = Base(5, level, random);
    l.gravity = 0.5f + 0.3f * d;
    l.force = 6.0f;
    const float side = l.marker.x < 0.0f ? -1.0f : 1.0f;
    const float wallTop = level == 1 ? -4.0f : -5.0f + 7.0f * d;
    const float wallX = level == 1 ? 0.0f : random.Uniform(-1.0f, 1.0f);
    const float halfWidth = level == 1 ? 1.2f : random.Uniform(0.9f, 1.6f);
    l.pieces.push_back(Hill("Wall", wallX - halfWidth, wallX + halfWidth, -kHalfHeight, wallTop + kHalfHeight, 1.0f));
    if (level == 1)
    {
        l.marker = {-3.5f, -8.6f};
        l.throws = 3;
        l.targets.push_back({"Target1", {3.0f, -6.0f}, 1.2f});
        return l;
    }
    // The target lies beyond the hill, low down.
    for (int attempt = 0; attempt < 200 && l.targets.empty(); ++attempt)
    {
        const Vec p{-side * random.Uniform(1.8f, kHalfWidth - 1.0f), random.Uniform(-8.0f, wallTop + 2.0f)};
        if (std::fabs(p.x - wallX) > halfWidth + 0.8f && ClearOfPieces(l, p, 1.2f))
            l.targets.push_back({"Target1", p, TargetScale(5, d)});
    }
    if (d > 0.5f)
        AddTarget(l, random, 5.0f, 14.0f);
    if (l.targets.size() > 1)
        l.targets.back().scale = TargetScale(5, d);
    if (d > 0.3f && !l.targets.empty())
        AddWind(l, random, l.targets.front(), 1.5f + 3.0f * d, 0.6f, 0.95f);
    if (d > 0.4f)
        AddHill(l, random, random.Uniform(1.0f, 2.0f), true);
    for (int i = 0; i < int(d * 2.0f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 2.5f), 30.0f);
    l.throws = int(l.targets.size()) - 1 + ThrowsFor(d);
    return l;
}

// ---- the text ------------------------------------------------------------------------------------

// A float as the editor's writer shows it: whole numbers keep ".0".
std::string Number(float v)
{
    if (std::fabs(v) < 0.0005f)
        return "0.0";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(v));
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.push_back('0');
    return s;
}

std::string Numbers(std::initializer_list<float> values)
{
    std::string s = "[";
    for (float v : values)
        s += (s.size() > 1 ? "," : "") + Number(v);
    return s + "]";
}

std::string Text(const std::string& s)
{
    return "\"" + s + "\"";
}

Vec Centre(const std::vector<Vec>& poly)
{
    Vec c;
    for (const Vec& p : poly)
        c = c + p;
    return c * (1.0f / float(poly.size()));
}

std::string Head(const std::string& name, const char* kind, Vec at, float scale)
{
    return "{\"name\":" + Text(name) + ",\"kind\":" + Text(kind) + ",\"position\":" + Numbers({at.x, at.y, 0.0f}) +
           ",\"rotation\":[0.0,0.0,0.0,1.0],\"scale\":" + Numbers({scale, scale, scale});
}

// The piece data: its own place under the object, then its points around
// it, each with its handles (none on a straight piece).
std::string PieceData(const std::vector<Vec>& poly, const std::vector<Vec>& handles, Vec centre)
{
    const int mode = handles.empty() ? 1 : 0;
    std::string s = "\"piece\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"points\":[";
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const Vec p = poly[i] - centre;
        const Vec h = handles.empty() ? Vec{} : handles[i];
        s += (i > 0 ? "," : "");
        s += "{\"x\":" + Number(p.x) + ",\"y\":" + Number(p.y) + ",\"z\":0.0,\"inX\":" + Number(-h.x) +
             ",\"inY\":" + Number(-h.y) + ",\"inZ\":0.0,\"outX\":" + Number(h.x) + ",\"outY\":" + Number(h.y) +
             ",\"outZ\":0.0,\"mode\":" + std::to_string(mode) + "}";
    }
    return s + "]}";
}

std::string Tint(const float (&c)[3])
{
    return "\"tint\":{\"r\":" + Number(c[0]) + ",\"g\":" + Number(c[1]) + ",\"b\":" + Number(c[2]) + ",\"a\":1.0}";
}

std::string ToText(const Level& l)
{
    std::string s = "{\"name\":" + Text(l.name) + ",\"throws\":" + std::to_string(l.throws) +
                    ",\"gravityScale\":" + Number(l.gravity) + ",\"throwForce\":" + Number(l.force) +
                    ",\"firstBounciness\":0.5,\"firstFriction\":0.4,\"secondFriction\":0.1,"
                    "\"secondBounciness\":0.4,\"mode\":0,\"markerX\":" +
                    Number(l.marker.x) + ",\"markerY\":" + Number(l.marker.y) + ",\"markerScale\":1.0,\"objects\":[";
    const GroupPalette& palette = PaletteOf(l.group);
    std::vector<std::string> objects;
    objects.push_back(Head("Marker", "Marker", l.marker, 1.0f) + ",\"components\":{}}");
    for (const Piece& p : l.pieces)
    {
        const Vec c = Centre(p.corners);
        objects.push_back(Head(p.name, kTintedPieceKind, c, 1.0f) + ",\"components\":{" +
                          PieceData(p.corners, p.handles, c) + "," + Tint(palette.piece) + "}}");
    }
    for (const Area& a : l.areas)
    {
        const Vec c = Centre(a.corners);
        objects.push_back(Head(a.name, "ForceArea", c, 1.0f) + ",\"components\":{" + PieceData(a.corners, {}, c) +
                          ",\"shaded\":{\"angle\":" + Number(a.angle) + ",\"size\":" + Number(a.strength) +
                          ",\"r\":" + Number(palette.area[0]) + ",\"g\":" + Number(palette.area[1]) +
                          ",\"b\":" + Number(palette.area[2]) + ",\"a\":" + Number(palette.area[3]) + "}}}");
    }
    for (const auto& [kind, spot] : l.triggers)
        objects.push_back(Head(spot.name, kind.c_str(), spot.at, spot.scale) + ",\"components\":{}}");
    for (const TargetSpot& t : l.targets)
        objects.push_back(Head(t.name, "Target", t.at, t.scale) + ",\"components\":{\"count\":1}}");
    for (size_t i = 0; i < objects.size(); ++i)
        s += (i > 0 ? ",\n" : "\n") + objects[i];
    return s + "\n]}\n";
}
} // namespace

const GroupPalette& PaletteOf(int group)
{
    static const GroupPalette kPalettes[kGroupCount] = {
        {{0.36f, 0.58f, 0.28f}, {0.55f, 0.85f, 1.0f, 0.45f}}, // meadow hills
        {{0.5f, 0.4f, 0.66f}, {0.75f, 0.6f, 1.0f, 0.45f}},    // dusk shelves
        {{0.16f, 0.52f, 0.56f}, {0.3f, 0.9f, 0.85f, 0.45f}},  // sea bowls
        {{0.74f, 0.42f, 0.22f}, {1.0f, 0.8f, 0.35f, 0.45f}},  // desert ramps
        {{0.36f, 0.38f, 0.48f}, {0.95f, 0.45f, 0.35f, 0.45f}}, // night rock
    };
    return kPalettes[std::clamp(group, 1, kGroupCount) - 1];
}

std::string LevelName(int group, int level)
{
    return "G" + std::to_string(group) + "_" + std::to_string(level);
}

namespace
{
// Levels drawn again (that many times) with another stream of the seed:
// their earlier draws had no win the solver found, or only wins that a
// nudge of the pull spoils; one whose draws kept failing is drawn with
// another group's idea instead (maker: that group; 0, its own).
struct Redraw
{
    int group, level, times, maker = 0;
};

const Redraw* RedrawOf(int group, int level)
{
    static constexpr Redraw kRedraws[] = {
        {2, 2, 11}, {2, 6, 17}, {2, 8, 2}, {2, 10, 1}, {2, 12, 13}, {2, 13, 13}, {2, 14, 18, 1}, {2, 16, 21},
        {2, 17, 20}, {2, 18, 17}, {2, 19, 4}, {2, 20, 18, 1}, {3, 18, 1}, {3, 19, 1}, {4, 2, 11}, {4, 5, 7}, {4, 9, 11},
        {4, 11, 15}, {4, 12, 6}, {4, 13, 17}, {4, 16, 1}, {4, 17, 0, 1}, {4, 18, 13}, {4, 19, 2, 3}, {4, 20, 8},
        {5, 7, 0, 3}, {5, 8, 0, 3}, {5, 9, 1}, {5, 11, 2}, {5, 12, 3}, {5, 13, 2, 1}, {5, 14, 0, 1}, {5, 15, 11, 3},
        {5, 16, 4}, {5, 17, 18, 1}, {5, 18, 1}, {5, 19, 13, 1}, {5, 20, 2}};
    for (const Redraw& r : kRedraws)
        if (r.group == group && r.level == level)
            return &r;
    return nullptr;
}
} // namespace

namespace
{
// What a player sees of a level: its objects but the border, each by kind
// with its place and size.
struct Placed
{
    std::string kind;
    Vec at, size;
};

std::vector<Placed> LayoutOf(const Level& l)
{
    std::vector<Placed> layout{{"Marker", l.marker, {}}};
    auto add = [&](const std::string& kind, const std::vector<Vec>& poly)
    {
        const Bounds b = BoundsOf(poly, 0.0f);
        layout.push_back({kind, Centre(poly), {b.right - b.left, b.top - b.bottom}});
    };
    for (size_t i = 4; i < l.pieces.size(); ++i)
        add(kTintedPieceKind, l.pieces[i].corners);
    for (const Area& a : l.areas)
        add("ForceArea", a.corners);
    for (const auto& [kind, spot] : l.triggers)
        layout.push_back({kind, spot.at, {}});
    for (const TargetSpot& t : l.targets)
        layout.push_back({"Target", t.at, {t.scale, t.scale}});
    return layout;
}

// The farthest any object of one layout lies from the nearest of its kind
// in the other, either way (place and size); infinite without one.
float LayoutGap(const std::vector<Placed>& a, const std::vector<Placed>& b)
{
    auto oneWay = [](const std::vector<Placed>& from, const std::vector<Placed>& to)
    {
        float worst = 0.0f;
        for (const Placed& p : from)
        {
            float nearest = 1e30f;
            for (const Placed& q : to)
                if (q.kind == p.kind)
                    nearest = std::fmin(nearest, std::hypot(Length(p.at - q.at), Length(p.size - q.size)));
            worst = std::fmax(worst, nearest);
        }
        return worst;
    };
    return std::fmax(oneWay(a, b), oneWay(b, a));
}

bool LaidByHand(int group, int level)
{
    return level == 1 || (group == 1 && level == 2);
}

// A drawn level this close to an earlier one is drawn again.
constexpr float kDistinct = 1.8f;
constexpr int kMostDraws = 50;

Level Draw(int group, int level, uint64_t seed, int draw)
{
    const Redraw* redraw = RedrawOf(group, level);
    const int times = redraw != nullptr ? redraw->times : 0;
    const int maker = redraw != nullptr && redraw->maker > 0 ? redraw->maker : group;
    Random random(seed * 1000003ull + uint64_t(group) * 101ull + uint64_t(level) +
                  uint64_t(times + draw) * 0x5851F42D4C957F2Dull);
    Level (*const makers[kGroupCount])(int, Random&) = {Aim, Bank, Wind, Many, Lob};
    return makers[maker - 1](level, random);
}

// Where each level plays: group by group, level by level, the drawn level
// (by the group and number it was drawn as) that takes that place. The
// solver's margins order them: they fall from group to group and along each
// group. The levels laid out by hand keep their places.
constexpr const char* kPlacement[kGroupCount][kLevelsPerGroup] = {
    {"G1_1", "G1_2", "G1_16", "G1_19", "G3_14", "G3_9", "G4_7", "G4_9", "G1_7", "G1_8",
     "G3_11", "G3_16", "G4_8", "G4_4", "G4_5", "G3_6", "G1_9", "G3_3", "G2_15", "G2_5"},
    {"G2_1", "G1_3", "G1_4", "G3_19", "G3_7", "G3_5", "G1_11", "G3_12", "G3_2", "G5_15",
     "G4_17", "G1_20", "G3_15", "G3_17", "G3_8", "G1_12", "G1_13", "G3_10", "G3_13", "G1_6"},
    {"G3_1", "G4_6", "G2_3", "G5_18", "G5_5", "G1_10", "G4_10", "G2_2", "G4_19", "G5_19",
     "G1_14", "G3_4", "G1_18", "G1_5", "G2_16", "G4_13", "G4_16", "G5_3", "G5_4", "G5_9"},
    {"G4_1", "G2_6", "G4_12", "G5_8", "G1_15", "G2_18", "G4_3", "G5_12", "G5_7", "G2_10",
     "G2_12", "G2_8", "G3_20", "G5_10", "G5_13", "G2_19", "G2_7", "G4_11", "G4_18", "G5_20"},
    {"G5_1", "G5_2", "G2_13", "G4_14", "G2_20", "G3_18", "G4_15", "G5_14", "G5_17", "G2_11",
     "G2_14", "G2_4", "G2_9", "G5_11", "G5_6", "G1_17", "G2_17", "G4_2", "G4_20", "G5_16"},
};

// The drawn level at a place: taken from where it was drawn, it plays there
// in that group's colours, with that place's throws.
Level PlacedLevel(const std::vector<Level>& drawn, int group, int level)
{
    int fromGroup = group, fromLevel = level;
    std::sscanf(kPlacement[group - 1][level - 1], "G%d_%d", &fromGroup, &fromLevel);
    Level l = drawn[size_t((fromGroup - 1) * kLevelsPerGroup + (fromLevel - 1))];
    l.name = LevelName(group, level);
    l.group = group;
    if (!LaidByHand(group, level))
        l.throws = int(l.targets.size()) - 1 + ThrowsFor(float(level - 1) / float(kLevelsPerGroup - 1));
    return l;
}

// The levels of the seed in table order: each drawn, in the order it was
// drawn in, until it is no near copy of one before it (a group's first
// level, and group 1's second, are laid out by hand), then put in its place.
const std::vector<Level>& LevelsOf(uint64_t seed)
{
    static std::map<uint64_t, std::vector<Level>> made;
    std::vector<Level>& placed = made[seed];
    if (!placed.empty())
        return placed;
    std::vector<Level> levels;
    std::vector<std::vector<Placed>> layouts;
    for (int g = 1; g <= kGroupCount; ++g)
        for (int n = 1; n <= kLevelsPerGroup; ++n)
        {
            Level l = Draw(g, n, seed, 0);
            for (int draw = 1; !LaidByHand(g, n) && draw < kMostDraws; ++draw)
            {
                const std::vector<Placed> layout = LayoutOf(l);
                bool distinct = true;
                for (const std::vector<Placed>& earlier : layouts)
                    distinct = distinct && LayoutGap(layout, earlier) >= kDistinct;
                if (distinct)
                    break;
                l = Draw(g, n, seed, draw);
            }
            layouts.push_back(LayoutOf(l));
            levels.push_back(std::move(l));
        }
    for (int g = 1; g <= kGroupCount; ++g)
        for (int n = 1; n <= kLevelsPerGroup; ++n)
            placed.push_back(PlacedLevel(levels, g, n));
    return placed;
}
} // namespace

std::string GenerateLevel(int group, int level, uint64_t seed)
{
    return ToText(LevelsOf(seed)[size_t((group - 1) * kLevelsPerGroup + (level - 1))]);
}
} // namespace levelgen
