// Lens ghosts: four mirrored, scaled copies of the bright image tinted by
// _FlareColorA-D, added to the target.
Shader "Hidden/ImageEffects/BloomLensGhosts" {
    Properties {
        _MainTex ("Bright image", 2D) = "black" {}
        _FlareColorA ("Colour A", Vector) = (0.4, 0.4, 0.8, 0.75)
        _FlareColorB ("Colour B", Vector) = (0.4, 0.8, 0.8, 0.75)
        _FlareColorC ("Colour C", Vector) = (0.8, 0.4, 0.8, 0.75)
        _FlareColorD ("Colour D", Vector) = (0.8, 0.4, 0, 0.75)
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Blend One One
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
uniform mediump vec4 _FlareColorA;
uniform mediump vec4 _FlareColorB;
uniform mediump vec4 _FlareColorC;
uniform mediump vec4 _FlareColorD;
// One ghost: the image mirrored through the centre at a scale, fading out
// towards the edges of the frame instead of smearing the clamped border.
mediump vec4 Ghost(highp float scale) {
    highp vec2 uv = (v_TexCoord - 0.5) * scale + 0.5;
    highp vec2 edge = smoothstep(0.0, 0.1, uv) * smoothstep(0.0, 0.1, 1.0 - uv);
    return texture(_MainTex, uv) * (edge.x * edge.y);
}
void main() {
    out_Color = Ghost(-0.6) * _FlareColorA + Ghost(-1.4) * _FlareColorB + Ghost(0.5) * _FlareColorC +
                Ghost(-2.3) * _FlareColorD;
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
