#include "tools/levelgen/LevelGenerator.h"

#include <cmath>
#include <cstdio>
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

// A closed straight-edged piece, corners in world units, counter-clockwise.
struct Piece
{
    std::string name;
    std::vector<Vec> corners;
};
struct Area
{
    std::string name;
    std::vector<Vec> corners;
    float angle = 0.0f;    // clockwise from up, degrees
    float strength = 0.0f; // the effector's force
};
struct TargetSpot
{
    std::string name;
    Vec at;
    float scale = 1.0f;
};

struct Level
{
    std::string name;
    int throws = 3;
    float gravity = 0.1f;
    float force = 5.0f;
    Vec marker;
    std::vector<Piece> pieces;
    std::vector<Area> areas;
    std::vector<TargetSpot> targets;

    Vec Spawn() const { return marker + Vec{0.0f, kBodyAboveMarker}; }
};

std::vector<Vec> Rectangle(float left, float bottom, float right, float top)
{
    return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

// A slab of that length and thickness centred at c, turned by degrees.
std::vector<Vec> Slab(Vec c, float length, float thickness, float degrees)
{
    const float a = degrees * kPi / 180.0f;
    const Vec u{std::cos(a) * length / 2.0f, std::sin(a) * length / 2.0f};
    const Vec v{-std::sin(a) * thickness / 2.0f, std::cos(a) * thickness / 2.0f};
    return {c - u - v, c + u - v, c + u + v, c - u + v};
}

// Distance from p to a convex polygon (0 inside).
float Distance(Vec p, const std::vector<Vec>& poly)
{
    bool inside = true;
    float best = 1e9f;
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const Vec a = poly[i], b = poly[(i + 1) % poly.size()];
        const Vec e = b - a, w = p - a;
        if (e.x * w.y - e.y * w.x < 0.0f)
            inside = false;
        float t = (w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y);
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        best = std::fmin(best, Length(p - (a + e * t)));
    }
    return inside ? 0.0f : best;
}

Level Base(int group, int level, Random& random)
{
    Level l;
    l.name = LevelName(group, level);
    const float side = random.Chance(0.5f) ? -1.0f : 1.0f;
    l.marker = {side * random.Uniform(2.4f, 4.0f), -8.6f};
    const float w = kHalfWidth, h = kHalfHeight, t = 0.5f;
    l.pieces.push_back({"Floor", Rectangle(-w - t, -h - t, w + t, -h)});
    l.pieces.push_back({"Ceiling", Rectangle(-w - t, h, w + t, h + t)});
    l.pieces.push_back({"LeftWall", Rectangle(-w - t, -h, -w, h)});
    l.pieces.push_back({"RightWall", Rectangle(w, -h, w + t, h)});
    return l;
}

// Throws by difficulty: three, then two, then one.
int ThrowsFor(float d)
{
    return d < 0.3f ? 3 : d < 0.65f ? 2 : 1;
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
    float start = 1.5f; // the body's start and the launcher
    float pieces = 0.3f; // the other obstacles and areas, beyond their own margin
};

// Clear of the body's start, the launcher, the targets, the other obstacles
// and areas (not the border), and inside the area.
bool FreeSpot(const Level& l, const std::vector<Vec>& poly, const Room& room = {})
{
    for (size_t i = 4; i < l.pieces.size(); ++i)
        if (Overlap(poly, l.pieces[i].corners, room.pieces))
            return false;
    for (const Area& a : l.areas)
        if (Overlap(poly, a.corners, room.pieces))
            return false;
    if (Distance(l.Spawn(), poly) < room.start || Distance(l.marker, poly) < room.start)
        return false;
    for (const TargetSpot& t : l.targets)
        if (Distance(t.at, poly) < room.targets)
            return false;
    for (const Vec& c : poly)
        if (std::fabs(c.x) > kHalfWidth - 0.3f || std::fabs(c.y) > kHalfHeight - 0.3f)
            return false;
    return true;
}

// A slab anywhere free, with more room round it than a shelf has: loose
// blocks beside a target, over the body's start or against another piece
// wall the ways in, leaving none that a nudged pull still finds.
void AddBlock(Level& l, Random& random, float length, float turn)
{
    const Room room{2.0f, 3.0f, 1.2f};
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const Vec c{random.Uniform(-kHalfWidth + 1.0f, kHalfWidth - 1.0f), random.Uniform(-6.0f, kHalfHeight - 1.0f)};
        const float degrees = (random.Chance(0.5f) ? 0.0f : 90.0f) + random.Uniform(-turn, turn);
        std::vector<Vec> poly = Slab(c, length, 0.5f, degrees);
        if (!FreeSpot(l, poly, room))
            continue;
        l.pieces.push_back({"Block" + std::to_string(l.pieces.size() - 3), poly});
        return;
    }
}

