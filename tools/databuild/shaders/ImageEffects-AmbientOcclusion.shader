// Screen-space ambient occlusion from the depth-normals texture: passes 0, 1
// and 2 find the openness of each point with 8, 14 or 26 taps; 3 blurs
// _OcclusionTex along _BlurOffsets (uv), five taps; 4 darkens the image by
// the openness to the power _Params.w.
Shader "Hidden/ImageEffects/AmbientOcclusion" {
    Properties {
        _MainTex ("Base", 2D) = "white" {}
        _OcclusionTex ("Occlusion", 2D) = "white" {}
        _RandomTex ("Noise", 2D) = "gray" {}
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
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform highp sampler2D _RandomTex;
uniform highp sampler2D _OcclusionTex;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _Params;
uniform highp vec4 _NoiseScale;
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _FarCorner;
// The depth-normals texture: view normal (stereographic) and linear depth.
highp vec3 ViewNormal(highp vec4 enc) {
    highp vec3 nn = vec3(enc.xy * 2.0 * 1.7777 - 1.7777, 1.0);
    highp float g = 2.0 / dot(nn, nn);
    return vec3(g * nn.xy, g - 1.0);
}
highp float Depth01(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
// 1 open to 0 closed from taps on a sphere of _Params.x units around the
// point, turned into the hemisphere of its normal and by the noise texture;
// a tap counts when the scene in front of it is nearer by more than
// _Params.y, less with the distance (exponent _Params.z).
highp float Openness(int taps) {
    highp vec4 centre = texture(_CameraDepthNormalsTexture, v_TexCoord);
    highp float depth = Depth01(centre) * _ProjectionParams.z;
    if (Depth01(centre) > 0.999)
        return 1.0;
    highp vec3 n = ViewNormal(centre);
    highp vec3 noise = normalize(texture(_RandomTex, v_TexCoord * _NoiseScale.xy).xyz * 2.0 - 1.0 + vec3(0.0, 0.0, 1e-3));
    highp float scale = _Params.x / depth;
    highp float occluded = 0.0;
    for (int i = 0; i < taps; ++i) {
        highp float t = (float(i) + 0.5) / float(taps);
        highp float z = 1.0 - 2.0 * t;
        highp float a = float(i) * 2.3999632;
        highp vec3 dir = vec3(vec2(cos(a), sin(a)) * sqrt(1.0 - z * z), z) * mix(0.3, 1.0, t);
        dir = reflect(dir, noise);
        dir *= dot(dir, n) < 0.0 ? -1.0 : 1.0;
        dir += n * 0.3;
        highp float tapDepth = depth - dir.z * _Params.x;
        highp float sceneDepth = Depth01(texture(_CameraDepthNormalsTexture, v_TexCoord + dir.xy * scale)) * _ProjectionParams.z;
        highp float d = clamp(tapDepth - sceneDepth, 0.0, 1.0);
        if (d > _Params.y)
            occluded += pow(1.0 - d, _Params.z);
    }
    return 1.0 - occluded / float(taps);
}
void main() {
    out_Color = vec4(vec3(Openness(8)), 1.0);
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
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform highp sampler2D _RandomTex;
uniform highp sampler2D _OcclusionTex;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _Params;
uniform highp vec4 _NoiseScale;
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _FarCorner;
// The depth-normals texture: view normal (stereographic) and linear depth.
highp vec3 ViewNormal(highp vec4 enc) {
    highp vec3 nn = vec3(enc.xy * 2.0 * 1.7777 - 1.7777, 1.0);
    highp float g = 2.0 / dot(nn, nn);
    return vec3(g * nn.xy, g - 1.0);
}
highp float Depth01(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
// 1 open to 0 closed from taps on a sphere of _Params.x units around the
// point, turned into the hemisphere of its normal and by the noise texture;
// a tap counts when the scene in front of it is nearer by more than
// _Params.y, less with the distance (exponent _Params.z).
highp float Openness(int taps) {
    highp vec4 centre = texture(_CameraDepthNormalsTexture, v_TexCoord);
    highp float depth = Depth01(centre) * _ProjectionParams.z;
    if (Depth01(centre) > 0.999)
        return 1.0;
    highp vec3 n = ViewNormal(centre);
    highp vec3 noise = normalize(texture(_RandomTex, v_TexCoord * _NoiseScale.xy).xyz * 2.0 - 1.0 + vec3(0.0, 0.0, 1e-3));
    highp float scale = _Params.x / depth;
    highp float occluded = 0.0;
    for (int i = 0; i < taps; ++i) {
        highp float t = (float(i) + 0.5) / float(taps);
        highp float z = 1.0 - 2.0 * t;
        highp float a = float(i) * 2.3999632;
        highp vec3 dir = vec3(vec2(cos(a), sin(a)) * sqrt(1.0 - z * z), z) * mix(0.3, 1.0, t);
        dir = reflect(dir, noise);
        dir *= dot(dir, n) < 0.0 ? -1.0 : 1.0;
        dir += n * 0.3;
        highp float tapDepth = depth - dir.z * _Params.x;
        highp float sceneDepth = Depth01(texture(_CameraDepthNormalsTexture, v_TexCoord + dir.xy * scale)) * _ProjectionParams.z;
        highp float d = clamp(tapDepth - sceneDepth, 0.0, 1.0);
        if (d > _Params.y)
            occluded += pow(1.0 - d, _Params.z);
    }
    return 1.0 - occluded / float(taps);
}
void main() {
    out_Color = vec4(vec3(Openness(14)), 1.0);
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
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform highp sampler2D _RandomTex;
uniform highp sampler2D _OcclusionTex;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _Params;
uniform highp vec4 _NoiseScale;
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _FarCorner;
// The depth-normals texture: view normal (stereographic) and linear depth.
highp vec3 ViewNormal(highp vec4 enc) {
    highp vec3 nn = vec3(enc.xy * 2.0 * 1.7777 - 1.7777, 1.0);
    highp float g = 2.0 / dot(nn, nn);
    return vec3(g * nn.xy, g - 1.0);
}
highp float Depth01(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
// 1 open to 0 closed from taps on a sphere of _Params.x units around the
// point, turned into the hemisphere of its normal and by the noise texture;
// a tap counts when the scene in front of it is nearer by more than
// _Params.y, less with the distance (exponent _Params.z).
highp float Openness(int taps) {
    highp vec4 centre = texture(_CameraDepthNormalsTexture, v_TexCoord);
    highp float depth = Depth01(centre) * _ProjectionParams.z;
    if (Depth01(centre) > 0.999)
        return 1.0;
    highp vec3 n = ViewNormal(centre);
    highp vec3 noise = normalize(texture(_RandomTex, v_TexCoord * _NoiseScale.xy).xyz * 2.0 - 1.0 + vec3(0.0, 0.0, 1e-3));
    highp float scale = _Params.x / depth;
    highp float occluded = 0.0;
    for (int i = 0; i < taps; ++i) {
        highp float t = (float(i) + 0.5) / float(taps);
        highp float z = 1.0 - 2.0 * t;
        highp float a = float(i) * 2.3999632;
        highp vec3 dir = vec3(vec2(cos(a), sin(a)) * sqrt(1.0 - z * z), z) * mix(0.3, 1.0, t);
        dir = reflect(dir, noise);
        dir *= dot(dir, n) < 0.0 ? -1.0 : 1.0;
        dir += n * 0.3;
        highp float tapDepth = depth - dir.z * _Params.x;
        highp float sceneDepth = Depth01(texture(_CameraDepthNormalsTexture, v_TexCoord + dir.xy * scale)) * _ProjectionParams.z;
        highp float d = clamp(tapDepth - sceneDepth, 0.0, 1.0);
        if (d > _Params.y)
            occluded += pow(1.0 - d, _Params.z);
    }
    return 1.0 - occluded / float(taps);
}
void main() {
    out_Color = vec4(vec3(Openness(26)), 1.0);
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
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform highp sampler2D _RandomTex;
uniform highp sampler2D _OcclusionTex;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _Params;
uniform highp vec4 _NoiseScale;
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _FarCorner;
// The depth-normals texture: view normal (stereographic) and linear depth.
highp vec3 ViewNormal(highp vec4 enc) {
    highp vec3 nn = vec3(enc.xy * 2.0 * 1.7777 - 1.7777, 1.0);
    highp float g = 2.0 / dot(nn, nn);
    return vec3(g * nn.xy, g - 1.0);
}
highp float Depth01(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
// 1 open to 0 closed from taps on a sphere of _Params.x units around the
// point, turned into the hemisphere of its normal and by the noise texture;
// a tap counts when the scene in front of it is nearer by more than
// _Params.y, less with the distance (exponent _Params.z).
highp float Openness(int taps) {
    highp vec4 centre = texture(_CameraDepthNormalsTexture, v_TexCoord);
    highp float depth = Depth01(centre) * _ProjectionParams.z;
    if (Depth01(centre) > 0.999)
        return 1.0;
    highp vec3 n = ViewNormal(centre);
    highp vec3 noise = normalize(texture(_RandomTex, v_TexCoord * _NoiseScale.xy).xyz * 2.0 - 1.0 + vec3(0.0, 0.0, 1e-3));
    highp float scale = _Params.x / depth;
    highp float occluded = 0.0;
    for (int i = 0; i < taps; ++i) {
        highp float t = (float(i) + 0.5) / float(taps);
        highp float z = 1.0 - 2.0 * t;
        highp float a = float(i) * 2.3999632;
        highp vec3 dir = vec3(vec2(cos(a), sin(a)) * sqrt(1.0 - z * z), z) * mix(0.3, 1.0, t);
        dir = reflect(dir, noise);
        dir *= dot(dir, n) < 0.0 ? -1.0 : 1.0;
        dir += n * 0.3;
        highp float tapDepth = depth - dir.z * _Params.x;
        highp float sceneDepth = Depth01(texture(_CameraDepthNormalsTexture, v_TexCoord + dir.xy * scale)) * _ProjectionParams.z;
        highp float d = clamp(tapDepth - sceneDepth, 0.0, 1.0);
        if (d > _Params.y)
            occluded += pow(1.0 - d, _Params.z);
    }
    return 1.0 - occluded / float(taps);
}
void main() {
    highp float sum = texture(_OcclusionTex, v_TexCoord).r * 0.4;
    sum += texture(_OcclusionTex, v_TexCoord + _BlurOffsets.xy).r * 0.2;
    sum += texture(_OcclusionTex, v_TexCoord - _BlurOffsets.xy).r * 0.2;
    sum += texture(_OcclusionTex, v_TexCoord + 2.0 * _BlurOffsets.xy).r * 0.1;
    sum += texture(_OcclusionTex, v_TexCoord - 2.0 * _BlurOffsets.xy).r * 0.1;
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
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform highp sampler2D _RandomTex;
uniform highp sampler2D _OcclusionTex;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _Params;
uniform highp vec4 _NoiseScale;
uniform highp vec4 _BlurOffsets;
uniform highp vec4 _FarCorner;
// The depth-normals texture: view normal (stereographic) and linear depth.
highp vec3 ViewNormal(highp vec4 enc) {
    highp vec3 nn = vec3(enc.xy * 2.0 * 1.7777 - 1.7777, 1.0);
    highp float g = 2.0 / dot(nn, nn);
    return vec3(g * nn.xy, g - 1.0);
}
highp float Depth01(highp vec4 enc) { return dot(enc.zw, vec2(1.0, 1.0 / 255.0)); }
// 1 open to 0 closed from taps on a sphere of _Params.x units around the
// point, turned into the hemisphere of its normal and by the noise texture;
// a tap counts when the scene in front of it is nearer by more than
// _Params.y, less with the distance (exponent _Params.z).
highp float Openness(int taps) {
    highp vec4 centre = texture(_CameraDepthNormalsTexture, v_TexCoord);
    highp float depth = Depth01(centre) * _ProjectionParams.z;
    if (Depth01(centre) > 0.999)
        return 1.0;
    highp vec3 n = ViewNormal(centre);
    highp vec3 noise = normalize(texture(_RandomTex, v_TexCoord * _NoiseScale.xy).xyz * 2.0 - 1.0 + vec3(0.0, 0.0, 1e-3));
    highp float scale = _Params.x / depth;
    highp float occluded = 0.0;
    for (int i = 0; i < taps; ++i) {
        highp float t = (float(i) + 0.5) / float(taps);
        highp float z = 1.0 - 2.0 * t;
        highp float a = float(i) * 2.3999632;
        highp vec3 dir = vec3(vec2(cos(a), sin(a)) * sqrt(1.0 - z * z), z) * mix(0.3, 1.0, t);
        dir = reflect(dir, noise);
        dir *= dot(dir, n) < 0.0 ? -1.0 : 1.0;
        dir += n * 0.3;
        highp float tapDepth = depth - dir.z * _Params.x;
        highp float sceneDepth = Depth01(texture(_CameraDepthNormalsTexture, v_TexCoord + dir.xy * scale)) * _ProjectionParams.z;
        highp float d = clamp(tapDepth - sceneDepth, 0.0, 1.0);
        if (d > _Params.y)
            occluded += pow(1.0 - d, _Params.z);
    }
    return 1.0 - occluded / float(taps);
}
void main() {
    highp vec4 c = texture(_MainTex, v_TexCoord);
    out_Color = vec4(c.rgb * pow(texture(_OcclusionTex, v_TexCoord).r, _Params.w), c.a);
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
