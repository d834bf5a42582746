// Legacy deferred lighting: each light from the normals texture and the
// depth copy into the light buffer; pass 0 (LDR) multiplies 2^-light into a
// buffer cleared to white, pass 1 (HDR) adds into one cleared to black.
Shader "Hidden/Internal-PrePassLighting" {
    SubShader {
        Tags { "ForceSupported" = "True" }
        Pass {
            ZWrite Off
            Blend DstColor Zero
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [_CameraNormalsTexture] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_ShadowMapTexture] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Quads carry their camera-space corner as the normal; volumes give
    // theirs through the model-view matrix.
    highp vec3 view = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    v_Ray = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SHADOW_KIND 0
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _CameraDepthTexture;
#if SHADOW_KIND == 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif SHADOW_KIND == 2
uniform highp samplerCube _ShadowMapTexture;
#else
uniform lowp sampler2D _ShadowMapTexture;
#endif
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightType;
in highp vec3 v_Ray;
// The world position of the pixel from the depth copy and the view ray.
highp vec3 PixelWorld(highp vec2 uv) {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec3 ray = vec3(v_Ray.xy, -v_Ray.z) * (_ProjectionParams.z / max(-v_Ray.z, 1e-6));
    return (_CameraToWorld * vec4(ray * linear01, 1.0)).xyz;
}
// Light reaching a surface of normal n at the pixel: colour x N.L x
// attenuation x shadow. Types: 0 spot, 1 directional, 2 point.
highp vec3 PixelLight(highp vec2 uv, highp vec3 n) {
    highp vec3 l;
    highp float atten = 1.0;
    if (_LightType.x == 1.0) {
        l = -_LightDir.xyz;
#if SHADOW_KIND == 0
        // The screen-space term the collector left.
        if (_LightType.y > 0.5)
            atten = texture(_ShadowMapTexture, uv).r;
#endif
    } else {
        highp vec3 wpos = PixelWorld(uv);
        highp vec3 toLight = _LightPos.xyz - wpos;
        highp float d2 = dot(toLight, toLight) * _LightPos.w;
        l = normalize(toLight);
        atten = clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2);
        if (_LightType.x == 0.0) {
            highp vec4 p = _LightMatrix0 * vec4(wpos, 1.0);
            highp vec2 cone = p.xy / p.w - 0.5;
            atten *= p.w < 0.0 ? smoothstep(0.5, 0.4, length(cone)) : 0.0;
#if SHADOW_KIND == 1
            // The spot's depth map, compared in the sampler.
            atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(wpos, 1.0)));
#endif
        }
#if SHADOW_KIND == 2
        // The point light's cube map holds the casters' distance over the range.
        if (_LightType.x == 2.0) {
            highp vec3 fromLight = wpos - _LightPositionRange.xyz;
            highp float stored = texture(_ShadowMapTexture, fromLight).r;
            atten *= stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
        }
#endif
    }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten;
}
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 c = PixelLight(uv, n);
    out_Color = vec4(exp2(-c), 1.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [_CameraNormalsTexture] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_ShadowMapTexture] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Quads carry their camera-space corner as the normal; volumes give
    // theirs through the model-view matrix.
    highp vec3 view = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    v_Ray = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SHADOW_KIND 1
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _CameraDepthTexture;
#if SHADOW_KIND == 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif SHADOW_KIND == 2
uniform highp samplerCube _ShadowMapTexture;
#else
uniform lowp sampler2D _ShadowMapTexture;
#endif
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightType;
in highp vec3 v_Ray;
// The world position of the pixel from the depth copy and the view ray.
highp vec3 PixelWorld(highp vec2 uv) {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec3 ray = vec3(v_Ray.xy, -v_Ray.z) * (_ProjectionParams.z / max(-v_Ray.z, 1e-6));
    return (_CameraToWorld * vec4(ray * linear01, 1.0)).xyz;
}
// Light reaching a surface of normal n at the pixel: colour x N.L x
// attenuation x shadow. Types: 0 spot, 1 directional, 2 point.
highp vec3 PixelLight(highp vec2 uv, highp vec3 n) {
    highp vec3 l;
    highp float atten = 1.0;
    if (_LightType.x == 1.0) {
        l = -_LightDir.xyz;
#if SHADOW_KIND == 0
        // The screen-space term the collector left.
        if (_LightType.y > 0.5)
            atten = texture(_ShadowMapTexture, uv).r;
#endif
    } else {
        highp vec3 wpos = PixelWorld(uv);
        highp vec3 toLight = _LightPos.xyz - wpos;
        highp float d2 = dot(toLight, toLight) * _LightPos.w;
        l = normalize(toLight);
        atten = clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2);
        if (_LightType.x == 0.0) {
            highp vec4 p = _LightMatrix0 * vec4(wpos, 1.0);
            highp vec2 cone = p.xy / p.w - 0.5;
            atten *= p.w < 0.0 ? smoothstep(0.5, 0.4, length(cone)) : 0.0;
#if SHADOW_KIND == 1
            // The spot's depth map, compared in the sampler.
            atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(wpos, 1.0)));
