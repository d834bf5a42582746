// Edge outlines; the pass is the detection mode. 0 and 1 compare the
// camera's depth-normals texture (neighbours, diagonals), 2 and 3 its depth
// texture (near side only, Sobel), 4 the image's luminance. _Sensitivity is
// (depth, normals, 1, normals).
Shader "Hidden/ImageEffects/EdgeDetection" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "white" {}
        _Sensitivity ("Sensitivity", Vector) = (1, 1, 1, 1)
        _EdgesOnly ("Edges only", Float) = 0
        _SampleDistance ("Sample distance", Float) = 1
        _BackgroundColor ("Background", Color) = (1, 1, 1, 1)
        _EdgeExponent ("Exponent", Float) = 1
        _LuminanceThreshold ("Luminance threshold", Float) = 0.2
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
                    SetTexture 1 [_CameraDepthNormalsTexture] 2D 1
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

uniform highp vec4 _Sensitivity;
uniform highp float _EdgesOnly;
uniform highp float _SampleDistance;
uniform highp vec4 _BackgroundColor;
uniform highp float _EdgeExponent;
uniform highp float _LuminanceThreshold;
// edge is 1 away from edges and 0 on them; the image (faded towards the
// background colour by the edges-only amount) is darkened by it.
highp vec4 Outline(highp float edge) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    return vec4(mix(m.rgb, _BackgroundColor.rgb, _EdgesOnly) * edge, m.a);
}
highp vec2 Offset(highp vec2 texels) { return v_TexCoord + texels * _MainTex_TexelSize.xy * _SampleDistance; }

uniform highp sampler2D _CameraDepthNormalsTexture;
highp vec4 DepthNormals(highp vec2 texels) { return texture(_CameraDepthNormalsTexture, Offset(texels)); }
// 1 when two depth-normals samples lie on one surface: encoded normals close
// and depths within a fraction of the nearer one.
highp float SameSurface(highp vec4 a, highp vec4 b) {
    highp vec2 normalDiff = abs(a.xy - b.xy) * _Sensitivity.y;
    highp float sameNormal = normalDiff.x + normalDiff.y < 0.1 ? 1.0 : 0.0;
    highp float da = dot(a.zw, vec2(1.0, 1.0 / 255.0));
    highp float db = dot(b.zw, vec2(1.0, 1.0 / 255.0));
    highp float sameDepth = abs(da - db) * _Sensitivity.x < 0.09 * min(da, db) ? 1.0 : 0.0;
    return sameNormal * sameDepth;
}

// The centre against its right and upper neighbours: one-texel lines.
void main() {
    highp vec4 c = DepthNormals(vec2(0.0));
    highp float edge = SameSurface(c, DepthNormals(vec2(1.0, 0.0))) * SameSurface(c, DepthNormals(vec2(0.0, 1.0)));
    out_Color = Outline(edge);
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
                    SetTexture 1 [_CameraDepthNormalsTexture] 2D 1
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

uniform highp vec4 _Sensitivity;
uniform highp float _EdgesOnly;
uniform highp float _SampleDistance;
uniform highp vec4 _BackgroundColor;
uniform highp float _EdgeExponent;
uniform highp float _LuminanceThreshold;
// edge is 1 away from edges and 0 on them; the image (faded towards the
// background colour by the edges-only amount) is darkened by it.
highp vec4 Outline(highp float edge) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    return vec4(mix(m.rgb, _BackgroundColor.rgb, _EdgesOnly) * edge, m.a);
}
highp vec2 Offset(highp vec2 texels) { return v_TexCoord + texels * _MainTex_TexelSize.xy * _SampleDistance; }

uniform highp sampler2D _CameraDepthNormalsTexture;
highp vec4 DepthNormals(highp vec2 texels) { return texture(_CameraDepthNormalsTexture, Offset(texels)); }
// 1 when two depth-normals samples lie on one surface: encoded normals close
// and depths within a fraction of the nearer one.
highp float SameSurface(highp vec4 a, highp vec4 b) {
    highp vec2 normalDiff = abs(a.xy - b.xy) * _Sensitivity.y;
    highp float sameNormal = normalDiff.x + normalDiff.y < 0.1 ? 1.0 : 0.0;
    highp float da = dot(a.zw, vec2(1.0, 1.0 / 255.0));
    highp float db = dot(b.zw, vec2(1.0, 1.0 / 255.0));
    highp float sameDepth = abs(da - db) * _Sensitivity.x < 0.09 * min(da, db) ? 1.0 : 0.0;
    return sameNormal * sameDepth;
}

