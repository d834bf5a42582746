// One step of a cube map's blur chain: each texel of a mip level averages
// the level above around its direction.
Shader "Hidden/CubeBlur" {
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
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 v_Direction;
layout(location = 0) out highp vec4 out_Color;
void main() {
    // A tent over (2 x radius + 1)^2 taps of the level above, a texel of
    // this level apart across the face.
    highp vec3 n = normalize(v_Direction);
    highp vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 t = normalize(cross(up, n));
    highp vec3 b = cross(n, t);
    highp float step = 2.0 * _Texel * _Scale;
    highp vec4 sum = vec4(0.0);
    highp float weight = 0.0;
    int radius = int(_Radius);
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x) {
            highp float w = (_Radius + 1.0 - abs(float(x))) * (_Radius + 1.0 - abs(float(y)));
            highp vec3 d = n + (float(x) * t + float(y) * b) * step;
            sum += textureLod(_MainTex, d, _Level) * w;
            weight += w;
        }
    out_Color = sum / weight;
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
