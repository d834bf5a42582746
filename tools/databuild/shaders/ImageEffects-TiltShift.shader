// Tilt shift: the image blurred outside a focus area. Passes 0 to 5 are
// the qualities preview, normal and high, each in tilt-shift then iris
// mode; pass 6 lays a downsampled blur over the sharp image.
Shader "Hidden/ImageEffects/TiltShift" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _BlurSize ("Blur radius", Float) = 5
        _BlurArea ("Blur area", Float) = 1
        _BlurredTex ("Blurred", 2D) = "black" {}
        _FocusMode ("Iris", Float) = 0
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
                    SetTexture 1 [_BlurredTex] 2D 1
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
uniform highp float _BlurSize;
uniform highp float _BlurArea;
uniform lowp sampler2D _BlurredTex;
// 0 inside the focus area to 1 away from it: a band across the middle
// (tilt shift) or a circle round the centre (iris).
highp float Mask(bool iris) {
    highp vec2 d = (v_TexCoord - 0.5) * 2.0;
    highp float t = iris ? length(d) : abs(d.y);
    return clamp(t * t * _BlurArea, 0.0, 1.0);
}
// A disc of taps along a golden-angle spiral, radius growing with the mask.
highp vec4 Blur(bool iris, int taps) {
    highp float radius = Mask(iris) * _BlurSize;
    highp vec4 sum = texture(_MainTex, v_TexCoord);
    for (int i = 1; i < taps; ++i) {
        highp float f = float(i) / float(taps);
        highp float a = float(i) * 2.39996;
        sum += Tap(vec2(cos(a), sin(a)) * sqrt(f) * radius);
    }
    return sum / float(taps);
}

void main() { out_Color = Blur(false, 8); }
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
                    SetTexture 1 [_BlurredTex] 2D 1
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
uniform highp float _BlurSize;
uniform highp float _BlurArea;
uniform lowp sampler2D _BlurredTex;
// 0 inside the focus area to 1 away from it: a band across the middle
// (tilt shift) or a circle round the centre (iris).
highp float Mask(bool iris) {
    highp vec2 d = (v_TexCoord - 0.5) * 2.0;
    highp float t = iris ? length(d) : abs(d.y);
    return clamp(t * t * _BlurArea, 0.0, 1.0);
}
// A disc of taps along a golden-angle spiral, radius growing with the mask.
highp vec4 Blur(bool iris, int taps) {
    highp float radius = Mask(iris) * _BlurSize;
    highp vec4 sum = texture(_MainTex, v_TexCoord);
    for (int i = 1; i < taps; ++i) {
        highp float f = float(i) / float(taps);
        highp float a = float(i) * 2.39996;
        sum += Tap(vec2(cos(a), sin(a)) * sqrt(f) * radius);
    }
    return sum / float(taps);
}

void main() { out_Color = Blur(true, 8); }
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
                    SetTexture 1 [_BlurredTex] 2D 1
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
uniform highp float _BlurSize;
uniform highp float _BlurArea;
uniform lowp sampler2D _BlurredTex;
// 0 inside the focus area to 1 away from it: a band across the middle
// (tilt shift) or a circle round the centre (iris).
highp float Mask(bool iris) {
    highp vec2 d = (v_TexCoord - 0.5) * 2.0;
    highp float t = iris ? length(d) : abs(d.y);
    return clamp(t * t * _BlurArea, 0.0, 1.0);
}
// A disc of taps along a golden-angle spiral, radius growing with the mask.
highp vec4 Blur(bool iris, int taps) {
    highp float radius = Mask(iris) * _BlurSize;
    highp vec4 sum = texture(_MainTex, v_TexCoord);
    for (int i = 1; i < taps; ++i) {
        highp float f = float(i) / float(taps);
        highp float a = float(i) * 2.39996;
        sum += Tap(vec2(cos(a), sin(a)) * sqrt(f) * radius);
    }
    return sum / float(taps);
}

