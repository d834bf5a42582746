// Antialiasing by a directional blend along the edge that the diagonal
// luminances give, kept inside the neighbourhood's luminance range.
Shader "Hidden/ImageEffects/AntialiasingDirectional" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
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

highp vec3 DirectionalBlend(highp vec4 m, highp float lm, highp float lnw, highp float lne, highp float lsw,
                            highp float lse, highp float span) {
    highp float lumaMin = min(lm, min(min(lnw, lne), min(lsw, lse)));
    highp float lumaMax = max(lm, max(max(lnw, lne), max(lsw, lse)));
    highp vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
    highp float reduce = max((lnw + lne + lsw + lse) * (0.25 / 8.0), 1.0 / 128.0);
    highp float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * rcpDirMin, -span, span) * _MainTex_TexelSize.xy;
    highp vec3 a = 0.5 * (texture(_MainTex, v_TexCoord + dir * (1.0 / 3.0 - 0.5)).rgb +
                          texture(_MainTex, v_TexCoord + dir * (2.0 / 3.0 - 0.5)).rgb);
    highp vec3 b = a * 0.5 + 0.25 * (texture(_MainTex, v_TexCoord - dir * 0.5).rgb +
                                     texture(_MainTex, v_TexCoord + dir * 0.5).rgb);
    highp float lb = Luma(b);
    return (lb < lumaMin || lb > lumaMax) ? a : b;
}

void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float lnw = Luma(Tap(vec2(-1.0, 1.0)).rgb), lne = Luma(Tap(vec2(1.0, 1.0)).rgb);
    highp float lsw = Luma(Tap(vec2(-1.0, -1.0)).rgb), lse = Luma(Tap(vec2(1.0, -1.0)).rgb);
    out_Color = vec4(DirectionalBlend(m, Luma(m.rgb), lnw, lne, lsw, lse, 8.0), m.a);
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
