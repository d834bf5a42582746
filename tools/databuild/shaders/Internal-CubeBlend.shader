// One face and mip level of the blend of two cube maps: _Blend of the first
// against the second (1 copies the first).
Shader "Hidden/CubeBlend" {
    Properties {
        _TexA ("Cube", Cube) = "" {}
        _TexB ("Cube", Cube) = "" {}
        _CubeFace ("Face", Float) = 0
        _Level ("Level", Float) = 0
        _Blend ("Blend", Float) = 1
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
                    SetTexture 0 [_TexA] Cube 0
                    SetTexture 1 [_TexB] Cube 1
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
// The direction through a texel of cube face f (+X -X +Y -Y +Z -Z).
highp vec3 FaceDirection(highp float f, highp vec2 uv) {
    highp vec2 st = uv * 2.0 - 1.0;
    if (f < 0.5) return vec3(1.0, -st.y, -st.x);
    if (f < 1.5) return vec3(-1.0, -st.y, st.x);
    if (f < 2.5) return vec3(st.x, 1.0, st.y);
    if (f < 3.5) return vec3(st.x, -1.0, -st.y);
    if (f < 4.5) return vec3(st.x, -st.y, 1.0);
    return vec3(-st.x, -st.y, -1.0);
}
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _CubeFace;
uniform highp float _Level;
uniform highp float _Blend;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec3 d = FaceDirection(_CubeFace, v_TexCoord);
    highp vec4 a = textureLod(_TexA, d, _Level);
    out_Color = _Blend >= 1.0 ? a : mix(textureLod(_TexB, d, _Level), a, _Blend);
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