void main() { out_Color = Blur(false, 16); }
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
                    SetTexture 1 [_BlurredTex] 2D 1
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
uniform highp float _BlurSize;
uniform highp float _BlurArea;
uniform lowp sampler2D _BlurredTex;
// 0 inside the focus area to 1 away from it: a band across the middle
// (tilt shift) or a circle round the centre (iris).
highp float Mask(bool iris) {
    highp vec2 d = (v_TexCoord - 0.5) * 2.0;
    highp float t = iris ? length(d) : abs(d.y);
    return clamp(t * t * _BlurArea, 0.0, 1.0);
}
// A disc of taps along a golden-angle spiral, radius growing with the mask.
highp vec4 Blur(bool iris, int taps) {
    highp float radius = Mask(iris) * _BlurSize;
    highp vec4 sum = texture(_MainTex, v_TexCoord);
    for (int i = 1; i < taps; ++i) {
        highp float f = float(i) / float(taps);
        highp float a = float(i) * 2.39996;
        sum += Tap(vec2(cos(a), sin(a)) * sqrt(f) * radius);
    }
    return sum / float(taps);
}

void main() { out_Color = Blur(true, 16); }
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
                    SetTexture 1 [_BlurredTex] 2D 1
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
uniform highp float _BlurSize;
uniform highp float _BlurArea;
uniform lowp sampler2D _BlurredTex;
// 0 inside the focus area to 1 away from it: a band across the middle
// (tilt shift) or a circle round the centre (iris).
highp float Mask(bool iris) {
    highp vec2 d = (v_TexCoord - 0.5) * 2.0;
    highp float t = iris ? length(d) : abs(d.y);
    return clamp(t * t * _BlurArea, 0.0, 1.0);
}
// A disc of taps along a golden-angle spiral, radius growing with the mask.
highp vec4 Blur(bool iris, int taps) {
    highp float radius = Mask(iris) * _BlurSize;
    highp vec4 sum = texture(_MainTex, v_TexCoord);
    for (int i = 1; i < taps; ++i) {
        highp float f = float(i) / float(taps);
        highp float a = float(i) * 2.39996;
        sum += Tap(vec2(cos(a), sin(a)) * sqrt(f) * radius);
    }
    return sum / float(taps);
}

void main() { out_Color = Blur(false, 32); }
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
                    SetTexture 1 [_BlurredTex] 2D 1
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
uniform highp float _BlurSize;
uniform highp float _BlurArea;
uniform lowp sampler2D _BlurredTex;
// 0 inside the focus area to 1 away from it: a band across the middle
// (tilt shift) or a circle round the centre (iris).
highp float Mask(bool iris) {
    highp vec2 d = (v_TexCoord - 0.5) * 2.0;
    highp float t = iris ? length(d) : abs(d.y);
    return clamp(t * t * _BlurArea, 0.0, 1.0);
}
// A disc of taps along a golden-angle spiral, radius growing with the mask.
highp vec4 Blur(bool iris, int taps) {
    highp float radius = Mask(iris) * _BlurSize;
    highp vec4 sum = texture(_MainTex, v_TexCoord);
    for (int i = 1; i < taps; ++i) {
        highp float f = float(i) / float(taps);
        highp float a = float(i) * 2.39996;
        sum += Tap(vec2(cos(a), sin(a)) * sqrt(f) * radius);
    }
    return sum / float(taps);
}

void main() { out_Color = Blur(true, 32); }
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
                    SetTexture 1 [_BlurredTex] 2D 1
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
uniform highp float _BlurSize;
uniform highp float _BlurArea;
uniform lowp sampler2D _BlurredTex;
// 0 inside the focus area to 1 away from it: a band across the middle
// (tilt shift) or a circle round the centre (iris).
highp float Mask(bool iris) {
    highp vec2 d = (v_TexCoord - 0.5) * 2.0;
    highp float t = iris ? length(d) : abs(d.y);
    return clamp(t * t * _BlurArea, 0.0, 1.0);
}
// A disc of taps along a golden-angle spiral, radius growing with the mask.
highp vec4 Blur(bool iris, int taps) {
    highp float radius = Mask(iris) * _BlurSize;
    highp vec4 sum = texture(_MainTex, v_TexCoord);
    for (int i = 1; i < taps; ++i) {
        highp float f = float(i) / float(taps);
        highp float a = float(i) * 2.39996;
        sum += Tap(vec2(cos(a), sin(a)) * sqrt(f) * radius);
    }
    return sum / float(taps);
}

uniform highp float _FocusMode;
// The downsampled blur over the sharp image, by the mask of the focus mode.
void main() {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    out_Color = mix(m, texture(_BlurredTex, v_TexCoord), Mask(_FocusMode > 0.5));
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
