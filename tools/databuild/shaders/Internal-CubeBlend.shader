// The blend of two cube maps, "_value" of the first against the second
// (1 copies the first), one face and mip level a draw.
Shader "Hidden/CubeBlend" {
    Properties {
        _TexA ("Cube", Cube) = "" {}
        _TexB ("Cube", Cube) = "" {}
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
in highp vec3 in_TEXCOORD0;
out highp vec3 v_Direction;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_Direction = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _Level;
uniform highp float _value;
in highp vec3 v_Direction;
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec4 b = textureLod(_TexB, v_Direction, _Level);
    out_Color = mix(b, textureLod(_TexA, v_Direction, _Level), _value);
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
