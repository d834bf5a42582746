// Deferred shading: pass 0 lights one light from the G-buffer (albedo in
// target 0, normals in target 2) over the whole screen and adds it to the
// lighting buffer; pass 1 copies the lighting buffer onto the camera.
Shader "Hidden/Internal-DeferredShading" {
    Properties {
        _LightBuffer ("Light buffer", 2D) = "black" {}
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Pass {
            ZWrite Off
            ZTest Always
            Cull Off
            Blend One One
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_CameraGBufferTexture0] 2D 0
                    SetTexture 1 [_CameraGBufferTexture2] 2D 1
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
uniform lowp sampler2D _CameraGBufferTexture0;
uniform lowp sampler2D _CameraGBufferTexture2;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    lowp vec4 albedo = texture(_CameraGBufferTexture0, v_TexCoord);
    highp vec3 n = normalize(texture(_CameraGBufferTexture2, v_TexCoord).xyz * 2.0 - 1.0);
    highp float ndotl = max(0.0, dot(n, -_LightDir.xyz));
    out_Color = vec4(albedo.rgb * _LightColor.rgb * ndotl, 1.0);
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
        Pass {
            ZWrite Off
            ZTest Always
            Cull Off
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_LightBuffer] 2D 0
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
uniform lowp sampler2D _LightBuffer;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() { out_Color = texture(_LightBuffer, v_TexCoord); }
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