#endif
        }
#if SHADOW_KIND == 2
        // The point light's cube map holds the casters' distance over the range.
        if (_LightType.x == 2.0) {
            highp vec3 fromLight = wpos - _LightPositionRange.xyz;
            highp float stored = texture(_ShadowMapTexture, fromLight).r;
            atten *= stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
        }
#endif
    }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten;
}
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 c = PixelLight(uv, n);
    out_Color = vec4(exp2(-c), 1.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_CUBE" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [_CameraNormalsTexture] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_ShadowMapTexture] Cube 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Quads carry their camera-space corner as the normal; volumes give
    // theirs through the model-view matrix.
    highp vec3 view = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    v_Ray = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SHADOW_KIND 2
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _CameraDepthTexture;
#if SHADOW_KIND == 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif SHADOW_KIND == 2
uniform highp samplerCube _ShadowMapTexture;
#else
uniform lowp sampler2D _ShadowMapTexture;
#endif
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightType;
in highp vec3 v_Ray;
// The world position of the pixel from the depth copy and the view ray.
highp vec3 PixelWorld(highp vec2 uv) {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec3 ray = vec3(v_Ray.xy, -v_Ray.z) * (_ProjectionParams.z / max(-v_Ray.z, 1e-6));
    return (_CameraToWorld * vec4(ray * linear01, 1.0)).xyz;
}
// Light reaching a surface of normal n at the pixel: colour x N.L x
// attenuation x shadow. Types: 0 spot, 1 directional, 2 point.
highp vec3 PixelLight(highp vec2 uv, highp vec3 n) {
    highp vec3 l;
    highp float atten = 1.0;
    if (_LightType.x == 1.0) {
        l = -_LightDir.xyz;
#if SHADOW_KIND == 0
        // The screen-space term the collector left.
        if (_LightType.y > 0.5)
            atten = texture(_ShadowMapTexture, uv).r;
#endif
    } else {
        highp vec3 wpos = PixelWorld(uv);
        highp vec3 toLight = _LightPos.xyz - wpos;
        highp float d2 = dot(toLight, toLight) * _LightPos.w;
        l = normalize(toLight);
        atten = clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2);
        if (_LightType.x == 0.0) {
            highp vec4 p = _LightMatrix0 * vec4(wpos, 1.0);
            highp vec2 cone = p.xy / p.w - 0.5;
            atten *= p.w < 0.0 ? smoothstep(0.5, 0.4, length(cone)) : 0.0;
#if SHADOW_KIND == 1
            // The spot's depth map, compared in the sampler.
            atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(wpos, 1.0)));
#endif
        }
#if SHADOW_KIND == 2
        // The point light's cube map holds the casters' distance over the range.
        if (_LightType.x == 2.0) {
            highp vec3 fromLight = wpos - _LightPositionRange.xyz;
            highp float stored = texture(_ShadowMapTexture, fromLight).r;
            atten *= stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
        }
