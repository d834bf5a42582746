// One direction of a separable blur: seven Gaussian taps along _BlurOffsets
// (uv units).
Shader "Hidden/ImageEffects/SeparableBlur" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _BlurOffsets ("Offsets", Vector) = (0, 0, 0, 0)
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
uniform highp vec4 _BlurOffsets;
void main() {
    highp vec2 d = _BlurOffsets.xy;
    mediump vec4 c = texture(_MainTex, v_TexCoord) * 0.324;
    c += (texture(_MainTex, v_TexCoord + d) + texture(_MainTex, v_TexCoord - d)) * 0.232;
    c += (texture(_MainTex, v_TexCoord + 2.0 * d) + texture(_MainTex, v_TexCoord - 2.0 * d)) * 0.0855;
    c += (texture(_MainTex, v_TexCoord + 3.0 * d) + texture(_MainTex, v_TexCoord - 3.0 * d)) * 0.0205;
    out_Color = c;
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
