// Lens flare elements: the flare texture tinted by the vertex colour, added
// to the image.
Shader "Hidden/Internal-Flare" {
    Properties {
        _FlareTexture ("Flare", 2D) = "black" {}
    }
    SubShader {
        Tags { "ForceSupported" = "True" "Queue" = "Transparent" }
        Lighting Off
        Blend One One
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_FlareTexture] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 v_Color;
out highp vec2 v_TexCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Color = in_COLOR0;
    v_TexCoord = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _FlareTexture;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = texture(_FlareTexture, v_TexCoord) * v_Color; }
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