#endif
    }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten;
}
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 c = PixelLight(uv, n);
    out_Color = vec4(exp2(-c), 1.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_CUBE" }
                    "!!GLES3"
                }
            }
        }
        Pass {
            ZWrite Off
            Blend One One
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [_CameraNormalsTexture] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_ShadowMapTexture] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Quads carry their camera-space corner as the normal; volumes give
    // theirs through the model-view matrix.
    highp vec3 view = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    v_Ray = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SHADOW_KIND 0
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _CameraDepthTexture;
#if SHADOW_KIND == 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif SHADOW_KIND == 2
uniform highp samplerCube _ShadowMapTexture;
#else
uniform lowp sampler2D _ShadowMapTexture;
#endif
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightType;
in highp vec3 v_Ray;
// The world position of the pixel from the depth copy and the view ray.
highp vec3 PixelWorld(highp vec2 uv) {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec3 ray = vec3(v_Ray.xy, -v_Ray.z) * (_ProjectionParams.z / max(-v_Ray.z, 1e-6));
    return (_CameraToWorld * vec4(ray * linear01, 1.0)).xyz;
}
// Light reaching a surface of normal n at the pixel: colour x N.L x
// attenuation x shadow. Types: 0 spot, 1 directional, 2 point.
highp vec3 PixelLight(highp vec2 uv, highp vec3 n) {
    highp vec3 l;
    highp float atten = 1.0;
    if (_LightType.x == 1.0) {
        l = -_LightDir.xyz;
#if SHADOW_KIND == 0
        // The screen-space term the collector left.
        if (_LightType.y > 0.5)
            atten = texture(_ShadowMapTexture, uv).r;
#endif
    } else {
        highp vec3 wpos = PixelWorld(uv);
        highp vec3 toLight = _LightPos.xyz - wpos;
        highp float d2 = dot(toLight, toLight) * _LightPos.w;
        l = normalize(toLight);
        atten = clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2);
        if (_LightType.x == 0.0) {
            highp vec4 p = _LightMatrix0 * vec4(wpos, 1.0);
            highp vec2 cone = p.xy / p.w - 0.5;
            atten *= p.w < 0.0 ? smoothstep(0.5, 0.4, length(cone)) : 0.0;
#if SHADOW_KIND == 1
            // The spot's depth map, compared in the sampler.
            atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(wpos, 1.0)));
#endif
        }
#if SHADOW_KIND == 2
        // The point light's cube map holds the casters' distance over the range.
        if (_LightType.x == 2.0) {
            highp vec3 fromLight = wpos - _LightPositionRange.xyz;
            highp float stored = texture(_ShadowMapTexture, fromLight).r;
            atten *= stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
        }
#endif
    }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten;
}
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 c = PixelLight(uv, n);
    out_Color = vec4(c, 0.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [_CameraNormalsTexture] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_ShadowMapTexture] 2D 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Quads carry their camera-space corner as the normal; volumes give
    // theirs through the model-view matrix.
    highp vec3 view = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    v_Ray = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SHADOW_KIND 1
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _CameraDepthTexture;
#if SHADOW_KIND == 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif SHADOW_KIND == 2
uniform highp samplerCube _ShadowMapTexture;
#else
uniform lowp sampler2D _ShadowMapTexture;
#endif
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightType;
in highp vec3 v_Ray;
// The world position of the pixel from the depth copy and the view ray.
highp vec3 PixelWorld(highp vec2 uv) {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec3 ray = vec3(v_Ray.xy, -v_Ray.z) * (_ProjectionParams.z / max(-v_Ray.z, 1e-6));
    return (_CameraToWorld * vec4(ray * linear01, 1.0)).xyz;
}
// Light reaching a surface of normal n at the pixel: colour x N.L x
// attenuation x shadow. Types: 0 spot, 1 directional, 2 point.
highp vec3 PixelLight(highp vec2 uv, highp vec3 n) {
    highp vec3 l;
    highp float atten = 1.0;
    if (_LightType.x == 1.0) {
        l = -_LightDir.xyz;
#if SHADOW_KIND == 0
        // The screen-space term the collector left.
        if (_LightType.y > 0.5)
            atten = texture(_ShadowMapTexture, uv).r;
#endif
    } else {
        highp vec3 wpos = PixelWorld(uv);
        highp vec3 toLight = _LightPos.xyz - wpos;
        highp float d2 = dot(toLight, toLight) * _LightPos.w;
        l = normalize(toLight);
        atten = clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2);
        if (_LightType.x == 0.0) {
            highp vec4 p = _LightMatrix0 * vec4(wpos, 1.0);
            highp vec2 cone = p.xy / p.w - 0.5;
            atten *= p.w < 0.0 ? smoothstep(0.5, 0.4, length(cone)) : 0.0;
#if SHADOW_KIND == 1
            // The spot's depth map, compared in the sampler.
            atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(wpos, 1.0)));
#endif
        }
#if SHADOW_KIND == 2
        // The point light's cube map holds the casters' distance over the range.
        if (_LightType.x == 2.0) {
            highp vec3 fromLight = wpos - _LightPositionRange.xyz;
            highp float stored = texture(_ShadowMapTexture, fromLight).r;
            atten *= stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
        }
