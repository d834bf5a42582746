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
    X(BlurWeights, "_BlurWeights")       /* blur weights of whole texels: the centre, then tap pairs */                \
    X(Params, "_Params")                 /* an effect's parameter vector */                                            \
    X(RampTex, "_RampTex")               /* a colour ramp or lookup texture */                                         \
    X(Color, "_Color")                   /* a tint colour */                                                           \
    X(CenterRadius, "_CenterRadius")     /* distortion centre (xy) and radius (zw) */                                  \
    X(RotationMatrix, "_RotationMatrix") /* distortion rotation */                                                     \
    X(Angle, "_Angle")                   /* distortion angle, radians */                                               \
    X(SecondTex, "_SecondTex")           /* a second image a pass combines with its source */                          \
    X(Threshold, "_Threshold")           /* a brightness threshold (vector) */                                         \
    X(Saturation, "_Saturation")         /* colour saturation, 0 grey to 1 unchanged */                                \
    X(StretchWidth, "_StretchWidth")     /* streak tap spacing */                                                      \
    X(AlphaWeight, "_AlphaWeight")       /* weight of the source alpha as a mask */                                    \
    X(FlareColorA, "_FlareColorA")       /* lens ghost colours */                                                      \
    X(FlareColorB, "_FlareColorB")                                                                                     \
    X(FlareColorC, "_FlareColorC")                                                                                     \
    X(FlareColorD, "_FlareColorD")                                                                                     \
    /* colour effects: ramp shift, overlay texture and its 2 x 2 uv matrix */                                          \
    X(RampOffset, "_RampOffset")                                                                                       \
    X(OverlayTex, "_OverlayTex")                                                                                       \
    X(UVTransform, "_UVTransform")                                                                                     \
    /* vignette: the blurred copy and how much of it */                                                                \
    X(BlurredTex, "_BlurredTex")                                                                                       \
    X(Blur, "_Blur")                                                                                                   \
    /* antialiasing: edge thresholds, sharpening, tap offset and filter radius (texels) */                             \
    X(EdgeThresholdMin, "_EdgeThresholdMin")                                                                           \
    X(EdgeThreshold, "_EdgeThreshold")                                                                                 \
    X(EdgeSharpness, "_EdgeSharpness")                                                                                 \
    X(OffsetScale, "_OffsetScale")                                                                                     \
    X(BlurRadius, "_BlurRadius")                                                                                       \
    /* edge detection: sensitivity (depth, normals, 1, normals), edges-only, tap distance, background, exponent */     \
    X(Sensitivity, "_Sensitivity")                                                                                     \
    X(EdgesOnly, "_EdgesOnly")                                                                                         \
    X(SampleDistance, "_SampleDistance")                                                                               \
    X(BackgroundColor, "_BackgroundColor")                                                                             \
    X(EdgeExponent, "_EdgeExponent")                                                                                   \
    X(LuminanceThreshold, "_LuminanceThreshold")                                                                       \
    /* chromatic aberration: lateral and axial amounts, fringe tap range (texels), 1 / luminance falloff */            \
    X(LateralAberration, "_LateralAberration")                                                                         \
    X(AxialAberration, "_AxialAberration")                                                                             \
    X(BlurDistance, "_BlurDistance")                                                                                   \
    X(LuminanceFactor, "_LuminanceFactor")                                                                             \
    /* colour correction: the baked curves, the selective key and target colours, the 3D lookup and its mapping */     \
    X(RgbCurveTex, "_RgbCurveTex")                                                                                     \
    X(DepthCurveTex, "_DepthCurveTex")                                                                                 \
    X(DepthRgbCurveTex, "_DepthRgbCurveTex")                                                                           \
    X(SelectiveKeyColor, "_SelectiveKeyColor")                                                                         \
    X(SelectiveTargetColor, "_SelectiveTargetColor")                                                                   \
    X(LookupTex, "_LookupTex")                                                                                         \
    X(LookupScale, "_LookupScale")                                                                                     \
    X(LookupOffset, "_LookupOffset")                                                                                   \
    /* contrast stretch: the adapted range, the measured one and the adaptation (rate, limits) */                      \
    X(AdaptedLuminanceTex, "_AdaptedLuminanceTex")                                                                     \
    X(CurrentLuminanceTex, "_CurrentLuminanceTex")                                                                     \
    X(AdaptParams, "_AdaptParams")                                                                                     \
    /* accumulation blur: the new frame's weight; tilt shift: blur radius (texels) and how fast it grows */            \
    X(AccumulationWeight, "_AccumulationWeight")                                                                       \
    X(BlurSize, "_BlurSize")                                                                                           \
    X(BlurArea, "_BlurArea")                                                                                           \
    X(FocusMode, "_FocusMode")                                                                                         \
    /* film grain and scratches */                                                                                     \
    X(GrainTex, "_GrainTex")                                                                                           \
    X(GrainTiling, "_GrainTiling")                                                                                     \
    X(ChannelWeights, "_ChannelWeights")                                                                               \
    X(MidGrey, "_MidGrey")                                                                                             \
    X(GrainIntensities, "_GrainIntensities")                                                                           \
    X(FrameCount, "_FrameCount")                                                                                       \
    X(ScratchTex, "_ScratchTex")                                                                                       \
    X(GrainOffsetScale, "_GrainOffsetScale")                                                                           \
    X(ScratchOffsetScale, "_ScratchOffsetScale")                                                                       \
    /* tonemapping: exposure, the curve and its range scale, adaptation speed and result, grey and white */            \
    X(Exposure, "_Exposure")                                                                                           \
    X(CurveTex, "_CurveTex")                                                                                           \
    X(RangeScale, "_RangeScale")                                                                                       \
    X(AdaptionSpeed, "_AdaptionSpeed")                                                                                 \
    X(AdaptationTex, "_AdaptationTex")                                                                                 \
    X(GreyWhite, "_GreyWhite")                                                                                         \
    /* global fog: far frustum corners (rows), camera position, height and distance fog, scene fog, its mode */        \
    X(FrustumCorners, "_FrustumCorners")                                                                               \
    X(CameraPosition, "_CameraPosition")                                                                               \
    X(HeightParams, "_HeightParams")                                                                                   \
    X(DistanceParams, "_DistanceParams")                                                                               \
    X(SceneFogParams, "_SceneFogParams")                                                                               \
    X(SceneFogMode, "_SceneFogMode")                                                                                   \
    /* crease shading: the sharp linear depth (the blurred one is _BlurredTex) */                                      \
    X(DepthTex, "_DepthTex")                                                                                           \
    /* sun shafts: the skybox-only render and the sun (viewport x, y, z; the shafts' radius) */                        \
    X(SkyboxTex, "_SkyboxTex")                                                                                         \
    X(SunPosition, "_SunPosition")                                                                                     \
    /* ambient occlusion: pixel-to-view rays, inverse projection, rotation texture, radius and its square, */          \
    /* blur direction, the occlusion texture, the far frustum corner, noise tiling */                                  \
    X(ProjectionInfo, "_ProjectionInfo")                                                                               \
    X(InverseProjection, "_InverseProjection")                                                                         \
    X(RandomTex, "_RandomTex")                                                                                         \
    X(Radius, "_Radius")                                                                                               \
    X(RadiusSquared, "_RadiusSquared")                                                                                 \
    X(BlurDirection, "_BlurDirection")                                                                                 \
    X(OcclusionTex, "_OcclusionTex")                                                                                   \
    X(FarCorner, "_FarCorner")                                                                                         \
    X(NoiseScale, "_NoiseScale")                                                                                       \
    /* motion blur: inverse and previous view-projection, previous times inverse current, the tile size K */           \
    X(InverseViewProjection, "_InverseViewProjection")                                                                 \
    X(PreviousViewProjection, "_PreviousViewProjection")                                                               \
    X(ToPreviousViewProjection, "_ToPreviousViewProjection")                                                           \
    X(TileSize, "_TileSize")                                                                                           \
    /* (twice), the slowest velocity that blurs, velocity scale, jitter, noise, velocities, their neighbourhood */     \
    /* and tile maxima (pixels), the velocity view's scale and the soft depth distance */                              \
    X(TileRadius, "_TileRadius")                                                                                       \
    X(MinVelocity, "_MinVelocity")                                                                                     \
    X(VelocityScale, "_VelocityScale")                                                                                 \
    X(Jitter, "_Jitter")                                                                                               \
    X(NoiseTex, "_NoiseTex")                                                                                           \
    X(VelocityTex, "_VelocityTex")                                                                                     \
    X(NeighbourMaxTex, "_NeighbourMaxTex")                                                                             \
    X(TileMaxTex, "_TileMaxTex")                                                                                       \
    X(DisplayVelocityScale, "_DisplayVelocityScale")                                                                   \
    X(SoftZDistance, "_SoftZDistance")                                                                                 \
    /* depth of field: the focus curve (1, range, slope, focal depth), the low-resolution blur, the foreground's */    \
    /* spread circle of confusion; bokeh: the blurred colour, spawn heuristic, (scale, intensity, threshold, */        \
    /* width), the foreground mask and the target's (1 / width, 1 / height, width) */                                  \
    X(CurveParams, "_CurveParams")                                                                                     \
    X(LowRez, "_LowRez")                                                                                               \
    X(FgOverlap, "_FgOverlap")                                                                                         \
    X(BlurredColor, "_BlurredColor")                                                                                   \
    X(SpawnHeuristic, "_SpawnHeuristic")                                                                               \
    X(BokehParams, "_BokehParams")                                                                                     \
    X(FgCocMask, "_FgCocMask")                                                                                         \
    X(BokehScreenParams, "_BokehScreenParams")                                                                         \
    /* deprecated depth of field: foreground extrusion, inverse target size, the blur's taps (low, medium, high), */   \
    /* the blurred background and foreground, the bokeh sprites' source and (size, size x aspect, half, half x */      \
    /* aspect) */                                                                                                      \
    X(ForegroundBlurExtrude, "_ForegroundBlurExtrude")                                                                 \
    X(InvRenderTargetSize, "_InvRenderTargetSize")                                                                     \
    X(TapLow, "_TapLow")                                                                                               \
    X(TapMedium, "_TapMedium")                                                                                         \
    X(TapHigh, "_TapHigh")                                                                                             \
    X(TapLowBackground, "_TapLowBackground")                                                                           \
    X(TapLowForeground, "_TapLowForeground")                                                                           \
    X(Source, "_Source")                                                                                               \
    X(ArScale, "_ArScale")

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
