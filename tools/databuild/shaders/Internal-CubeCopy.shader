// One mip level of a cube map read at "_Level" along the face's directions.
Shader "Hidden/CubeCopy" {
    Properties {
        _MainTex ("Cube", Cube) = "" {}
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
                    SetTexture 0 [_MainTex] Cube 0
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
uniform highp samplerCube _MainTex;
uniform highp float _Level;
in highp vec3 v_Direction;
layout(location = 0) out highp vec4 out_Color;
void main() { out_Color = textureLod(_MainTex, v_Direction, _Level); }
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
