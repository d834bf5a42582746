// Contrast stretch, adapting: the stored range (the source) moved by the rate
// towards the measured one, never narrower than the limits (_AdaptParams:
// rate, lowest low end, highest high end).
Shader "Hidden/ImageEffects/ContrastAdapt" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _CurrentLuminanceTex ("Measured", 2D) = "black" {}
        _AdaptParams ("Adaptation", Vector) = (0.02,0.2,0.6,0)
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
                    SetTexture 1 [_CurrentLuminanceTex] 2D 1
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
uniform lowp sampler2D _CurrentLuminanceTex;
uniform highp vec4 _AdaptParams;
highp vec2 Limited(highp vec2 range) { return vec2(min(range.x, _AdaptParams.y), max(range.y, _AdaptParams.z)); }
void main() {
    highp vec2 stored = Limited(texture(_MainTex, vec2(0.5)).rg);
    highp vec2 measured = Limited(texture(_CurrentLuminanceTex, vec2(0.5)).rg);
    out_Color = vec4(Limited(mix(stored, measured, _AdaptParams.x)), 0.0, 1.0);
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
