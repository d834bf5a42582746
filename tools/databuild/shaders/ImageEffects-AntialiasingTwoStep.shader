// Two-step antialiasing: pass 0 stores luminance in alpha; pass 1 blends
// along edges from it; pass 2 does the same and sharpens afterwards.
Shader "Hidden/ImageEffects/AntialiasingTwoStep" {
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

// First step: the image with its luminance in alpha, read by the second.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    out_Color = vec4(m.rgb, Luma(m.rgb));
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

highp vec3 Resolve(out highp vec4 m) {
    m = texture(_MainTex, v_TexCoord);
    return DirectionalBlend(m, m.a, Tap(vec2(-1.0, 1.0)).a, Tap(vec2(1.0, 1.0)).a, Tap(vec2(-1.0, -1.0)).a,
                            Tap(vec2(1.0, -1.0)).a, 4.0);
}

void main() {
    highp vec4 m;
    out_Color = vec4(Resolve(m), 1.0);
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

highp vec3 Resolve(out highp vec4 m) {
    m = texture(_MainTex, v_TexCoord);
    return DirectionalBlend(m, m.a, Tap(vec2(-1.0, 1.0)).a, Tap(vec2(1.0, 1.0)).a, Tap(vec2(-1.0, -1.0)).a,
                            Tap(vec2(1.0, -1.0)).a, 4.0);
}

// The resolve, then an unsharp step against the cross of neighbours, which
// gives back the detail the blend took from flat areas.
void main() {
    highp vec4 m;
    highp vec3 c = Resolve(m);
    highp vec3 neighbours = (Tap(vec2(0.0, 1.0)).rgb + Tap(vec2(0.0, -1.0)).rgb + Tap(vec2(1.0, 0.0)).rgb +
                        Tap(vec2(-1.0, 0.0)).rgb) * 0.25;
    out_Color = vec4(clamp(c + (c - neighbours) * 0.35, 0.0, 1.0), 1.0);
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
