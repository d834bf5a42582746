// Antialiasing by a short blur along the stronger of the horizontal and
// vertical edges.
Shader "Hidden/ImageEffects/AntialiasingAxisBlur" {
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

// The stronger of the horizontal and vertical edges (second differences of
// luminance across each axis) picks a five-tap blur along that edge.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float lm = Luma(m.rgb);
    highp vec3 n = Tap(vec2(0.0, 1.0)).rgb, s = Tap(vec2(0.0, -1.0)).rgb;
    highp vec3 e = Tap(vec2(1.0, 0.0)).rgb, w = Tap(vec2(-1.0, 0.0)).rgb;
    highp float across = abs(Luma(n) + Luma(s) - 2.0 * lm);
    highp float along = abs(Luma(e) + Luma(w) - 2.0 * lm);
    highp float edge = max(across, along);
    if (edge < 0.04) {
        out_Color = m;
        return;
    }
    highp vec2 axis = across > along ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    highp vec3 near = across > along ? e + w : n + s;
    highp vec3 far = Tap(axis * 2.0).rgb + Tap(-axis * 2.0).rgb;
    highp vec3 blurred = (m.rgb * 2.0 + near * 1.5 + far * 0.5) / 6.0;
    out_Color = vec4(mix(m.rgb, blurred, clamp(edge * 4.0, 0.0, 1.0)), m.a);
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
