// Deprecated depth of field, blurs along _BlurOffsets: 0 and 4 weigh each
// tap by its circle of confusion (background, medium), 1 and 2 spread the
// foreground's circle; 3 blends _TapMedium and _TapLow by the circle.
Shader "Hidden/ImageEffects/DepthOfFieldDeprecatedBlur" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _TapLow ("Low", 2D) = "black" {}
        _TapMedium ("Medium", 2D) = "black" {}
        _TapHigh ("High", 2D) = "black" {}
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _TapLow;
uniform highp sampler2D _TapMedium;
uniform highp sampler2D _TapHigh;
uniform highp vec4 _BlurOffsets;
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec3 sum = c.rgb;
    highp float total = 1.0;
    for (int i = 1; i <= 6; ++i) {
        highp vec2 o = _BlurOffsets.xy * float(i);
        highp vec4 a = Tap(v_TexCoord + o), b = Tap(v_TexCoord - o);
        sum += a.rgb * a.a + b.rgb * b.a;
        total += a.a + b.a;
    }
    out_Color = vec4(sum / total, c.a);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _TapLow;
uniform highp sampler2D _TapMedium;
uniform highp sampler2D _TapHigh;
uniform highp vec4 _BlurOffsets;
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec4 sum = c;
    highp float most = c.a;
    for (int i = 1; i <= 6; ++i) {
        highp vec2 o = _BlurOffsets.xy * float(i);
        highp vec4 a = Tap(v_TexCoord + o), b = Tap(v_TexCoord - o);
        sum += a + b;
        most = max(most, max(a.a, b.a));
    }
    sum /= 13.0;
    out_Color = vec4(sum.rgb, max(sum.a, most * 0.5));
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _TapLow;
uniform highp sampler2D _TapMedium;
uniform highp sampler2D _TapHigh;
uniform highp vec4 _BlurOffsets;
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec4 sum = c;
    highp float most = c.a;
    for (int i = 1; i <= 6; ++i) {
        highp vec2 o = _BlurOffsets.xy * float(i);
        highp vec4 a = Tap(v_TexCoord + o), b = Tap(v_TexCoord - o);
        sum += a + b;
        most = max(most, max(a.a, b.a));
    }
    sum /= 13.0;
    out_Color = vec4(sum.rgb, max(sum.a, most * 0.5));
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _TapLow;
uniform highp sampler2D _TapMedium;
uniform highp sampler2D _TapHigh;
uniform highp vec4 _BlurOffsets;
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
// The medium blur where the circle is small, the low one where it is large.
void main() {
    highp vec4 medium = texture(_TapMedium, v_TexCoord);
    highp vec4 low = texture(_TapLow, v_TexCoord);
    out_Color = vec4(mix(medium.rgb, low.rgb, clamp(medium.a * 1.5, 0.0, 1.0)), medium.a);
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
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
uniform highp sampler2D _TapLow;
uniform highp sampler2D _TapMedium;
uniform highp sampler2D _TapHigh;
uniform highp vec4 _BlurOffsets;
highp vec4 Tap(highp vec2 uv) { return texture(_MainTex, uv); }
void main() {
    highp vec4 c = Tap(v_TexCoord);
    highp vec3 sum = c.rgb;
    highp float total = 1.0;
    for (int i = 1; i <= 6; ++i) {
        highp vec2 o = _BlurOffsets.xy * float(i);
        highp vec4 a = Tap(v_TexCoord + o), b = Tap(v_TexCoord - o);
        sum += a.rgb * a.a + b.rgb * b.a;
        total += a.a + b.a;
    }
    out_Color = vec4(sum / total, c.a);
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
