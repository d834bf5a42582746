// Darkens towards the corners: _Intensity 1 leaves nothing in the corners
// and half at the middle of each edge.
Shader "Hidden/ImageEffects/BloomVignette" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _Intensity ("Intensity", Float) = 1
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform mediump float _Intensity;
void main() {
    highp vec2 d = v_TexCoord - 0.5;
    out_Color = texture(_MainTex, v_TexCoord) * clamp(1.0 - _Intensity * 2.0 * dot(d, d), 0.0, 1.0);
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
