// Deferred reflections: pass 0 reflects probe 0 (the sky) by the G-buffer's
// specular colour into the reflections buffer; pass 1 adds that buffer into
// the lighting buffer (2^-x multiplied in LDR).
Shader "Hidden/Internal-DeferredReflections" {
    Properties {
        _SrcBlend ("", Float) = 1
        _DstBlend ("", Float) = 0
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Pass {
            ZWrite Off
            Cull Off
            Blend [_SrcBlend] [_DstBlend]
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [_CameraGBufferTexture1] 2D 0
                    SetTexture 1 [_CameraGBufferTexture2] 2D 1
                    SetTexture 2 [velto_SpecCube0] Cube 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Quads carry their camera-space corner as the normal; volumes give
    // theirs through the model-view matrix.
    highp vec3 view = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    v_Ray = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _CameraGBufferTexture1;
uniform lowp sampler2D _CameraGBufferTexture2;
uniform lowp samplerCube velto_SpecCube0;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
in highp vec3 v_Ray;
layout(location = 0) out lowp vec4 out_Color;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    lowp vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);
    highp vec3 view = normalize(mat3(_CameraToWorld) * vec3(v_Ray.xy, -v_Ray.z));
    out_Color = vec4(texture(velto_SpecCube0, reflect(view, n)).rgb * specular, 1.0);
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
            Blend [_SrcBlend] [_DstBlend]
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [_CameraReflectionsTexture] 2D 0
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Quads carry their camera-space corner as the normal; volumes give
    // theirs through the model-view matrix.
    highp vec3 view = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    v_Ray = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _CameraReflectionsTexture;
uniform highp vec4 _ScreenParams;
uniform highp float _DstBlend;
in highp vec3 v_Ray;
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec3 c = texture(_CameraReflectionsTexture, gl_FragCoord.xy / _ScreenParams.xy).rgb;
    out_Color = _DstBlend == 0.0 ? vec4(exp2(-c), 1.0) : vec4(c, 0.0);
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
