#pragma once
// The one list of material property names the image effects share, by role,
// and their IDs. Two effects that set a property of the same role use the
// same name, so one shader convention serves all of them. Each ID is looked
// up once (the first call) and kept: render callbacks build no strings.
// A new role is one row of VELTO_IMAGE_EFFECT_PROPERTIES.
#include <cstdint>

// X(accessor, shader property name)
#define VELTO_IMAGE_EFFECT_PROPERTIES(X)                                                                               \
    X(MainTex, "_MainTex")               /* the source a blit binds */                                                 \
    X(Intensity, "_Intensity")           /* an effect's strength */                                                    \
    X(BlurOffsets, "_BlurOffsets")       /* blur tap offsets, in texels or uv */                                       \
    X(Params, "_Params")                 /* an effect's parameter vector */                                            \
    X(RampTex, "_RampTex")               /* a colour ramp or lookup texture */                                         \
    X(Color, "_Color")                   /* a tint colour */                                                           \
    X(CenterRadius, "_CenterRadius")     /* distortion centre (xy) and radius (zw) */                                  \
    X(RotationMatrix, "_RotationMatrix") /* distortion rotation */                                                     \
    X(Angle, "_Angle")                   /* distortion angle, radians */                                               \
    X(SecondTex, "_SecondTex")           /* a second image a pass combines with its source */

namespace ImageEffects
{
struct EffectProperties
{
#define VELTO_DECLARE_EFFECT_PROPERTY(Name, Text) static int32_t Name();
    VELTO_IMAGE_EFFECT_PROPERTIES(VELTO_DECLARE_EFFECT_PROPERTY)
#undef VELTO_DECLARE_EFFECT_PROPERTY

    // The names, for tests and for the shaders' own checks.
#define VELTO_EFFECT_PROPERTY_NAME(Name, Text) static constexpr const char* k##Name = Text;
    VELTO_IMAGE_EFFECT_PROPERTIES(VELTO_EFFECT_PROPERTY_NAME)
#undef VELTO_EFFECT_PROPERTY_NAME
};
} // namespace ImageEffects
