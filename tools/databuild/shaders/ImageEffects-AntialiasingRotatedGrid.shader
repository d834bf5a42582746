// Antialiasing by a rotated grid of four filtered sub-texel taps where the
// neighbourhood has contrast.
Shader "Hidden/ImageEffects/AntialiasingRotatedGrid" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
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

// A rotated-grid resolve: four filtered taps at sub-texel offsets (the
// script raises the source's anisotropic level around the draw), used where
// the neighbourhood has contrast.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec3 a = Tap(vec2(0.125, 0.625)).rgb, b = Tap(vec2(0.625, -0.125)).rgb;
    highp vec3 c = Tap(vec2(-0.125, -0.625)).rgb, d = Tap(vec2(-0.625, 0.125)).rgb;
    highp float la = Luma(a), lb = Luma(b), lc = Luma(c), ld = Luma(d);
    highp float contrast = max(max(la, lb), max(lc, ld)) - min(min(la, lb), min(lc, ld));
    highp float blend = smoothstep(0.02, 0.15, contrast);
    out_Color = vec4(mix(m.rgb, (a + b + c + d) * 0.25, blend), m.a);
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
