// Antialiasing by neighbourhood: the centre blends towards its neighbours'
// mean by the local contrast.
Shader "Hidden/ImageEffects/AntialiasingBlend" {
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

// The centre moves towards the mean of its eight neighbours as far as the
// local luminance contrast says: flat areas stay, edges soften.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec3 n = Tap(vec2(0.0, 1.0)).rgb, s = Tap(vec2(0.0, -1.0)).rgb;
    highp vec3 e = Tap(vec2(1.0, 0.0)).rgb, w = Tap(vec2(-1.0, 0.0)).rgb;
    highp vec3 ne = Tap(vec2(1.0, 1.0)).rgb, nw = Tap(vec2(-1.0, 1.0)).rgb;
    highp vec3 se = Tap(vec2(1.0, -1.0)).rgb, sw = Tap(vec2(-1.0, -1.0)).rgb;
    highp float lm = Luma(m.rgb);
    highp float lo = min(lm, min(min(Luma(n), Luma(s)), min(Luma(e), Luma(w))));
    highp float hi = max(lm, max(max(Luma(n), Luma(s)), max(Luma(e), Luma(w))));
    highp vec3 mean = ((n + s + e + w) * 2.0 + (ne + nw + se + sw)) / 12.0;
    highp float blend = smoothstep(0.05, 0.3, hi - lo) * 0.6;
    out_Color = vec4(mix(m.rgb, mean, blend), m.a);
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
