#pragma once
// What the entry tests share: a Gauge (a plain managed object whose public
// properties the named entries find by name), transforms in the tween
// world, a material with a colour property, and a tweener built and
// advanced by hand.
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "managed/game-support/tween/NamedProperties.h"
#include "managed/game-support/tween/PathProperties.h"
#include "managed/game-support/tween/TransformProperties.h"
#include "managed/game-support/tween/TweenShortcuts.h"
#include "tests/managed/game-support/tween/TweenTestSupport.h"

namespace tweentest
{
using VE::Color;
using VE::Quaternion;
using VE::Transform;
using VE::Vector2;
using VE::Vector3;
using VE::Vector4;

// Public properties of every value kind, plus ones the entries must refuse:
// read-only, write-only and private. set_level is virtual; the float
// accessors have registered C++ bodies (the direct path), the others go
// through the invoker.
struct Gauge : ambrel::Object
{
    float level;
    int32_t count;
    Vector2 offset;
    Vector3 point;
    Vector4 rect;
    Color tint;
    float hidden;
    float writeOnly;
    int32_t levelWrites;

    float get_level() { return level; }
    void set_level(float value)
    {
        level = value;
        ++levelWrites;
    }
    int32_t get_count() { return count; }
    void set_count(int32_t value) { count = value; }
    Vector2 get_offset() { return offset; }
    void set_offset(Vector2 value) { offset = value; }
    Vector3 get_point() { return point; }
    void set_point(Vector3 value) { point = value; }
    Vector4 get_rect() { return rect; }
    void set_rect(Vector4 value) { rect = value; }
    Color get_tint() { return tint; }
    void set_tint(Color value) { tint = value; }
    float get_readOnly() { return 1.0f; }
    void set_writeOnly(float value) { writeOnly = value; }
    float get_hidden() { return hidden; }
    void set_hidden(float value) { hidden = value; }
};

// Overrides set_level: writes twice the value.
struct DoublingGauge : Gauge
{
    void set_level(float value) { level = 2.0f * value; }
};

Gauge* NewGauge();

// A transform of a new game object of the world at a world position.
Transform* NewTransform(TweenWorld& world, const char* name, Vector3 position = {0, 0, 0});
// A material of a small shader with the colour property "_Color" (white)
// and "_Tint" (black).
VE::Material* NewColorMaterial();

// A tweener of the target built from the parameters, not added to the
// engine; Advance steps it by dt as the engine would.
Tweener* Build(ambrel::Object* target, float duration, TweenParameters* p);
inline void Advance(Tweener* t, float dt)
{
    t->Update(dt * t->timeScale);
}

ambrel::String* Name(const char* text);

// Vectors compared within a tolerance, printed when they differ.
::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-4f);
::testing::AssertionResult Near(Vector4 actual, Vector4 expected, float tolerance = 1e-4f);
// The y angle of a rotation about y only, in [0, 360).
float YawOf(Quaternion q);
} // namespace tweentest

AMBREL_MANAGED_NAME(tweentest::Gauge, "TweenTests", "Gauge")
AMBREL_MANAGED_NAME(tweentest::DoublingGauge, "TweenTests", "DoublingGauge")
