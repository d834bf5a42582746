// Deprecated depth of field, bokeh sprites: the bokeh shape (_MainTex) at
// each candidate of _Source, sized by _ArScale, added to the target.
Shader "Hidden/ImageEffects/DepthOfFieldDeprecatedBokeh" {
    Properties {
        _MainTex ("Bokeh shape", 2D) = "white" {}
        _Source ("Candidates", 2D) = "black" {}
    }
    SubShader {
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Blend One One
            ColorMask RGB
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Bind "texcoord1" TexCoord1
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp sampler2D _Source;
uniform highp vec4 _ArScale;
out highp vec2 v_TexCoord;
out highp vec4 v_Color;
// One quad per cell of the candidates (_Source): a cell without a candidate
// collapses to a point; one with a candidate opens to a sprite as large as
// its circle of confusion.
void main() {
    highp vec4 candidate = textureLod(_Source, in_TEXCOORD1, 0.0);
    highp vec2 corner = (in_TEXCOORD0 * 2.0 - 1.0) * _ArScale.xy * candidate.a;
    gl_Position = vec4(in_POSITION0.xy + corner, 0.0, 1.0);
    v_TexCoord = in_TEXCOORD0;
    v_Color = vec4(candidate.rgb, 1.0);
}
#endif
#ifdef FRAGMENT
uniform highp sampler2D _MainTex;
uniform highp float _Intensity;
in highp vec2 v_TexCoord;
in highp vec4 v_Color;
layout(location = 0) out highp vec4 out_Color;
void main() {
    out_Color = vec4(v_Color.rgb * texture(_MainTex, v_TexCoord).rgb * _Intensity, 0.0);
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
