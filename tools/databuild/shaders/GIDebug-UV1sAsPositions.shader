// The GI debug overlay's wireframe: a mesh drawn at its lightmap UVs (second
// set) through the static lightmap's scale and offset when _StaticUV1 is set,
// else the realtime one's, in one colour.
Shader "Hidden/GIDebug/UV1sAsPositions" {
    Properties {
        _Color ("Color", Color) = (1, 1, 1, 1)
        _StaticUV1 ("Static UV1", Float) = 0
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Blend SrcAlpha OneMinusSrcAlpha
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord1" TexCoord1
                    Vector 0 [_Color]
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 velto_LightmapST;
uniform highp vec4 velto_DynamicLightmapST;
uniform highp float _StaticUV1;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD1;
void main() {
    highp vec4 st = _StaticUV1 > 0.5 ? velto_LightmapST : velto_DynamicLightmapST;
    gl_Position = glstate_matrix_mvp * vec4(in_TEXCOORD1 * st.xy + st.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = _Color; }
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
