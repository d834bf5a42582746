// Bloom threshold: what lies above the threshold, per channel. Pass 0
// takes one value from _Threshold.x, pass 1 one threshold per channel from
// _Threshold.rgb; pass 2 is pass 1 over the light four-tap filter of
// _MainTex (the blend shader's filter pass and the threshold in one draw).
Shader "Hidden/ImageEffects/BloomBrightPass" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _Threshold ("Threshold", Vector) = (0.5, 0.5, 0.5, 0.5)
    }
    SubShader {
        Tags { "ForceSupported" = "True" }
        Cull Off
        ZWrite Off
        ZTest Always
        // by value
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform mediump vec4 _Threshold;
void main() { out_Color = vec4(max(texture(_MainTex, v_TexCoord).rgb - _Threshold.x, 0.0), 1.0); }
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
        // by colour
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform mediump vec4 _Threshold;
void main() { out_Color = vec4(max(texture(_MainTex, v_TexCoord).rgb - _Threshold.rgb, 0.0), 1.0); }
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
        // by colour, filtered
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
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
uniform mediump sampler2D _MainTex;
in highp vec2 v_TexCoord;
layout(location = 0) out mediump vec4 out_Color;
uniform highp vec4 _MainTex_TexelSize;
uniform mediump vec4 _Threshold;
void main() {
    highp vec2 t = _MainTex_TexelSize.xy * 0.5;
    mediump vec3 c = texture(_MainTex, v_TexCoord + vec2(t.x, t.y)).rgb;
    c += texture(_MainTex, v_TexCoord + vec2(-t.x, t.y)).rgb;
    c += texture(_MainTex, v_TexCoord + vec2(t.x, -t.y)).rgb;
    c += texture(_MainTex, v_TexCoord + vec2(-t.x, -t.y)).rgb;
    out_Color = vec4(max(c * 0.25 - _Threshold.rgb, 0.0), 1.0);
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