// A slab across the straight line from the body to a target, so that the
// straight throw is blocked and the body has to go round.
void AddShelf(Level& l, Random& random, const TargetSpot& target, float length)
{
    const Vec spawn = l.Spawn();
    const Vec line = target.at - spawn;
    const float degrees = std::atan2(line.y, line.x) * 180.0f / kPi + 90.0f;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const Vec c = spawn + line * random.Uniform(0.45f, 0.75f);
        std::vector<Vec> poly = Slab(c, length, 0.5f, degrees + random.Uniform(-15.0f, 15.0f));
        if (!FreeSpot(l, poly))
            continue;
        l.pieces.push_back({"Shelf" + std::to_string(l.pieces.size() - 3), poly});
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

// Group 1: aim and throw. Farther targets, then loose blocks, fewer throws.
Level Aim(int level, Random& random)
{
    const float d = float(level - 1) / 19.0f;
    Level l = Base(1, level, random);
    l.throws = ThrowsFor(d);
    if (level == 1)
    {
        l.marker = {-3.0f, -8.6f};
        l.targets.push_back({"Target1", {-1.0f, -2.0f}, 1.2f});
        return l;
    }
    AddTarget(l, random, 4.0f + 9.0f * d, 6.0f + 10.0f * d);
    l.targets.back().scale = 1.2f - 0.4f * d;
    for (int i = 0; i < int(d * 3.0f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 3.0f), 30.0f * d);
    return l;
}

// Group 2: bank shots. A shelf blocks the straight way; more blocks later.
Level Bank(int level, Random& random)
{
    const float d = float(level - 1) / 19.0f;
    Level l = Base(2, level, random);
    l.throws = ThrowsFor(d);
    l.gravity = 0.2f + 0.2f * d;
    if (level == 1)
    {
        l.marker = {-3.5f, -8.6f};
        l.targets.push_back({"Target1", {3.0f, 2.0f}, 1.2f});
        l.pieces.push_back({"Shelf1", Slab({0.0f, -2.0f}, 3.0f, 0.5f, 130.0f)});
        return l;
    }
    // Across the area from the body: a shelf between a body and a target
    // straight above it leaves no bank that a single throw finds.
    AddTarget(l, random, 6.0f + 6.0f * d, 9.0f + 7.0f * d, 4.0f);
    AddShelf(l, random, l.targets.back(), 2.5f + 1.5f * d);
    for (int i = 0; i < int(d * 3.0f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 3.0f), 40.0f * d);
    return l;
}

// Group 3: wind. Force areas bend the way; stronger and more of them later.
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
        return l;
    }
    AddTarget(l, random, 6.0f + 5.0f * d, 9.0f + 6.0f * d);
    const TargetSpot target = l.targets.back();
    AddWind(l, random, target, 2.0f + 4.0f * d);
    if (d > 0.45f)
        AddWind(l, random, target, 2.0f + 3.0f * d);
    if (d > 0.7f)
        AddShelf(l, random, target, 2.0f);
    for (int i = 0; i < int(d * 2.0f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 2.5f), 30.0f);
    return l;
}

// Group 4: several targets; every one must be hit, one body may get several.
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
        return l;
    }
    const int count = level <= 10 ? 2 : 3;
    for (int i = 0; i < count; ++i)
        AddTarget(l, random, 3.5f, 6.0f + 10.0f * d);
    l.throws = int(l.targets.size()) + (d < 0.35f ? 2 : d < 0.7f ? 1 : 0);
    for (int i = 0; i < int(d * 2.5f); ++i)
        AddBlock(l, random, random.Uniform(1.5f, 3.0f), 30.0f * d);
    return l;
}

