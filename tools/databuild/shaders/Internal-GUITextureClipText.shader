// Immediate-mode GUI text: the glyph atlas's alpha times the vertex colour
// and the text colour, hidden outside the clip rectangle by the clip
// texture's transparent border.
Shader "Hidden/Internal-GUITextureClipText" {
    Properties {
        _MainTex ("Font Texture", 2D) = "white" {}
        _Color ("Text Color", Color) = (1, 1, 1, 1)
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Lighting Off
        Blend SrcAlpha OneMinusSrcAlpha
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_GUIClipTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 v_Color;
out highp vec2 v_TexCoord;
out highp vec2 v_ClipCoord;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Color = in_COLOR0 * _Color;
    v_TexCoord = in_TEXCOORD0;
    v_ClipCoord = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
in highp vec2 v_ClipCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    out_Color = vec4(v_Color.rgb, v_Color.a * texture(_MainTex, v_TexCoord).a * texture(_GUIClipTexture, v_ClipCoord).a);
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
