// Tonemapping: the HDR image into 0 to 1. Passes 5 to 8 are exposure
// operators, 4 the user curve, 0 and 10 the adaptive ones; 1, 2, 3 and 9
// measure and adapt the average luminance in float textures.
Shader "Hidden/ImageEffects/Tonemapping" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _Exposure ("Exposure", Float) = 1.5
        _CurveTex ("Curve", 2D) = "white" {}
        _RangeScale ("Range scale", Float) = 0.5
        _AdaptionSpeed ("Adaption speed", Float) = 1.5
        _AdaptationTex ("Adapted luminance", 2D) = "grey" {}
        _GreyWhite ("Grey and white", Vector) = (0.4,0.4,0.4,4)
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
                    SetTexture 1 [_AdaptationTex] 2D 1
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 0: adaptive, by the adapted average luminance.
void main() { highp vec2 a = texture(_AdaptationTex, vec2(0.5)).rg; out_Color = Keyed(a.r, _GreyWhite.w); }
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 1: the luminance to measure: its logarithm (averaged by halving) and itself (for the brightest).
void main() {
    highp float l = Luma(texture(_MainTex, v_TexCoord).rgb);
    out_Color = vec4(log(l + 1e-4), l, 0.0, 1.0);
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
            Blend SrcAlpha OneMinusSrcAlpha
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 2: the stored average moved towards the measured one.
void main() {
    highp vec2 m = texture(_MainTex, vec2(0.5)).rg;
    out_Color = vec4(exp(m.r), m.g, 0.0, clamp(0.0125 * _AdaptionSpeed, 0.0, 1.0));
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 3: the first measurement, stored as it is.
void main() { highp vec2 m = texture(_MainTex, vec2(0.5)).rg; out_Color = vec4(exp(m.r), m.g, 0.0, 1.0); }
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
                    SetTexture 1 [_CurveTex] 2D 1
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 4: the luminance through the baked curve over its range.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float u = clamp(l * _RangeScale, 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0;
    out_Color = vec4(WithLuma(m.rgb, l, texture(_CurveTex, vec2(u, 0.5)).r), m.a);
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 5: Reinhard per channel.
void main() { highp vec4 m = texture(_MainTex, v_TexCoord); highp vec3 c = m.rgb * _Exposure; out_Color = vec4(c / (1.0 + c), m.a); }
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 6: Reinhard on the luminance.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb) * _Exposure;
    out_Color = vec4(WithLuma(m.rgb * _Exposure, l, l / (1.0 + l)), m.a);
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 7: exponential per channel.
void main() { highp vec4 m = texture(_MainTex, v_TexCoord); out_Color = vec4(1.0 - exp2(-m.rgb * _Exposure), m.a); }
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 8: a filmic curve per channel (toe and shoulder built in; its result is display values).
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec3 x = max(vec3(0.0), m.rgb * _Exposure - 0.004);
    highp vec3 c = (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
    out_Color = vec4(c, m.a);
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 9: halving that keeps the brightest luminance beside the averaged logarithm.
void main() {
    highp vec4 a = Tap(vec2(-0.5, -0.5)), b = Tap(vec2(0.5, -0.5)), c = Tap(vec2(-0.5, 0.5)), d = Tap(vec2(0.5, 0.5));
    out_Color = vec4((a.r + b.r + c.r + d.r) * 0.25, max(max(a.g, b.g), max(c.g, d.g)), 0.0, 1.0);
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
                    SetTexture 1 [_AdaptationTex] 2D 1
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
// HDR in, high precision throughout.
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform highp float _Exposure;
uniform lowp sampler2D _CurveTex;
uniform highp float _RangeScale;
uniform highp float _AdaptionSpeed;
uniform highp sampler2D _AdaptationTex;
uniform highp vec4 _GreyWhite;
// The colour with its luminance replaced.
highp vec3 WithLuma(highp vec3 c, highp float from, highp float to) { return c * (to / max(from, 1e-5)); }
// Reinhard's operator on the luminance scaled to the key, burning out at
// the white point (squared in w).
highp vec4 Keyed(highp float average, highp float white2) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float l = Luma(m.rgb);
    highp float scaled = _GreyWhite.x / max(average, 1e-4) * l;
    highp float mapped = scaled * (1.0 + scaled / white2) / (1.0 + scaled);
    return vec4(WithLuma(m.rgb, l, mapped), m.a);
}
// 10: adaptive with the white point at the brightest luminance, scaled to the key.
void main() {
    highp vec2 a = texture(_AdaptationTex, vec2(0.5)).rg;
    highp float white = max(a.g * _GreyWhite.x / max(a.r, 1e-4), 1e-3);
    out_Color = Keyed(a.r, white * white);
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
