// Colour curves: each channel through its baked curve row, then the
// saturation factor.
Shader "Hidden/ImageEffects/ColorCorrectionCurves" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _RgbCurveTex ("Curves", 2D) = "white" {}
        _Saturation ("Saturation", Float) = 1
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
                    SetTexture 1 [_RgbCurveTex] 2D 1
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
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform lowp sampler2D _RgbCurveTex;
uniform highp float _Saturation;
// Texel centres of a 256-texel curve row; rows are a quarter of the texture high.
highp vec3 Curves(lowp sampler2D curves, highp vec3 c) {
    highp vec3 u = clamp(c, 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0;
    return vec3(texture(curves, vec2(u.r, 0.125)).r, texture(curves, vec2(u.g, 0.375)).r,
                texture(curves, vec2(u.b, 0.625)).r);
}
highp vec3 Saturate(highp vec3 c) { return mix(vec3(Luma(c)), c, _Saturation); }

void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    out_Color = vec4(clamp(Saturate(Curves(_RgbCurveTex, m.rgb)), 0.0, 1.0), m.a);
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
