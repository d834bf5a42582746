// Screen-space ambient obscurance from the depth texture: 0 obscurance
// (1 open, 0 closed) from twelve taps on a spiral within _Radius of each
// point, turned per pixel by _RandomTex; 1 a nine-tap blur along
// _BlurDirection, _BlurDistance texels apart; 2 multiplies the image by
// _OcclusionTex; 3 and 4 copy (4 scales a half-size obscurance up).
Shader "Hidden/ImageEffects/AmbientObscurance" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _OcclusionTex ("Obscurance", 2D) = "white" {}
        _RandomTex ("Rotation", 2D) = "gray" {}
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
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_RandomTex] 2D 2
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ProjectionInfo;
uniform highp float _Radius;
uniform highp float _RadiusSquared;
uniform highp float _Intensity;
uniform highp float _BlurDistance;
uniform highp vec4 _BlurDirection;
uniform highp sampler2D _OcclusionTex;
uniform highp sampler2D _RandomTex;
uniform highp vec4 _RandomTex_TexelSize;
highp float EyeDepth(highp vec2 uv) { return LinearDepth(uv) * _ProjectionParams.z; }
// The view-space point of a pixel: through the projection's pixel rays, or
// across the orthographic view rectangle.
highp vec3 ViewPosition(highp vec2 uv) {
    highp float z = EyeDepth(uv);
    if (velto_OrthoParams.w > 0.5)
        return vec3((uv * 2.0 - 1.0) * velto_OrthoParams.xy, z);
    return vec3((uv * _ScreenParams.xy * _ProjectionInfo.xy + _ProjectionInfo.zw) * z, z);
}
// The uv span of one world unit at depth z.
highp vec2 UvPerUnit(highp float z) {
    if (velto_OrthoParams.w > 0.5)
        return 0.5 / velto_OrthoParams.xy;
    return 1.0 / (abs(_ProjectionInfo.xy) * _ScreenParams.xy * max(z, 1e-3));
}
void main() {
    highp vec3 p = ViewPosition(v_TexCoord);
    if (LinearDepth(v_TexCoord) > 0.999) {
        out_Color = vec4(1.0);
        return;
    }
    // Facing the camera, whichever way the rays run.
    highp vec3 n = normalize(cross(dFdy(p), dFdx(p)));
    if (n.z > 0.0)
        n = -n;
    highp vec2 pixel = gl_FragCoord.xy;
    highp float turn = fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));
    turn += texture(_RandomTex, pixel * _RandomTex_TexelSize.xy).r;
    highp vec2 span = UvPerUnit(p.z) * _Radius;
    highp float sum = 0.0;
    const int kTaps = 12;
    for (int i = 0; i < kTaps; ++i) {
        highp float a = (float(i) + turn) * 2.3999632;
        highp float r = (float(i) + 0.5) / float(kTaps);
        highp vec3 v = ViewPosition(v_TexCoord + vec2(cos(a), sin(a)) * r * span) - p;
        highp float vv = dot(v, v);
        highp float f = max(_RadiusSquared - vv, 0.0);
        sum += f * f * f * max((dot(v, n) - 0.002 * p.z) / (0.01 + vv), 0.0);
    }
    highp float r6 = _RadiusSquared * _RadiusSquared * _RadiusSquared;
    out_Color = vec4(vec3(max(0.0, 1.0 - sum * _Intensity * 5.0 / (float(kTaps) * r6))), 1.0);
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ProjectionInfo;
uniform highp float _Radius;
uniform highp float _RadiusSquared;
uniform highp float _Intensity;
uniform highp float _BlurDistance;
uniform highp vec4 _BlurDirection;
uniform highp sampler2D _OcclusionTex;
uniform highp sampler2D _RandomTex;
uniform highp vec4 _RandomTex_TexelSize;
highp float EyeDepth(highp vec2 uv) { return LinearDepth(uv) * _ProjectionParams.z; }
// The view-space point of a pixel: through the projection's pixel rays, or
// across the orthographic view rectangle.
highp vec3 ViewPosition(highp vec2 uv) {
    highp float z = EyeDepth(uv);
    if (velto_OrthoParams.w > 0.5)
        return vec3((uv * 2.0 - 1.0) * velto_OrthoParams.xy, z);
    return vec3((uv * _ScreenParams.xy * _ProjectionInfo.xy + _ProjectionInfo.zw) * z, z);
}
// The uv span of one world unit at depth z.
highp vec2 UvPerUnit(highp float z) {
    if (velto_OrthoParams.w > 0.5)
        return 0.5 / velto_OrthoParams.xy;
    return 1.0 / (abs(_ProjectionInfo.xy) * _ScreenParams.xy * max(z, 1e-3));
}
void main() {
    highp vec2 step = _BlurDirection.xy * _MainTex_TexelSize.xy * _BlurDistance;
    highp float w[5] = float[5](0.2270270, 0.1945946, 0.1216216, 0.0540540, 0.0162162);
    highp float sum = texture(_MainTex, v_TexCoord).r * w[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(_MainTex, v_TexCoord + step * float(i)).r * w[i];
        sum += texture(_MainTex, v_TexCoord - step * float(i)).r * w[i];
    }
    out_Color = vec4(vec3(sum), 1.0);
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
                    SetTexture 1 [_OcclusionTex] 2D 1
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ProjectionInfo;
uniform highp float _Radius;
uniform highp float _RadiusSquared;
uniform highp float _Intensity;
uniform highp float _BlurDistance;
uniform highp vec4 _BlurDirection;
uniform highp sampler2D _OcclusionTex;
uniform highp sampler2D _RandomTex;
uniform highp vec4 _RandomTex_TexelSize;
highp float EyeDepth(highp vec2 uv) { return LinearDepth(uv) * _ProjectionParams.z; }
// The view-space point of a pixel: through the projection's pixel rays, or
// across the orthographic view rectangle.
highp vec3 ViewPosition(highp vec2 uv) {
    highp float z = EyeDepth(uv);
    if (velto_OrthoParams.w > 0.5)
        return vec3((uv * 2.0 - 1.0) * velto_OrthoParams.xy, z);
    return vec3((uv * _ScreenParams.xy * _ProjectionInfo.xy + _ProjectionInfo.zw) * z, z);
}
// The uv span of one world unit at depth z.
highp vec2 UvPerUnit(highp float z) {
    if (velto_OrthoParams.w > 0.5)
        return 0.5 / velto_OrthoParams.xy;
    return 1.0 / (abs(_ProjectionInfo.xy) * _ScreenParams.xy * max(z, 1e-3));
}
void main() {
    highp vec4 c = texture(_MainTex, v_TexCoord);
    out_Color = vec4(c.rgb * texture(_OcclusionTex, v_TexCoord).r, c.a);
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ProjectionInfo;
uniform highp float _Radius;
uniform highp float _RadiusSquared;
uniform highp float _Intensity;
uniform highp float _BlurDistance;
uniform highp vec4 _BlurDirection;
uniform highp sampler2D _OcclusionTex;
uniform highp sampler2D _RandomTex;
uniform highp vec4 _RandomTex_TexelSize;
highp float EyeDepth(highp vec2 uv) { return LinearDepth(uv) * _ProjectionParams.z; }
// The view-space point of a pixel: through the projection's pixel rays, or
// across the orthographic view rectangle.
highp vec3 ViewPosition(highp vec2 uv) {
    highp float z = EyeDepth(uv);
    if (velto_OrthoParams.w > 0.5)
        return vec3((uv * 2.0 - 1.0) * velto_OrthoParams.xy, z);
    return vec3((uv * _ScreenParams.xy * _ProjectionInfo.xy + _ProjectionInfo.zw) * z, z);
}
// The uv span of one world unit at depth z.
highp vec2 UvPerUnit(highp float z) {
    if (velto_OrthoParams.w > 0.5)
        return 0.5 / velto_OrthoParams.xy;
    return 1.0 / (abs(_ProjectionInfo.xy) * _ScreenParams.xy * max(z, 1e-3));
}
void main() {
    out_Color = texture(_MainTex, v_TexCoord);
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
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth(highp vec2 uv) {
    highp float d = texture(_CameraDepthTexture, uv).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp vec4 _ProjectionInfo;
uniform highp float _Radius;
uniform highp float _RadiusSquared;
uniform highp float _Intensity;
uniform highp float _BlurDistance;
uniform highp vec4 _BlurDirection;
uniform highp sampler2D _OcclusionTex;
uniform highp sampler2D _RandomTex;
uniform highp vec4 _RandomTex_TexelSize;
highp float EyeDepth(highp vec2 uv) { return LinearDepth(uv) * _ProjectionParams.z; }
// The view-space point of a pixel: through the projection's pixel rays, or
// across the orthographic view rectangle.
highp vec3 ViewPosition(highp vec2 uv) {
    highp float z = EyeDepth(uv);
    if (velto_OrthoParams.w > 0.5)
        return vec3((uv * 2.0 - 1.0) * velto_OrthoParams.xy, z);
    return vec3((uv * _ScreenParams.xy * _ProjectionInfo.xy + _ProjectionInfo.zw) * z, z);
}
// The uv span of one world unit at depth z.
highp vec2 UvPerUnit(highp float z) {
    if (velto_OrthoParams.w > 0.5)
        return 0.5 / velto_OrthoParams.xy;
    return 1.0 / (abs(_ProjectionInfo.xy) * _ScreenParams.xy * max(z, 1e-3));
}
void main() {
    out_Color = texture(_MainTex, v_TexCoord);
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