// The two diagonals of a cross around the centre against each other.
void main() {
    highp float edge = SameSurface(DepthNormals(vec2(1.0, 1.0)), DepthNormals(vec2(-1.0, -1.0))) *
                       SameSurface(DepthNormals(vec2(-1.0, 1.0)), DepthNormals(vec2(1.0, -1.0)));
    out_Color = Outline(edge);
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
                    SetTexture 1 [_CameraDepthTexture] 2D 1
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

uniform highp vec4 _Sensitivity;
uniform highp float _EdgesOnly;
uniform highp float _SampleDistance;
uniform highp vec4 _BackgroundColor;
uniform highp float _EdgeExponent;
uniform highp float _LuminanceThreshold;
// edge is 1 away from edges and 0 on them; the image (faded towards the
// background colour by the edges-only amount) is darkened by it.
highp vec4 Outline(highp float edge) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    return vec4(mix(m.rgb, _BackgroundColor.rgb, _EdgesOnly) * edge, m.a);
}
highp vec2 Offset(highp vec2 texels) { return v_TexCoord + texels * _MainTex_TexelSize.xy * _SampleDistance; }

uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already (velto_OrthoParams.w is 1).
highp float Depth(highp vec2 texels) {
    highp float d = texture(_CameraDepthTexture, Offset(texels)).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// A relative depth step of a sixth (times the sensitivity) is a full edge.
highp float EdgeOf(highp float difference) {
    return 1.0 - clamp(pow(max(difference, 0.0) * _Sensitivity.x * 6.0, _EdgeExponent), 0.0, 1.0);
}

// How much nearer the centre is than its four neighbours, relative to its
// depth: only the near side of a silhouette is drawn.
void main() {
    highp float c = Depth(vec2(0.0));
    highp float around = Depth(vec2(1.0, 0.0)) + Depth(vec2(-1.0, 0.0)) + Depth(vec2(0.0, 1.0)) + Depth(vec2(0.0, -1.0));
    out_Color = Outline(EdgeOf((around - 4.0 * c) / max(c, 1e-4)));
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
                    SetTexture 1 [_CameraDepthTexture] 2D 1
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

uniform highp vec4 _Sensitivity;
uniform highp float _EdgesOnly;
uniform highp float _SampleDistance;
uniform highp vec4 _BackgroundColor;
uniform highp float _EdgeExponent;
uniform highp float _LuminanceThreshold;
// edge is 1 away from edges and 0 on them; the image (faded towards the
// background colour by the edges-only amount) is darkened by it.
highp vec4 Outline(highp float edge) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    return vec4(mix(m.rgb, _BackgroundColor.rgb, _EdgesOnly) * edge, m.a);
}
highp vec2 Offset(highp vec2 texels) { return v_TexCoord + texels * _MainTex_TexelSize.xy * _SampleDistance; }

uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already (velto_OrthoParams.w is 1).
highp float Depth(highp vec2 texels) {
    highp float d = texture(_CameraDepthTexture, Offset(texels)).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// A relative depth step of a sixth (times the sensitivity) is a full edge.
highp float EdgeOf(highp float difference) {
    return 1.0 - clamp(pow(max(difference, 0.0) * _Sensitivity.x * 6.0, _EdgeExponent), 0.0, 1.0);
}

// A Sobel gradient of linear depth, relative to the centre's depth: both
// sides of a silhouette.
void main() {
    highp float c = Depth(vec2(0.0));
    highp float nw = Depth(vec2(-1.0, 1.0)), n = Depth(vec2(0.0, 1.0)), ne = Depth(vec2(1.0, 1.0));
    highp float w = Depth(vec2(-1.0, 0.0)), e = Depth(vec2(1.0, 0.0));
    highp float sw = Depth(vec2(-1.0, -1.0)), s = Depth(vec2(0.0, -1.0)), se = Depth(vec2(1.0, -1.0));
    highp float gx = (ne + 2.0 * e + se) - (nw + 2.0 * w + sw);
    highp float gy = (nw + 2.0 * n + ne) - (sw + 2.0 * s + se);
    out_Color = Outline(EdgeOf(length(vec2(gx, gy)) * 0.25 / max(c, 1e-4)));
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

uniform highp vec4 _Sensitivity;
uniform highp float _EdgesOnly;
uniform highp float _SampleDistance;
uniform highp vec4 _BackgroundColor;
uniform highp float _EdgeExponent;
uniform highp float _LuminanceThreshold;
// edge is 1 away from edges and 0 on them; the image (faded towards the
// background colour by the edges-only amount) is darkened by it.
highp vec4 Outline(highp float edge) {
    highp vec4 m = texture(_MainTex, v_TexCoord);
    return vec4(mix(m.rgb, _BackgroundColor.rgb, _EdgesOnly) * edge, m.a);
}
highp vec2 Offset(highp vec2 texels) { return v_TexCoord + texels * _MainTex_TexelSize.xy * _SampleDistance; }

// Luminance differences across the two diagonals above the threshold.
void main() {
    highp float a = Luma(texture(_MainTex, Offset(vec2(-1.0, 1.0))).rgb);
    highp float b = Luma(texture(_MainTex, Offset(vec2(1.0, -1.0))).rgb);
    highp float c = Luma(texture(_MainTex, Offset(vec2(1.0, 1.0))).rgb);
    highp float d = Luma(texture(_MainTex, Offset(vec2(-1.0, -1.0))).rgb);
    highp float difference = abs(a - b) + abs(c - d);
    out_Color = Outline(difference > _LuminanceThreshold ? 0.0 : 1.0);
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
