// One direction of a separable Gaussian blur, _BlurOffsets.xy apart.
Shader "Hidden/ImageEffects/SeparableBlur" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _BlurOffsets ("Offsets", Vector) = (0, 0, 0, 0)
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

uniform highp vec4 _BlurOffsets;
// Seven Gaussian taps, _BlurOffsets (in texture coordinates) apart.
void main() {
    highp vec4 sum = texture(_MainTex, v_TexCoord) * 0.324;
    sum += (texture(_MainTex, v_TexCoord + _BlurOffsets.xy) + texture(_MainTex, v_TexCoord - _BlurOffsets.xy)) * 0.232;
    sum += (texture(_MainTex, v_TexCoord + _BlurOffsets.xy * 2.0) + texture(_MainTex, v_TexCoord - _BlurOffsets.xy * 2.0)) * 0.0855;
    sum += (texture(_MainTex, v_TexCoord + _BlurOffsets.xy * 3.0) + texture(_MainTex, v_TexCoord - _BlurOffsets.xy * 3.0)) * 0.0205;
    out_Color = sum;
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
