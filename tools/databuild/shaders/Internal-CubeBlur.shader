// The convolution of a cube map into one mip level of another: each texel
// averages the source over a cone around its direction.
Shader "Hidden/CubeBlur" {
    Properties {
        _MainTex ("Cube", Cube) = "" {}
        _CubeFace ("Face", Float) = 0
        _Spread ("Spread", Float) = 0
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
uniform highp samplerCube _MainTex;
uniform highp float _CubeFace;
uniform highp float _Spread;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec3 n = normalize(FaceDirection(_CubeFace, v_TexCoord));
    highp vec3 up = abs(n.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 t = normalize(cross(up, n));
    highp vec3 b = cross(n, t);
    // Rings of taps around the direction, weighted towards the centre: a
    // wider cone for each rougher mip level.
    highp vec4 sum = textureLod(_MainTex, n, 0.0) * 2.0;
    highp float weight = 2.0;
    for (int ring = 1; ring <= 3; ++ring) {
        highp float r = _Spread * float(ring) / 3.0;
        highp float w = 1.0 - float(ring) * 0.25;
        for (int k = 0; k < 8; ++k) {
            highp float a = 0.7853982 * (float(k) + 0.5 * float(ring));
            sum += textureLod(_MainTex, n + r * (cos(a) * t + sin(a) * b), 0.0) * w;
            weight += w;
        }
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
