// Vignette: pass 0 mixes in _BlurredTex by _Blur and darkens by _Intensity,
// both towards the borders.
Shader "Hidden/ImageEffects/Vignette" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _BlurredTex ("Blurred", 2D) = "black" {}
        _Intensity ("Intensity", Float) = 0.0375
        _Blur ("Blur", Float) = 0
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
                    SetTexture 1 [_BlurredTex] 2D 1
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

uniform lowp sampler2D _BlurredTex;
uniform highp float _Intensity;
uniform highp float _Blur;
// By the squared distance from the centre: the blurred image mixed in, then
// the borders darkened.
void main() {
    highp vec2 coords = (v_TexCoord - 0.5) * 2.0;
    highp float d = dot(coords, coords);
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec3 c = mix(m.rgb, texture(_BlurredTex, v_TexCoord).rgb, clamp(_Blur * d, 0.0, 1.0));
    highp float mask = clamp(1.0 - min(_Intensity, 1e6) * d * 0.5, 0.0, 1.0);
    out_Color = vec4(c * mask, m.a);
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
