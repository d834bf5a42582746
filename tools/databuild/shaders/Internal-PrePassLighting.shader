// Legacy deferred lighting: each light from the normals texture into the
// light buffer; pass 0 (LDR) multiplies into a buffer cleared to white,
// pass 1 (HDR) adds into one cleared to black.
Shader "Hidden/Internal-PrePassLighting" {
    SubShader {
        Tags { "ForceSupported" = "True" }
        Pass {
            ZWrite Off
            ZTest Always
            Cull Off
            Blend DstColor Zero
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_CameraNormalsTexture] 2D 0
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
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    highp vec3 n = normalize(texture(_CameraNormalsTexture, v_TexCoord).xyz * 2.0 - 1.0);
    highp float ndotl = max(0.0, dot(n, -_LightDir.xyz));
    out_Color = vec4(_LightColor.rgb * ndotl, 1.0);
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
            Blend One One
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_CameraNormalsTexture] 2D 0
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
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    highp vec3 n = normalize(texture(_CameraNormalsTexture, v_TexCoord).xyz * 2.0 - 1.0);
    highp float ndotl = max(0.0, dot(n, -_LightDir.xyz));
    out_Color = vec4(_LightColor.rgb * ndotl, 1.0);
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
