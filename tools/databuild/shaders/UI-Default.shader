// The default material of canvas graphics: the texture (plus the sampling
// offset that turns alpha-only textures white) times the vertex colour,
// blended over what is behind. Per draw the canvas sets _MainTex,
// _TextureSampleAdd and the clip rectangle (_UseClipRect, _ClipRect, in
// canvas space, which is where the canvas writes its vertices). The stencil
// and colour-mask properties are what mask materials override; their names
// are listed in docs/ui-shader.md. The depth test follows the global
// velto_GUIZTestMode: less-or-equal for canvases drawn by cameras, always for
// overlays.
// A software rasterizer runs every branch of a fragment program for every
// pixel, so the overlay drawing picks the cheapest variant that draws the
// same pixels: UI_UNCLIPPED leaves out the clip rectangle and the alpha
// clip, UI_UNTEXTURED with it the sample of the white texture. Without
// keywords the program does everything.
Shader "UI/Default" {
    Properties {
        [PerRendererData] _MainTex ("Sprite Texture", 2D) = "white" {}
        _Color ("Tint", Color) = (1, 1, 1, 1)
        _StencilComp ("Stencil Comparison", Float) = 8
        _Stencil ("Stencil ID", Float) = 0
        _StencilOp ("Stencil Operation", Float) = 0
        _StencilWriteMask ("Stencil Write Mask", Float) = 255
        _StencilReadMask ("Stencil Read Mask", Float) = 255
        _ColorMask ("Color Mask", Float) = 15
        _UseAlphaClip ("Use Alpha Clip", Float) = 0
    }
    SubShader {
        Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" "PreviewType" = "Plane" "CanUseSpriteAtlas" = "True" }
        Stencil {
            Ref [_Stencil]
            Comp [_StencilComp]
            Pass [_StencilOp]
            ReadMask [_StencilReadMask]
            WriteMask [_StencilWriteMask]
        }
        Cull Off
        Lighting Off
        ZWrite Off
        ZTest [velto_GUIZTestMode]
        Blend SrcAlpha OneMinusSrcAlpha
        ColorMask [_ColorMask]
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "color" Color
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 v_Color;
out highp vec2 v_TexCoord;
out highp vec2 v_CanvasPosition;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Color = in_COLOR0 * _Color;
    v_TexCoord = in_TEXCOORD0;
    v_CanvasPosition = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
uniform highp vec4 _ClipRect;
uniform highp float _UseClipRect;
uniform highp float _UseAlphaClip;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
in highp vec2 v_CanvasPosition;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 c = (texture(_MainTex, v_TexCoord) + _TextureSampleAdd) * v_Color;
    highp vec2 inside = step(_ClipRect.xy, v_CanvasPosition) * step(v_CanvasPosition, _ClipRect.zw);
    c.a *= mix(1.0, inside.x * inside.y, _UseClipRect);
    // No alpha is below zero: with the clip off the test never passes.
    if (c.a < 0.001 * step(0.5, _UseAlphaClip))
        discard;
    out_Color = c;
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "UI_UNCLIPPED" }
                    Bind "vertex" Vertex
                    Bind "color" Color
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 v_Color;
out highp vec2 v_TexCoord;
out highp vec2 v_CanvasPosition;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Color = in_COLOR0 * _Color;
    v_TexCoord = in_TEXCOORD0;
    v_CanvasPosition = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _TextureSampleAdd;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    out_Color = (texture(_MainTex, v_TexCoord) + _TextureSampleAdd) * v_Color;
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "UI_UNCLIPPED" "UI_UNTEXTURED" }
                    Bind "vertex" Vertex
                    Bind "color" Color
                    Bind "texcoord" TexCoord0
                    Vector 0 [_Color]
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
out lowp vec4 v_Color;
out highp vec2 v_TexCoord;
out highp vec2 v_CanvasPosition;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Color = in_COLOR0 * _Color;
    v_TexCoord = in_TEXCOORD0;
    v_CanvasPosition = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _TextureSampleAdd;
in lowp vec4 v_Color;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    out_Color = (vec4(1.0) + _TextureSampleAdd) * v_Color;
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "UI_UNCLIPPED" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "UI_UNCLIPPED" "UI_UNTEXTURED" }
                    "!!GLES3"
                }
            }
        }
    }
    Fallback Off
}
