// View-space normals and depth packed into one RGBA8 texture: normals in
// stereographic projection (xy), linear depth in two bytes (zw).
Shader "Hidden/Camera-DepthNormalTexture" {
    SubShader {
        Tags { "RenderType" = "Opaque" }
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec4 v_NormalDepth;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    v_NormalDepth.xyz = normalize(mat3(glstate_matrix_invtrans_modelview0) * in_NORMAL0);
    v_NormalDepth.w = -(glstate_matrix_modelview0 * in_POSITION0).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
in highp vec4 v_NormalDepth;
layout(location = 0) out highp vec4 out_Color;
highp vec2 EncodeViewNormal(highp vec3 n) {
    highp float scale = 1.7777;
    highp vec2 enc = n.xy / (n.z + 1.0);
    enc /= scale;
    return enc * 0.5 + 0.5;
}
highp vec2 EncodeFloatRG(highp float v) {
    highp vec2 enc = vec2(1.0, 255.0) * v;
    enc = fract(enc);
    enc.x -= enc.y * (1.0 / 255.0);
    return enc;
}
void main() { out_Color = vec4(EncodeViewNormal(v_NormalDepth.xyz), EncodeFloatRG(clamp(v_NormalDepth.w, 0.0, 0.999))); }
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
