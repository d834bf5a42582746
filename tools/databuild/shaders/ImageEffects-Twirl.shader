// Twirl: the image turned around a centre by _RotationMatrix, less towards
// the radius (_CenterRadius is centre xy, radius zw).
Shader "Hidden/ImageEffects/Twirl" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _CenterRadius ("Centre and radius", Vector) = (0.5, 0.5, 0.3, 0.3)
        _Angle ("Angle (radians)", Float) = 0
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
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }

uniform highp mat4 _RotationMatrix;
uniform highp vec4 _CenterRadius;
uniform highp float _Angle;

// Rotated by the whole angle at the centre, fading linearly to no rotation at
// the elliptic radius.
void main() {
    highp vec2 offset = v_TexCoord - _CenterRadius.xy;
    highp vec2 rotated = (_RotationMatrix * vec4(offset, 0.0, 0.0)).xy;
    highp float t = min(1.0, length(offset / _CenterRadius.zw));
    out_Color = texture(_MainTex, mix(rotated, offset, t) + _CenterRadius.xy);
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