// Group 5: lobs. Strong gravity and a wall from the floor between the body
// and the target; later wind and a second target.
Level Lob(int level, Random& random)
{
    const float d = float(level - 1) / 19.0f;
    Level l = Base(5, level, random);
    l.gravity = 0.5f + 0.3f * d;
    l.force = 6.0f;
    const float side = l.marker.x < 0.0f ? -1.0f : 1.0f;
    const float wallTop = level == 1 ? -4.0f : -5.0f + 7.0f * d;
    const float wallX = level == 1 ? 0.0f : random.Uniform(-1.0f, 1.0f);
    l.pieces.push_back({"Wall", Rectangle(wallX - 0.3f, -kHalfHeight, wallX + 0.3f, wallTop)});
    if (level == 1)
    {
        l.marker = {-3.5f, -8.6f};
        l.throws = 3;
        l.targets.push_back({"Target1", {3.0f, -6.0f}, 1.2f});
        return l;
    }
    // The target lies beyond the wall, low down.
    for (int attempt = 0; attempt < 200 && l.targets.empty(); ++attempt)
    {
        const Vec p{-side * random.Uniform(1.8f, kHalfWidth - 1.0f), random.Uniform(-8.0f, wallTop + 2.0f)};
        if (std::fabs(p.x - wallX) > 1.2f && ClearOfPieces(l, p, 1.2f))
            l.targets.push_back({"Target1", p, 1.0f});
    }
    if (d > 0.5f)
        AddTarget(l, random, 5.0f, 14.0f);
    if (d > 0.3f && !l.targets.empty())
        AddWind(l, random, l.targets.front(), 1.5f + 3.0f * d, 0.6f, 0.95f);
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

// The piece data: its own place under the object, then its points around it.
std::string PieceData(const std::vector<Vec>& poly, Vec centre)
{
    std::string s = "\"piece\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"points\":[";
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const Vec p = poly[i] - centre;
        s += (i > 0 ? "," : "");
        s += "{\"x\":" + Number(p.x) + ",\"y\":" + Number(p.y) +
             ",\"z\":0.0,\"inX\":0.0,\"inY\":0.0,\"inZ\":0.0,\"outX\":0.0,\"outY\":0.0,\"outZ\":0.0,\"mode\":1}";
    }
    return s + "]}";
}

std::string ToText(const Level& l)
{
    std::string s = "{\"name\":" + Text(l.name) + ",\"throws\":" + std::to_string(l.throws) +
                    ",\"gravityScale\":" + Number(l.gravity) + ",\"throwForce\":" + Number(l.force) +
                    ",\"firstBounciness\":0.5,\"firstFriction\":0.4,\"secondFriction\":0.1,"
                    "\"secondBounciness\":0.4,\"mode\":0,\"markerX\":" +
                    Number(l.marker.x) + ",\"markerY\":" + Number(l.marker.y) + ",\"markerScale\":1.0,\"objects\":[";
    std::vector<std::string> objects;
    objects.push_back(Head("Marker", "Marker", l.marker, 1.0f) + ",\"components\":{}}");
    for (const Piece& p : l.pieces)
    {
        const Vec c = Centre(p.corners);
        objects.push_back(Head(p.name, "Piece", c, 1.0f) + ",\"components\":{" + PieceData(p.corners, c) + "}}");
    }
    for (const Area& a : l.areas)
    {
        const Vec c = Centre(a.corners);
        objects.push_back(Head(a.name, "ForceArea", c, 1.0f) + ",\"components\":{" + PieceData(a.corners, c) +
                          ",\"shaded\":{\"angle\":" + Number(a.angle) + ",\"size\":" + Number(a.strength) +
                          ",\"r\":0.3,\"g\":0.6,\"b\":1.0,\"a\":0.5}}}");
    }
    for (const TargetSpot& t : l.targets)
        objects.push_back(Head(t.name, "Target", t.at, t.scale) + ",\"components\":{\"count\":1}}");
    for (size_t i = 0; i < objects.size(); ++i)
        s += (i > 0 ? ",\n" : "\n") + objects[i];
    return s + "\n]}\n";
}
} // namespace

std::string LevelName(int group, int level)
{
    return "G" + std::to_string(group) + "_" + std::to_string(level);
}

// Levels drawn again (that many times) with another stream of the seed:
// their earlier draws had no win the solver found, or only wins that a
// nudge of the pull spoils.
int Redraws(int group, int level)
{
    struct Redraw
    {
        int group, level, times;
    };
    static constexpr Redraw kRedraws[] = {{1, 10, 1}, {2, 8, 2},  {2, 10, 1}, {2, 11, 2}, {4, 8, 1}, {4, 19, 1},
                                           {5, 12, 2}, {5, 13, 1}, {5, 14, 1}, {5, 18, 1}, {5, 20, 1}};
    for (const Redraw& r : kRedraws)
        if (r.group == group && r.level == level)
            return r.times;
    return 0;
}

std::string GenerateLevel(int group, int level, uint64_t seed)
{
    Random random(seed * 1000003ull + uint64_t(group) * 101ull + uint64_t(level) +
                  uint64_t(Redraws(group, level)) * 0x5851F42D4C957F2Dull);
    Level (*const makers[kGroupCount])(int, Random&) = {Aim, Bank, Wind, Many, Lob};
    return ToText(makers[group - 1](level, random));
}
} // namespace levelgen
