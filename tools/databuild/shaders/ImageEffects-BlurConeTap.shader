// The four-tap blur: the average of the source at the four texture
// coordinates a multi-tap blit gives each vertex.
Shader "Hidden/BlurEffectConeTap" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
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
                    Bind "texcoord1" TexCoord1
                    Bind "texcoord2" TexCoord2
                    Bind "texcoord3" TexCoord3
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
in highp vec2 in_TEXCOORD2;
in highp vec2 in_TEXCOORD3;
out highp vec4 v_Tap01;
out highp vec4 v_Tap23;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Tap01 = vec4(in_TEXCOORD0, in_TEXCOORD1);
    v_Tap23 = vec4(in_TEXCOORD2, in_TEXCOORD3);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
in highp vec4 v_Tap01;
in highp vec4 v_Tap23;
layout(location = 0) out mediump vec4 out_Color;
void main() {
    out_Color = (texture(_MainTex, v_Tap01.xy) + texture(_MainTex, v_Tap01.zw) + texture(_MainTex, v_Tap23.xy) +
                 texture(_MainTex, v_Tap23.zw)) * 0.25;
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
