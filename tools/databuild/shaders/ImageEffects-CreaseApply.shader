// Crease shading: darkens the image where the sharp depth (_DepthTex) lies
// behind the blurred depth around it (_BlurredTex), by _Intensity; a depth
// step of a twelfth at intensity 1 is fully dark.
Shader "Hidden/ImageEffects/CreaseApply" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _DepthTex ("Depth", 2D) = "white" {}
        _BlurredTex ("Blurred depth", 2D) = "white" {}
        _Intensity ("Intensity", Float) = 0.5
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
                    SetTexture 1 [_DepthTex] 2D 1
                    SetTexture 2 [_BlurredTex] 2D 2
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
uniform highp sampler2D _DepthTex;
uniform highp sampler2D _BlurredTex;
uniform highp float _Intensity;
void main() {
    highp float sharp = texture(_DepthTex, v_TexCoord).r;
    highp float blurred = texture(_BlurredTex, v_TexCoord).r;
    highp float crease = clamp((sharp - blurred) * _Intensity * 12.0, 0.0, 1.0);
    highp vec4 c = texture(_MainTex, v_TexCoord);
    out_Color = vec4(c.rgb * (1.0 - crease), c.a);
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
