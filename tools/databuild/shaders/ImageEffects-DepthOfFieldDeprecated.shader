// Deprecated depth of field, main shader. 3 writes the circle of confusion
// into alpha, 5 keeps the foreground's; 6 downsamples; 0 blends the blurred
// background (_TapLowBackground) over the image and 4 the blurred
// foreground (_TapLowForeground); 2 and 1 show the focus instead; 11 picks
// bokeh candidates by _Threshold; 8 adds the bokeh sprites; the rest copy.
Shader "Hidden/ImageEffects/DepthOfFieldDeprecated" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _TapLowBackground ("Blurred background", 2D) = "black" {}
        _TapLowForeground ("Blurred foreground", 2D) = "black" {}
        _TapMedium ("Medium", 2D) = "black" {}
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec4 blurred = texture(_TapLowBackground, v_TexCoord);
    out_Color = vec4(mix(c.rgb, blurred.rgb, clamp(c.a * 2.0, 0.0, 1.0)), 1.0);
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp float coc = max(c.a, texture(_TapLowForeground, v_TexCoord).a);
    out_Color = vec4(mix(c.rgb, vec3(1.0, 0.5, 0.0), coc * 0.8), 1.0);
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec3 tint = Depth01(v_TexCoord) < _CurveParams.w ? vec3(1.0, 0.5, 0.0) : vec3(0.0, 0.5, 1.0);
    out_Color = vec4(mix(c.rgb, tint, c.a * 0.8), 1.0);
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
            ColorMask A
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() {
    highp float d = Depth01(v_TexCoord);
    out_Color = vec4(0.0, 0.0, 0.0, max(FarCoc(d), NearCoc(d)));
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
// The blurred foreground spreads (by the extrusion) over what lies behind.
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec4 fg = texture(_TapLowForeground, v_TexCoord);
    highp float coc = clamp(max(c.a, fg.a * _ForegroundBlurExtrude) * 2.0, 0.0, 1.0);
    out_Color = vec4(mix(c.rgb, fg.rgb, coc), 1.0);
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() {
    out_Color = vec4(Tap(v_TexCoord).rgb, NearCoc(Depth01(v_TexCoord)));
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() {
    highp vec2 h = _InvRenderTargetSize.xy * 0.25;
    out_Color = (Tap(v_TexCoord + vec2(-h.x, -h.y)) + Tap(v_TexCoord + vec2(h.x, -h.y)) +
                 Tap(v_TexCoord + vec2(-h.x, h.y)) + Tap(v_TexCoord + vec2(h.x, h.y))) * 0.25;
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() { out_Color = Tap(v_TexCoord); }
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
            Blend One One
            ColorMask RGB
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() { out_Color = vec4(Tap(v_TexCoord).rgb, 0.0); }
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() { out_Color = Tap(v_TexCoord); }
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
void main() { out_Color = Tap(v_TexCoord); }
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
uniform highp sampler2D _TapLowBackground;
uniform highp sampler2D _TapLowForeground;
uniform highp sampler2D _TapMedium;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
highp float Depth01(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Circles of confusion behind and in front of the sharp zone (half width
// z around the focal depth w), by the far (y) and near (x) curves.
highp float FarCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float NearCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
highp float Luminance(highp vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }
// Bokeh candidates: blurred pixels brighter than the luminance threshold
// (y) and than their neighbourhood by the contrast threshold (x).
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec2 t = _MainTex_TexelSize.xy * 2.0;
    highp float around = (Luminance(Tap(v_TexCoord + vec2(t.x, 0.0)).rgb) + Luminance(Tap(v_TexCoord - vec2(t.x, 0.0)).rgb) +
                          Luminance(Tap(v_TexCoord + vec2(0.0, t.y)).rgb) + Luminance(Tap(v_TexCoord - vec2(0.0, t.y)).rgb)) * 0.25;
    highp float lum = Luminance(c.rgb);
    bool bright = lum > _Threshold.y && lum - around > _Threshold.x && c.a > 0.1;
    out_Color = bright ? vec4(c.rgb, c.a) : vec4(0.0);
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
