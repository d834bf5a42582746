// Light halos: a soft disc around each light, brightest at the centre,
// added to the image and tested against the scene's depth.
Shader "Hidden/Internal-Halo" {
    SubShader {
        Tags { "ForceSupported" = "True" "Queue" = "Transparent" }
        Lighting Off
        Blend One One
        Cull Off
        ZWrite Off
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    Bind "texcoord" TexCoord0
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
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    highp vec2 d = (v_TexCoord - vec2(0.5)) * 2.0;
    highp float falloff = clamp(1.0 - dot(d, d), 0.0, 1.0);
    out_Color = v_Color * (falloff * falloff);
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