#endif
    }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten;
}
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 c = PixelLight(uv, n);
    out_Color = vec4(c, 0.0);
}
#endif
"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_CUBE" }
                    Bind "vertex" Vertex
                    Bind "normal" Normal
                    SetTexture 0 [_CameraNormalsTexture] 2D 0
                    SetTexture 1 [_CameraDepthTexture] 2D 1
                    SetTexture 2 [_ShadowMapTexture] Cube 2
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp float _LightAsQuad;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 v_Ray;
void main() {
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Quads carry their camera-space corner as the normal; volumes give
    // theirs through the model-view matrix.
    highp vec3 view = (glstate_matrix_modelview0 * in_POSITION0).xyz;
    v_Ray = mix(view, in_NORMAL0, _LightAsQuad);
}
#endif
#ifdef FRAGMENT
#define SHADOW_KIND 2
uniform lowp sampler2D _CameraNormalsTexture;
uniform highp sampler2D _CameraDepthTexture;
#if SHADOW_KIND == 1
uniform highp sampler2DShadow _ShadowMapTexture;
#elif SHADOW_KIND == 2
uniform highp samplerCube _ShadowMapTexture;
#else
uniform lowp sampler2D _ShadowMapTexture;
#endif
uniform highp mat4 _World2Shadow;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _ScreenParams;
uniform highp mat4 _CameraToWorld;
uniform highp mat4 _LightMatrix0;
uniform highp vec4 _LightPos;
uniform highp vec4 _LightDir;
uniform highp vec4 _LightColor;
uniform highp vec4 _LightType;
in highp vec3 v_Ray;
// The world position of the pixel from the depth copy and the view ray.
highp vec3 PixelWorld(highp vec2 uv) {
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
    highp vec3 ray = vec3(v_Ray.xy, -v_Ray.z) * (_ProjectionParams.z / max(-v_Ray.z, 1e-6));
    return (_CameraToWorld * vec4(ray * linear01, 1.0)).xyz;
}
// Light reaching a surface of normal n at the pixel: colour x N.L x
// attenuation x shadow. Types: 0 spot, 1 directional, 2 point.
highp vec3 PixelLight(highp vec2 uv, highp vec3 n) {
    highp vec3 l;
    highp float atten = 1.0;
    if (_LightType.x == 1.0) {
        l = -_LightDir.xyz;
#if SHADOW_KIND == 0
        // The screen-space term the collector left.
        if (_LightType.y > 0.5)
            atten = texture(_ShadowMapTexture, uv).r;
#endif
    } else {
        highp vec3 wpos = PixelWorld(uv);
        highp vec3 toLight = _LightPos.xyz - wpos;
        highp float d2 = dot(toLight, toLight) * _LightPos.w;
        l = normalize(toLight);
        atten = clamp((1.0 - d2) * 4.0, 0.0, 1.0) / (1.0 + 25.0 * d2);
        if (_LightType.x == 0.0) {
            highp vec4 p = _LightMatrix0 * vec4(wpos, 1.0);
            highp vec2 cone = p.xy / p.w - 0.5;
            atten *= p.w < 0.0 ? smoothstep(0.5, 0.4, length(cone)) : 0.0;
#if SHADOW_KIND == 1
            // The spot's depth map, compared in the sampler.
            atten *= mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, _World2Shadow * vec4(wpos, 1.0)));
#endif
        }
#if SHADOW_KIND == 2
        // The point light's cube map holds the casters' distance over the range.
        if (_LightType.x == 2.0) {
            highp vec3 fromLight = wpos - _LightPositionRange.xyz;
            highp float stored = texture(_ShadowMapTexture, fromLight).r;
            atten *= stored < length(fromLight) * _LightPositionRange.w * 0.97 ? _LightShadowData.x : 1.0;
        }
#endif
    }
    return _LightColor.rgb * max(0.0, dot(n, l)) * atten;
}
layout(location = 0) out highp vec4 out_Color;
void main() {
    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    highp vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);
    highp vec3 c = PixelLight(uv, n);
    out_Color = vec4(c, 0.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" }
                    "!!GLES3"
                }
                SubProgram "gles3 " {
                    Keywords { "SHADOWS_CUBE" }
                    "!!GLES3"
                }
            }
        }
    }
    Fallback Off
}
