// Coloured grain and monochrome scratches over the image.
Shader "Hidden/ImageEffects/NoiseColor" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _GrainTex ("Grain", 2D) = "grey" {}
        _ScratchTex ("Scratches", 2D) = "grey" {}
        _GrainOffsetScale ("Grain offset and scale", Vector) = (0,0,1,1)
        _ScratchOffsetScale ("Scratch offset and scale", Vector) = (0,0,1,1)
        _Intensity ("Strengths", Vector) = (0.15,0.15,0,0)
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
                    SetTexture 1 [_GrainTex] 2D 1
                    SetTexture 2 [_ScratchTex] 2D 2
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
uniform lowp sampler2D _GrainTex;
uniform lowp sampler2D _ScratchTex;
uniform highp vec4 _GrainOffsetScale;
uniform highp vec4 _ScratchOffsetScale;
uniform highp vec4 _Intensity;
// Grain and scratches (0.5 is none) tiled over the screen at their offsets,
// with their strengths in _Intensity.xy.
highp vec4 Noisy(highp vec3 grain) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float scratch = texture(_ScratchTex, v_TexCoord * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r;
    highp vec3 c = m.rgb + (grain - 0.5) * 2.0 * _Intensity.x + (scratch - 0.5) * 2.0 * _Intensity.y;
    return vec4(clamp(c, 0.0, 1.0), m.a);
}
highp vec4 GrainAt() { return texture(_GrainTex, v_TexCoord * _GrainOffsetScale.zw + _GrainOffsetScale.xy); }
void main() { out_Color = Noisy(GrainAt().rgb); }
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
