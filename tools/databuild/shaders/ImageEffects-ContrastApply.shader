// Contrast stretch, applying: the stored luminance range (r low, g high)
// stretched to the whole of 0 to 1.
Shader "Hidden/ImageEffects/ContrastApply" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _AdaptedLuminanceTex ("Range", 2D) = "black" {}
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
                    SetTexture 1 [_AdaptedLuminanceTex] 2D 1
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
uniform lowp sampler2D _AdaptedLuminanceTex;
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec2 range = texture(_AdaptedLuminanceTex, vec2(0.5)).rg;
    out_Color = vec4(clamp((m.rgb - range.x) / max(range.y - range.x, 1.0 / 64.0), 0.0, 1.0), m.a);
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
