// Bloom threshold with the source alpha as a mask: what lies above
// _Threshold.x, scaled by _Threshold.y, times the alpha weighted by
// _AlphaWeight (0 ignores the alpha).
Shader "Hidden/ImageEffects/BloomAlphaBrightPass" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _Threshold ("Threshold", Vector) = (0.5, 2, 0, 0)
        _AlphaWeight ("Alpha weight", Float) = 0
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
uniform mediump vec4 _Threshold;
uniform mediump float _AlphaWeight;
void main() {
    mediump vec4 c = texture(_MainTex, v_TexCoord);
    mediump vec3 b = max(c.rgb - _Threshold.x, 0.0) * _Threshold.y;
    out_Color = vec4(b * mix(1.0, c.a, _AlphaWeight), 1.0);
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
