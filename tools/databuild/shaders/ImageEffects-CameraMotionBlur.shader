// Camera motion blur. 0 writes each pixel's velocity (pixels, from its depth
// and the previous view-projection); 1 shows the velocities; 2 and 3 reduce
// them to the tiles' largest and that of each tile's neighbourhood; 4
// reconstructs the blur along the neighbourhood's velocity; 5 blurs along
// each pixel's own velocity; 6 along the camera's motion (_BlurDirection); 7
// reconstructs with disc weights.
Shader "Hidden/ImageEffects/CameraMotionBlur" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _VelocityTex ("Velocities", 2D) = "black" {}
        _NeighbourMaxTex ("Neighbourhood maxima", 2D) = "black" {}
        _TileMaxTex ("Tile maxima", 2D) = "black" {}
        _NoiseTex ("Noise", 2D) = "gray" {}
    }
    SubShader {
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _ToPreviousViewProjection;
uniform highp vec4 _BlurDirection;
uniform highp float _TileSize;
uniform highp float _TileRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Velocities are in pixels of the image, at most _TileRadius long.
highp vec2 Limited(highp vec2 v) {
    highp float l = length(v);
    return l > _TileRadius ? v * (_TileRadius / l) : v;
}
highp vec2 Velocity(highp vec2 uv) { return texture(_VelocityTex, uv).xy; }
highp float Jittered() {
    highp float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) * _Jitter;
}
// 1 when b lies in front of a (softly, within _SoftZDistance).
highp float InFront(highp float a, highp float b) { return clamp(1.0 - (b - a) / _SoftZDistance, 0.0, 1.0); }
highp float Cone(highp float d, highp float v) { return clamp(1.0 - d / max(v, 1e-3), 0.0, 1.0); }
highp float Cylinder(highp float d, highp float v) { return 1.0 - smoothstep(0.95 * v, 1.05 * v, d); }
// Gathers along the neighbourhood's largest velocity: a tap counts where it
// moves over the centre (its own motion reaches that far) or the centre
// moves over it, the nearer of the two deciding; disc weighs by area.
highp vec4 Reconstruct(bool disc) {
    highp vec4 c0 = texture(_MainTex, v_TexCoord);
    highp vec2 vmax = texture(_NeighbourMaxTex, v_TexCoord).xy;
    highp float lmax = length(vmax);
    if (lmax < max(_MinVelocity, 0.5))
        return c0;
    highp float z0 = LinearDepth(v_TexCoord);
    highp float l0 = length(Velocity(v_TexCoord));
    highp float w0 = 1.0 / max(l0, 1.0);
    highp vec4 sum = c0 * w0;
    highp float total = w0;
    highp float j = Jittered();
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + j) / float(kTaps));
        highp vec2 uv = v_TexCoord + vmax * t * _MainTex_TexelSize.xy;
        highp float z = LinearDepth(uv);
        highp float l = length(Velocity(uv));
        highp float d = abs(t) * lmax;
        highp float w = InFront(z0, z) * Cone(d, l) + InFront(z, z0) * Cone(d, l0) + Cylinder(d, l) * Cylinder(d, l0) * 2.0;
        if (disc)
            w *= 1.0 - t * t * 0.5;
        sum += texture(_MainTex, uv) * w;
        total += w;
    }
    return sum / total;
}
// Eight taps along a velocity in pixels, centred on the pixel.
highp vec4 Along(highp vec2 v) {
    highp vec4 sum = vec4(0.0);
    highp float j = Jittered();
    for (int i = 0; i < 8; ++i) {
        highp float t = (float(i) + 0.5 + j) / 8.0 - 0.5;
        sum += texture(_MainTex, v_TexCoord + v * t * _MainTex_TexelSize.xy);
    }
    return sum / 8.0;
}
// Where the pixel's point was on screen last frame, from its depth and the
// two view-projections.
void main() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    highp vec4 now = vec4(v_TexCoord * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    highp vec4 before = _ToPreviousViewProjection * now;
    highp vec2 moved = (now.xy - before.xy / before.w) * 0.5 * _MainTex_TexelSize.zw * _VelocityScale;
    out_Color = vec4(Limited(moved), 0.0, 1.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _ToPreviousViewProjection;
uniform highp vec4 _BlurDirection;
uniform highp float _TileSize;
uniform highp float _TileRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Velocities are in pixels of the image, at most _TileRadius long.
highp vec2 Limited(highp vec2 v) {
    highp float l = length(v);
    return l > _TileRadius ? v * (_TileRadius / l) : v;
}
highp vec2 Velocity(highp vec2 uv) { return texture(_VelocityTex, uv).xy; }
highp float Jittered() {
    highp float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) * _Jitter;
}
// 1 when b lies in front of a (softly, within _SoftZDistance).
highp float InFront(highp float a, highp float b) { return clamp(1.0 - (b - a) / _SoftZDistance, 0.0, 1.0); }
highp float Cone(highp float d, highp float v) { return clamp(1.0 - d / max(v, 1e-3), 0.0, 1.0); }
highp float Cylinder(highp float d, highp float v) { return 1.0 - smoothstep(0.95 * v, 1.05 * v, d); }
// Gathers along the neighbourhood's largest velocity: a tap counts where it
// moves over the centre (its own motion reaches that far) or the centre
// moves over it, the nearer of the two deciding; disc weighs by area.
highp vec4 Reconstruct(bool disc) {
    highp vec4 c0 = texture(_MainTex, v_TexCoord);
    highp vec2 vmax = texture(_NeighbourMaxTex, v_TexCoord).xy;
    highp float lmax = length(vmax);
    if (lmax < max(_MinVelocity, 0.5))
        return c0;
    highp float z0 = LinearDepth(v_TexCoord);
    highp float l0 = length(Velocity(v_TexCoord));
    highp float w0 = 1.0 / max(l0, 1.0);
    highp vec4 sum = c0 * w0;
    highp float total = w0;
    highp float j = Jittered();
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + j) / float(kTaps));
        highp vec2 uv = v_TexCoord + vmax * t * _MainTex_TexelSize.xy;
        highp float z = LinearDepth(uv);
        highp float l = length(Velocity(uv));
        highp float d = abs(t) * lmax;
        highp float w = InFront(z0, z) * Cone(d, l) + InFront(z, z0) * Cone(d, l0) + Cylinder(d, l) * Cylinder(d, l0) * 2.0;
        if (disc)
            w *= 1.0 - t * t * 0.5;
        sum += texture(_MainTex, uv) * w;
        total += w;
    }
    return sum / total;
}
// Eight taps along a velocity in pixels, centred on the pixel.
highp vec4 Along(highp vec2 v) {
    highp vec4 sum = vec4(0.0);
    highp float j = Jittered();
    for (int i = 0; i < 8; ++i) {
        highp float t = (float(i) + 0.5 + j) / 8.0 - 0.5;
        sum += texture(_MainTex, v_TexCoord + v * t * _MainTex_TexelSize.xy);
    }
    return sum / 8.0;
}
// The velocities as colour: red horizontal, green vertical.
void main() {
    highp vec2 v = texture(_MainTex, v_TexCoord).xy;
    out_Color = vec4(abs(v) * _DisplayVelocityScale / max(_TileRadius, 1.0), 0.0, 1.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _ToPreviousViewProjection;
uniform highp vec4 _BlurDirection;
uniform highp float _TileSize;
uniform highp float _TileRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Velocities are in pixels of the image, at most _TileRadius long.
highp vec2 Limited(highp vec2 v) {
    highp float l = length(v);
    return l > _TileRadius ? v * (_TileRadius / l) : v;
}
highp vec2 Velocity(highp vec2 uv) { return texture(_VelocityTex, uv).xy; }
highp float Jittered() {
    highp float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) * _Jitter;
}
// 1 when b lies in front of a (softly, within _SoftZDistance).
highp float InFront(highp float a, highp float b) { return clamp(1.0 - (b - a) / _SoftZDistance, 0.0, 1.0); }
highp float Cone(highp float d, highp float v) { return clamp(1.0 - d / max(v, 1e-3), 0.0, 1.0); }
highp float Cylinder(highp float d, highp float v) { return 1.0 - smoothstep(0.95 * v, 1.05 * v, d); }
// Gathers along the neighbourhood's largest velocity: a tap counts where it
// moves over the centre (its own motion reaches that far) or the centre
// moves over it, the nearer of the two deciding; disc weighs by area.
highp vec4 Reconstruct(bool disc) {
    highp vec4 c0 = texture(_MainTex, v_TexCoord);
    highp vec2 vmax = texture(_NeighbourMaxTex, v_TexCoord).xy;
    highp float lmax = length(vmax);
    if (lmax < max(_MinVelocity, 0.5))
        return c0;
    highp float z0 = LinearDepth(v_TexCoord);
    highp float l0 = length(Velocity(v_TexCoord));
    highp float w0 = 1.0 / max(l0, 1.0);
    highp vec4 sum = c0 * w0;
    highp float total = w0;
    highp float j = Jittered();
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + j) / float(kTaps));
        highp vec2 uv = v_TexCoord + vmax * t * _MainTex_TexelSize.xy;
        highp float z = LinearDepth(uv);
        highp float l = length(Velocity(uv));
        highp float d = abs(t) * lmax;
        highp float w = InFront(z0, z) * Cone(d, l) + InFront(z, z0) * Cone(d, l0) + Cylinder(d, l) * Cylinder(d, l0) * 2.0;
        if (disc)
            w *= 1.0 - t * t * 0.5;
        sum += texture(_MainTex, uv) * w;
        total += w;
    }
    return sum / total;
}
// Eight taps along a velocity in pixels, centred on the pixel.
highp vec4 Along(highp vec2 v) {
    highp vec4 sum = vec4(0.0);
    highp float j = Jittered();
    for (int i = 0; i < 8; ++i) {
        highp float t = (float(i) + 0.5 + j) / 8.0 - 0.5;
        sum += texture(_MainTex, v_TexCoord + v * t * _MainTex_TexelSize.xy);
    }
    return sum / 8.0;
}
// The longest velocity of each tile of _TileSize x _TileSize texels.
void main() {
    highp ivec2 size = textureSize(_MainTex, 0);
    highp ivec2 base = ivec2(gl_FragCoord.xy) * int(_TileSize);
    highp vec2 best = vec2(0.0);
    for (int y = 0; y < 32; ++y) {
        if (y >= int(_TileSize))
            break;
        for (int x = 0; x < 32; ++x) {
            if (x >= int(_TileSize))
                break;
            highp vec2 v = texelFetch(_MainTex, clamp(base + ivec2(x, y), ivec2(0), size - 1), 0).xy;
            if (dot(v, v) > dot(best, best))
                best = v;
        }
    }
    out_Color = vec4(best, 0.0, 1.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _ToPreviousViewProjection;
uniform highp vec4 _BlurDirection;
uniform highp float _TileSize;
uniform highp float _TileRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Velocities are in pixels of the image, at most _TileRadius long.
highp vec2 Limited(highp vec2 v) {
    highp float l = length(v);
    return l > _TileRadius ? v * (_TileRadius / l) : v;
}
highp vec2 Velocity(highp vec2 uv) { return texture(_VelocityTex, uv).xy; }
highp float Jittered() {
    highp float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) * _Jitter;
}
// 1 when b lies in front of a (softly, within _SoftZDistance).
highp float InFront(highp float a, highp float b) { return clamp(1.0 - (b - a) / _SoftZDistance, 0.0, 1.0); }
highp float Cone(highp float d, highp float v) { return clamp(1.0 - d / max(v, 1e-3), 0.0, 1.0); }
highp float Cylinder(highp float d, highp float v) { return 1.0 - smoothstep(0.95 * v, 1.05 * v, d); }
// Gathers along the neighbourhood's largest velocity: a tap counts where it
// moves over the centre (its own motion reaches that far) or the centre
// moves over it, the nearer of the two deciding; disc weighs by area.
highp vec4 Reconstruct(bool disc) {
    highp vec4 c0 = texture(_MainTex, v_TexCoord);
    highp vec2 vmax = texture(_NeighbourMaxTex, v_TexCoord).xy;
    highp float lmax = length(vmax);
    if (lmax < max(_MinVelocity, 0.5))
        return c0;
    highp float z0 = LinearDepth(v_TexCoord);
    highp float l0 = length(Velocity(v_TexCoord));
    highp float w0 = 1.0 / max(l0, 1.0);
    highp vec4 sum = c0 * w0;
    highp float total = w0;
    highp float j = Jittered();
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + j) / float(kTaps));
        highp vec2 uv = v_TexCoord + vmax * t * _MainTex_TexelSize.xy;
        highp float z = LinearDepth(uv);
        highp float l = length(Velocity(uv));
        highp float d = abs(t) * lmax;
        highp float w = InFront(z0, z) * Cone(d, l) + InFront(z, z0) * Cone(d, l0) + Cylinder(d, l) * Cylinder(d, l0) * 2.0;
        if (disc)
            w *= 1.0 - t * t * 0.5;
        sum += texture(_MainTex, uv) * w;
        total += w;
    }
    return sum / total;
}
// Eight taps along a velocity in pixels, centred on the pixel.
highp vec4 Along(highp vec2 v) {
    highp vec4 sum = vec4(0.0);
    highp float j = Jittered();
    for (int i = 0; i < 8; ++i) {
        highp float t = (float(i) + 0.5 + j) / 8.0 - 0.5;
        sum += texture(_MainTex, v_TexCoord + v * t * _MainTex_TexelSize.xy);
    }
    return sum / 8.0;
}
// The longest tile velocity of the tile and its eight neighbours.
void main() {
    highp ivec2 size = textureSize(_MainTex, 0);
    highp ivec2 at = ivec2(gl_FragCoord.xy);
    highp vec2 best = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            highp vec2 v = texelFetch(_MainTex, clamp(at + ivec2(x, y), ivec2(0), size - 1), 0).xy;
            if (dot(v, v) > dot(best, best))
                best = v;
        }
    out_Color = vec4(best, 0.0, 1.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_VelocityTex] 2D 2
                    SetTexture 3 [_NeighbourMaxTex] 2D 3
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _ToPreviousViewProjection;
uniform highp vec4 _BlurDirection;
uniform highp float _TileSize;
uniform highp float _TileRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Velocities are in pixels of the image, at most _TileRadius long.
highp vec2 Limited(highp vec2 v) {
    highp float l = length(v);
    return l > _TileRadius ? v * (_TileRadius / l) : v;
}
highp vec2 Velocity(highp vec2 uv) { return texture(_VelocityTex, uv).xy; }
highp float Jittered() {
    highp float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) * _Jitter;
}
// 1 when b lies in front of a (softly, within _SoftZDistance).
highp float InFront(highp float a, highp float b) { return clamp(1.0 - (b - a) / _SoftZDistance, 0.0, 1.0); }
highp float Cone(highp float d, highp float v) { return clamp(1.0 - d / max(v, 1e-3), 0.0, 1.0); }
highp float Cylinder(highp float d, highp float v) { return 1.0 - smoothstep(0.95 * v, 1.05 * v, d); }
// Gathers along the neighbourhood's largest velocity: a tap counts where it
// moves over the centre (its own motion reaches that far) or the centre
// moves over it, the nearer of the two deciding; disc weighs by area.
highp vec4 Reconstruct(bool disc) {
    highp vec4 c0 = texture(_MainTex, v_TexCoord);
    highp vec2 vmax = texture(_NeighbourMaxTex, v_TexCoord).xy;
    highp float lmax = length(vmax);
    if (lmax < max(_MinVelocity, 0.5))
        return c0;
    highp float z0 = LinearDepth(v_TexCoord);
    highp float l0 = length(Velocity(v_TexCoord));
    highp float w0 = 1.0 / max(l0, 1.0);
    highp vec4 sum = c0 * w0;
    highp float total = w0;
    highp float j = Jittered();
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + j) / float(kTaps));
        highp vec2 uv = v_TexCoord + vmax * t * _MainTex_TexelSize.xy;
        highp float z = LinearDepth(uv);
        highp float l = length(Velocity(uv));
        highp float d = abs(t) * lmax;
        highp float w = InFront(z0, z) * Cone(d, l) + InFront(z, z0) * Cone(d, l0) + Cylinder(d, l) * Cylinder(d, l0) * 2.0;
        if (disc)
            w *= 1.0 - t * t * 0.5;
        sum += texture(_MainTex, uv) * w;
        total += w;
    }
    return sum / total;
}
// Eight taps along a velocity in pixels, centred on the pixel.
highp vec4 Along(highp vec2 v) {
    highp vec4 sum = vec4(0.0);
    highp float j = Jittered();
    for (int i = 0; i < 8; ++i) {
        highp float t = (float(i) + 0.5 + j) / 8.0 - 0.5;
        sum += texture(_MainTex, v_TexCoord + v * t * _MainTex_TexelSize.xy);
    }
    return sum / 8.0;
}
void main() {
    out_Color = Reconstruct(false);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_VelocityTex] 2D 2
                    SetTexture 3 [_NeighbourMaxTex] 2D 3
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _ToPreviousViewProjection;
uniform highp vec4 _BlurDirection;
uniform highp float _TileSize;
uniform highp float _TileRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Velocities are in pixels of the image, at most _TileRadius long.
highp vec2 Limited(highp vec2 v) {
    highp float l = length(v);
    return l > _TileRadius ? v * (_TileRadius / l) : v;
}
highp vec2 Velocity(highp vec2 uv) { return texture(_VelocityTex, uv).xy; }
highp float Jittered() {
    highp float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) * _Jitter;
}
// 1 when b lies in front of a (softly, within _SoftZDistance).
highp float InFront(highp float a, highp float b) { return clamp(1.0 - (b - a) / _SoftZDistance, 0.0, 1.0); }
highp float Cone(highp float d, highp float v) { return clamp(1.0 - d / max(v, 1e-3), 0.0, 1.0); }
highp float Cylinder(highp float d, highp float v) { return 1.0 - smoothstep(0.95 * v, 1.05 * v, d); }
// Gathers along the neighbourhood's largest velocity: a tap counts where it
// moves over the centre (its own motion reaches that far) or the centre
// moves over it, the nearer of the two deciding; disc weighs by area.
highp vec4 Reconstruct(bool disc) {
    highp vec4 c0 = texture(_MainTex, v_TexCoord);
    highp vec2 vmax = texture(_NeighbourMaxTex, v_TexCoord).xy;
    highp float lmax = length(vmax);
    if (lmax < max(_MinVelocity, 0.5))
        return c0;
    highp float z0 = LinearDepth(v_TexCoord);
    highp float l0 = length(Velocity(v_TexCoord));
    highp float w0 = 1.0 / max(l0, 1.0);
    highp vec4 sum = c0 * w0;
    highp float total = w0;
    highp float j = Jittered();
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + j) / float(kTaps));
        highp vec2 uv = v_TexCoord + vmax * t * _MainTex_TexelSize.xy;
        highp float z = LinearDepth(uv);
        highp float l = length(Velocity(uv));
        highp float d = abs(t) * lmax;
        highp float w = InFront(z0, z) * Cone(d, l) + InFront(z, z0) * Cone(d, l0) + Cylinder(d, l) * Cylinder(d, l0) * 2.0;
        if (disc)
            w *= 1.0 - t * t * 0.5;
        sum += texture(_MainTex, uv) * w;
        total += w;
    }
    return sum / total;
}
// Eight taps along a velocity in pixels, centred on the pixel.
highp vec4 Along(highp vec2 v) {
    highp vec4 sum = vec4(0.0);
    highp float j = Jittered();
    for (int i = 0; i < 8; ++i) {
        highp float t = (float(i) + 0.5 + j) / 8.0 - 0.5;
        sum += texture(_MainTex, v_TexCoord + v * t * _MainTex_TexelSize.xy);
    }
    return sum / 8.0;
}
void main() {
    out_Color = Along(Velocity(v_TexCoord));
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_VelocityTex] 2D 2
                    SetTexture 3 [_NeighbourMaxTex] 2D 3
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _ToPreviousViewProjection;
uniform highp vec4 _BlurDirection;
uniform highp float _TileSize;
uniform highp float _TileRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Velocities are in pixels of the image, at most _TileRadius long.
highp vec2 Limited(highp vec2 v) {
    highp float l = length(v);
    return l > _TileRadius ? v * (_TileRadius / l) : v;
}
highp vec2 Velocity(highp vec2 uv) { return texture(_VelocityTex, uv).xy; }
highp float Jittered() {
    highp float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) * _Jitter;
}
// 1 when b lies in front of a (softly, within _SoftZDistance).
highp float InFront(highp float a, highp float b) { return clamp(1.0 - (b - a) / _SoftZDistance, 0.0, 1.0); }
highp float Cone(highp float d, highp float v) { return clamp(1.0 - d / max(v, 1e-3), 0.0, 1.0); }
highp float Cylinder(highp float d, highp float v) { return 1.0 - smoothstep(0.95 * v, 1.05 * v, d); }
// Gathers along the neighbourhood's largest velocity: a tap counts where it
// moves over the centre (its own motion reaches that far) or the centre
// moves over it, the nearer of the two deciding; disc weighs by area.
highp vec4 Reconstruct(bool disc) {
    highp vec4 c0 = texture(_MainTex, v_TexCoord);
    highp vec2 vmax = texture(_NeighbourMaxTex, v_TexCoord).xy;
    highp float lmax = length(vmax);
    if (lmax < max(_MinVelocity, 0.5))
        return c0;
    highp float z0 = LinearDepth(v_TexCoord);
    highp float l0 = length(Velocity(v_TexCoord));
    highp float w0 = 1.0 / max(l0, 1.0);
    highp vec4 sum = c0 * w0;
    highp float total = w0;
    highp float j = Jittered();
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + j) / float(kTaps));
        highp vec2 uv = v_TexCoord + vmax * t * _MainTex_TexelSize.xy;
        highp float z = LinearDepth(uv);
        highp float l = length(Velocity(uv));
        highp float d = abs(t) * lmax;
        highp float w = InFront(z0, z) * Cone(d, l) + InFront(z, z0) * Cone(d, l0) + Cylinder(d, l) * Cylinder(d, l0) * 2.0;
        if (disc)
            w *= 1.0 - t * t * 0.5;
        sum += texture(_MainTex, uv) * w;
        total += w;
    }
    return sum / total;
}
// Eight taps along a velocity in pixels, centred on the pixel.
highp vec4 Along(highp vec2 v) {
    highp vec4 sum = vec4(0.0);
    highp float j = Jittered();
    for (int i = 0; i < 8; ++i) {
        highp float t = (float(i) + 0.5 + j) / 8.0 - 0.5;
        sum += texture(_MainTex, v_TexCoord + v * t * _MainTex_TexelSize.xy);
    }
    return sum / 8.0;
}
// The camera's turn (x pitch, y yaw) and its move forward (w) as one blur.
void main() {
    highp vec2 v = vec2(_BlurDirection.y + _BlurDirection.z, _BlurDirection.x);
    v += (v_TexCoord - 0.5) * _BlurDirection.w;
    out_Color = Along(Limited(v * _VelocityScale));
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_VelocityTex] 2D 2
                    SetTexture 3 [_NeighbourMaxTex] 2D 3
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp mat4 _ToPreviousViewProjection;
uniform highp vec4 _BlurDirection;
uniform highp float _TileSize;
uniform highp float _TileRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Velocities are in pixels of the image, at most _TileRadius long.
highp vec2 Limited(highp vec2 v) {
    highp float l = length(v);
    return l > _TileRadius ? v * (_TileRadius / l) : v;
}
highp vec2 Velocity(highp vec2 uv) { return texture(_VelocityTex, uv).xy; }
highp float Jittered() {
    highp float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    return (n - 0.5) * _Jitter;
}
// 1 when b lies in front of a (softly, within _SoftZDistance).
highp float InFront(highp float a, highp float b) { return clamp(1.0 - (b - a) / _SoftZDistance, 0.0, 1.0); }
highp float Cone(highp float d, highp float v) { return clamp(1.0 - d / max(v, 1e-3), 0.0, 1.0); }
highp float Cylinder(highp float d, highp float v) { return 1.0 - smoothstep(0.95 * v, 1.05 * v, d); }
// Gathers along the neighbourhood's largest velocity: a tap counts where it
// moves over the centre (its own motion reaches that far) or the centre
// moves over it, the nearer of the two deciding; disc weighs by area.
highp vec4 Reconstruct(bool disc) {
    highp vec4 c0 = texture(_MainTex, v_TexCoord);
    highp vec2 vmax = texture(_NeighbourMaxTex, v_TexCoord).xy;
    highp float lmax = length(vmax);
    if (lmax < max(_MinVelocity, 0.5))
        return c0;
    highp float z0 = LinearDepth(v_TexCoord);
    highp float l0 = length(Velocity(v_TexCoord));
    highp float w0 = 1.0 / max(l0, 1.0);
    highp vec4 sum = c0 * w0;
    highp float total = w0;
    highp float j = Jittered();
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + j) / float(kTaps));
        highp vec2 uv = v_TexCoord + vmax * t * _MainTex_TexelSize.xy;
        highp float z = LinearDepth(uv);
        highp float l = length(Velocity(uv));
        highp float d = abs(t) * lmax;
        highp float w = InFront(z0, z) * Cone(d, l) + InFront(z, z0) * Cone(d, l0) + Cylinder(d, l) * Cylinder(d, l0) * 2.0;
        if (disc)
            w *= 1.0 - t * t * 0.5;
        sum += texture(_MainTex, uv) * w;
        total += w;
    }
    return sum / total;
}
// Eight taps along a velocity in pixels, centred on the pixel.
highp vec4 Along(highp vec2 v) {
    highp vec4 sum = vec4(0.0);
    highp float j = Jittered();
    for (int i = 0; i < 8; ++i) {
        highp float t = (float(i) + 0.5 + j) / 8.0 - 0.5;
        sum += texture(_MainTex, v_TexCoord + v * t * _MainTex_TexelSize.xy);
    }
    return sum / 8.0;
}
void main() {
    out_Color = Reconstruct(true);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
            }
        }
    }
    Fallback Off
}
