// 3D lookup: each colour replaced by the lookup texture's colour at it.
// Pass 0 for gamma rendering; pass 1 for linear rendering looks up in gamma
// space, where lookups are authored.
Shader "Hidden/ImageEffects/ColorCorrectionLookup" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _LookupTex ("Lookup", 3D) = "" {}
        _LookupScale ("Scale", Float) = 1
        _LookupOffset ("Offset", Float) = 0
    }
    SubShader {
        Cull Off
        ZWrite Off
        ZTest Always
        Pass {
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_LookupTex] 3D 1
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
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform lowp sampler3D _LookupTex;
uniform highp float _LookupScale;
uniform highp float _LookupOffset;
// Scale and offset keep the lookup on the texel centres of its n^3 grid.
highp vec3 Lookup(highp vec3 c) { return texture(_LookupTex, clamp(c, 0.0, 1.0) * _LookupScale + _LookupOffset).rgb; }

void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    out_Color = vec4(Lookup(m.rgb), m.a);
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
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    SetTexture 1 [_LookupTex] 3D 1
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
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
highp float Luma(highp vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
highp vec4 Tap(highp vec2 texels) { return texture(_MainTex, v_TexCoord + texels * _MainTex_TexelSize.xy); }
uniform lowp sampler3D _LookupTex;
uniform highp float _LookupScale;
uniform highp float _LookupOffset;
// Scale and offset keep the lookup on the texel centres of its n^3 grid.
highp vec3 Lookup(highp vec3 c) { return texture(_LookupTex, clamp(c, 0.0, 1.0) * _LookupScale + _LookupOffset).rgb; }

void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp vec3 c = Lookup(pow(max(m.rgb, 0.0), vec3(1.0 / 2.2)));
    out_Color = vec4(pow(c, vec3(2.2)), m.a);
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
