// Chromatic aberration: pass 0 a half-size copy; pass 1 the lateral shift;
// pass 2 the lateral shift with axial fringes around bright areas.
Shader "Hidden/ImageEffects/ChromaticAberration" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _LateralAberration ("Lateral", Float) = 0.2
        _AxialAberration ("Axial", Float) = 0.5
        _BlurDistance ("Blur distance", Vector) = (-2.5, 2.5, 0, 0)
        _LuminanceFactor ("Luminance", Float) = 4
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

// A half-size copy: four filtered taps a half texel around the pixel.
void main() {
    out_Color = (Tap(vec2(-0.5, -0.5)) + Tap(vec2(0.5, -0.5)) + Tap(vec2(-0.5, 0.5)) + Tap(vec2(0.5, 0.5))) * 0.25;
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

uniform highp float _LateralAberration;
// Red moved outward and blue inward, by _LateralAberration texels times the
// squared distance from the centre along the radius.
highp vec3 Lateral(out highp vec4 m) {
    highp vec2 coords = (v_TexCoord - 0.5) * 2.0;
    highp vec2 shift = coords * dot(coords, coords) * _LateralAberration * _MainTex_TexelSize.xy;
    m = texture(_MainTex, v_TexCoord);
    return vec3(texture(_MainTex, v_TexCoord - shift).r, m.g, texture(_MainTex, v_TexCoord + shift).b);
}

void main() {
    highp vec4 m;
    out_Color = vec4(Lateral(m), m.a);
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

uniform highp float _LateralAberration;
// Red moved outward and blue inward, by _LateralAberration texels times the
// squared distance from the centre along the radius.
highp vec3 Lateral(out highp vec4 m) {
    highp vec2 coords = (v_TexCoord - 0.5) * 2.0;
    highp vec2 shift = coords * dot(coords, coords) * _LateralAberration * _MainTex_TexelSize.xy;
    m = texture(_MainTex, v_TexCoord);
    return vec3(texture(_MainTex, v_TexCoord - shift).r, m.g, texture(_MainTex, v_TexCoord + shift).b);
}

uniform highp float _AxialAberration;
uniform highp vec4 _BlurDistance;
uniform highp float _LuminanceFactor;
// The lateral shift plus axial fringes: red and blue take a radial blur of
// the bright taps (those within 1 / _LuminanceFactor of white) from
// _BlurDistance.x to .y texels, growing towards the borders.
void main() {
    highp vec4 m;
    highp vec3 c = Lateral(m);
    highp vec2 coords = (v_TexCoord - 0.5) * 2.0;
    highp float d = dot(coords, coords);
    highp vec2 radial = (d > 1e-8 ? coords * inversesqrt(d) : vec2(0.0)) * _MainTex_TexelSize.xy * d;
    highp vec3 sum = vec3(0.0);
    highp float weight = 0.0;
    for (int i = 0; i < 6; ++i) {
        highp vec3 tap = texture(_MainTex, v_TexCoord + radial * mix(_BlurDistance.x, _BlurDistance.y, float(i) / 5.0)).rgb;
        highp float w = clamp(1.0 - (1.0 - Luma(tap)) * _LuminanceFactor, 0.0, 1.0);
        sum += tap * w;
        weight += w;
    }
    if (weight > 0.0)
        c.rb = mix(c.rb, sum.rb / weight, clamp(_AxialAberration * weight / 6.0, 0.0, 1.0));
    out_Color = vec4(c, m.a);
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
