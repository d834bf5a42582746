// Selective colour: pixels near the key colour take the target colour,
// fading out with the distance from the key.
Shader "Hidden/ImageEffects/ColorCorrectionSelective" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _SelectiveKeyColor ("Key colour", Color) = (1,1,1,1)
        _SelectiveTargetColor ("Target colour", Color) = (1,1,1,1)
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
uniform highp vec4 _SelectiveKeyColor;
uniform highp vec4 _SelectiveTargetColor;
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float near = 1.0 - smoothstep(0.1, 0.3, distance(m.rgb, _SelectiveKeyColor.rgb));
    out_Color = vec4(mix(m.rgb, _SelectiveTargetColor.rgb, near), m.a);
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
