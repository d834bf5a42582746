// Antialiasing along edges above a minimum and a relative luminance
// threshold; the sharpening factor limits the reach of the far taps.
Shader "Hidden/ImageEffects/AntialiasingThreshold" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _EdgeThresholdMin ("Minimum edge threshold", Float) = 0.05
        _EdgeThreshold ("Relative edge threshold", Float) = 0.2
        _EdgeSharpness ("Edge sharpening", Float) = 4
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

uniform highp float _EdgeThresholdMin;
uniform highp float _EdgeThreshold;
uniform highp float _EdgeSharpness;
// Edges under both thresholds (absolute and relative to the brightest tap)
// keep the centre; others blend along the edge, the far taps pulled in by
// the sharpening factor.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    highp float lnw = Luma(Tap(vec2(-0.5, 0.5)).rgb), lne = Luma(Tap(vec2(0.5, 0.5)).rgb);
    highp float lsw = Luma(Tap(vec2(-0.5, -0.5)).rgb), lse = Luma(Tap(vec2(0.5, -0.5)).rgb);
    highp float lm = Luma(m.rgb);
    highp float lumaMax = max(max(lnw, lne), max(lsw, lse));
    highp float lumaMin = min(min(lnw, lne), min(lsw, lse));
    highp float lumaMaxM = max(lumaMax, lm), lumaMinM = min(lumaMin, lm);
    if (lumaMaxM - lumaMinM < max(_EdgeThresholdMin, lumaMaxM * _EdgeThreshold)) {
        out_Color = m;
        return;
    }
    highp vec2 dir = vec2((lsw + lse) - (lnw + lne), (lnw + lsw) - (lne + lse));
    if (dot(dir, dir) < 1e-8) {
        out_Color = m;
        return;
    }
    highp vec2 dir1 = normalize(dir);
    highp vec3 n1 = texture(_MainTex, v_TexCoord - dir1 * _MainTex_TexelSize.xy * 0.5).rgb;
    highp vec3 p1 = texture(_MainTex, v_TexCoord + dir1 * _MainTex_TexelSize.xy * 0.5).rgb;
    highp float dirAbsMinTimesC = max(min(abs(dir1.x), abs(dir1.y)) * _EdgeSharpness, 1e-4);
    highp vec2 dir2 = clamp(dir1 / dirAbsMinTimesC, -2.0, 2.0);
    highp vec3 n2 = texture(_MainTex, v_TexCoord - dir2 * _MainTex_TexelSize.xy * 2.0).rgb;
    highp vec3 p2 = texture(_MainTex, v_TexCoord + dir2 * _MainTex_TexelSize.xy * 2.0).rgb;
    highp vec3 a = (n1 + p1) * 0.5;
    highp vec3 b = (n2 + p2) * 0.25 + a * 0.5;
    highp float lb = Luma(b);
    out_Color = vec4((lb < lumaMin || lb > lumaMax) ? a : b, m.a);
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
