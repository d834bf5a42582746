// Combines the depth texture and the prepass normals into one depth-normals
// texture, as Camera-DepthNormalTexture writes it.
Shader "Hidden/Internal-CombineDepthNormals" {
    Properties {
        _CameraDepthTexture ("Depth", 2D) = "white" {}
        _CameraNormalsTexture ("Normals", 2D) = "bump" {}
    }
    SubShader {
        Pass {
            ZTest Always Cull Off ZWrite Off
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_CameraDepthTexture] 2D 0
                    SetTexture 1 [_CameraNormalsTexture] 2D 1
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; v_TexCoord = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
uniform highp mat4 velto_MatrixV;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
highp vec2 EncodeFloatRG(highp float v) {
    highp vec2 enc = vec2(1.0, 255.0) * v;
    enc = fract(enc);
    enc.x -= enc.y * (1.0 / 255.0);
    return enc;
}
void main() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    highp float depth01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);
    highp vec3 n = texture(_CameraNormalsTexture, v_TexCoord).xyz * 2.0 - 1.0;
    n = mat3(velto_MatrixV) * n;
    highp vec2 enc = (n.xy / (n.z + 1.0)) / 1.7777 * 0.5 + 0.5;
    out_Color = vec4(enc, EncodeFloatRG(clamp(depth01, 0.0, 0.999)));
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
