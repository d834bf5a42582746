// Global fog from the camera's depth texture: pass 0 distance and height
// fog, 1 distance fog only, 2 height fog only. Each quad vertex picks its far
// frustum corner (a row of _FrustumCorners) by its z; a pixel's world offset
// from the camera is its linear depth times that ray. _SceneFogParams holds
// the scene's exp2, exp and linear factors, _SceneFogMode (mode, radial).
Shader "Hidden/ImageEffects/GlobalFog" {
    Properties {
        _MainTex ("Base (RGB)", 2D) = "black" {}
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
                    "!!GLES3#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _FrustumCorners;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
out highp vec3 v_Ray;
// z names the corner row; the quad itself lies at z 0.
void main() {
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xy, 0.0, 1.0);
    v_TexCoord = in_TEXCOORD0;
    v_Ray = transpose(_FrustumCorners)[int(in_POSITION0.z + 0.5)].xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
in highp vec3 v_Ray;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 velto_FogColor;
uniform highp vec4 _CameraPosition;
uniform highp vec4 _HeightParams;
uniform highp vec4 _DistanceParams;
uniform highp vec4 _SceneFogParams;
uniform highp vec4 _SceneFogMode;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Distance into the fog along the view: radial or along the view axis,
// less the start offset.
highp float DistanceFog(highp vec3 toPixel, highp float depth) {
    highp float d = _SceneFogMode.y > 0.5 ? length(toPixel) : depth * _ProjectionParams.z;
    return d + _DistanceParams.x;
}
// Fog travelled through the half space below the fog top, thinning with
// height; the camera's side of the plane is _HeightParams.z.
highp float HeightFog(highp vec3 toPixel) {
    highp float k = _HeightParams.z;
    highp float fromTopToPixel = _CameraPosition.y + toPixel.y - _HeightParams.x;
    highp float c1 = k * (fromTopToPixel + _HeightParams.y);
    highp float c2 = (1.0 - 2.0 * k) * fromTopToPixel;
    highp float g = min(c2, 0.0);
    return -length(_HeightParams.w * toPixel) * (c1 - g * g / abs(toPixel.y + 1e-5));
}
// How much of the scene shows through fog of that amount: 1 clear, 0 fog.
highp float Clearness(highp float amount) {
    highp float mode = _SceneFogMode.x;
    highp float f;
    if (mode < 1.5)
        f = amount * _SceneFogParams.z + _SceneFogParams.w;
    else if (mode < 2.5)
        f = exp2(-_SceneFogParams.y * amount);
    else {
        highp float e = _SceneFogParams.x * amount;
        f = exp2(-e * e);
    }
    return clamp(f, 0.0, 1.0);
}
highp vec4 Fogged(highp float amount, highp float depth, bool distance) {
    highp float clear = Clearness(max(amount, 0.0));
    // The far plane (sky or clear colour) takes no distance fog when skipped.
    if (distance && depth >= _DistanceParams.y - 1e-4)
        clear = 1.0;
    highp vec4 scene = texture(_MainTex, v_TexCoord);
    return vec4(mix(velto_FogColor.rgb, scene.rgb, clear), scene.a);
}
// Distance and height fog.
void main() {
    highp float depth = LinearDepth();
    highp vec3 toPixel = depth * v_Ray;
    out_Color = Fogged(DistanceFog(toPixel, depth) + HeightFog(toPixel), depth, true);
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
uniform highp mat4 _FrustumCorners;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
out highp vec3 v_Ray;
// z names the corner row; the quad itself lies at z 0.
void main() {
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xy, 0.0, 1.0);
    v_TexCoord = in_TEXCOORD0;
    v_Ray = transpose(_FrustumCorners)[int(in_POSITION0.z + 0.5)].xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
in highp vec3 v_Ray;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 velto_FogColor;
uniform highp vec4 _CameraPosition;
uniform highp vec4 _HeightParams;
uniform highp vec4 _DistanceParams;
uniform highp vec4 _SceneFogParams;
uniform highp vec4 _SceneFogMode;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Distance into the fog along the view: radial or along the view axis,
// less the start offset.
highp float DistanceFog(highp vec3 toPixel, highp float depth) {
    highp float d = _SceneFogMode.y > 0.5 ? length(toPixel) : depth * _ProjectionParams.z;
    return d + _DistanceParams.x;
}
// Fog travelled through the half space below the fog top, thinning with
// height; the camera's side of the plane is _HeightParams.z.
highp float HeightFog(highp vec3 toPixel) {
    highp float k = _HeightParams.z;
    highp float fromTopToPixel = _CameraPosition.y + toPixel.y - _HeightParams.x;
    highp float c1 = k * (fromTopToPixel + _HeightParams.y);
    highp float c2 = (1.0 - 2.0 * k) * fromTopToPixel;
    highp float g = min(c2, 0.0);
    return -length(_HeightParams.w * toPixel) * (c1 - g * g / abs(toPixel.y + 1e-5));
}
// How much of the scene shows through fog of that amount: 1 clear, 0 fog.
highp float Clearness(highp float amount) {
    highp float mode = _SceneFogMode.x;
    highp float f;
    if (mode < 1.5)
        f = amount * _SceneFogParams.z + _SceneFogParams.w;
    else if (mode < 2.5)
        f = exp2(-_SceneFogParams.y * amount);
    else {
        highp float e = _SceneFogParams.x * amount;
        f = exp2(-e * e);
    }
    return clamp(f, 0.0, 1.0);
}
highp vec4 Fogged(highp float amount, highp float depth, bool distance) {
    highp float clear = Clearness(max(amount, 0.0));
    // The far plane (sky or clear colour) takes no distance fog when skipped.
    if (distance && depth >= _DistanceParams.y - 1e-4)
        clear = 1.0;
    highp vec4 scene = texture(_MainTex, v_TexCoord);
    return vec4(mix(velto_FogColor.rgb, scene.rgb, clear), scene.a);
}
// Distance fog only.
void main() {
    highp float depth = LinearDepth();
    out_Color = Fogged(DistanceFog(depth * v_Ray, depth), depth, true);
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
uniform highp mat4 _FrustumCorners;
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
out highp vec2 v_TexCoord;
out highp vec3 v_Ray;
// z names the corner row; the quad itself lies at z 0.
void main() {
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xy, 0.0, 1.0);
    v_TexCoord = in_TEXCOORD0;
    v_Ray = transpose(_FrustumCorners)[int(in_POSITION0.z + 0.5)].xyz;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
in highp vec2 v_TexCoord;
layout(location = 0) out lowp vec4 out_Color;
in highp vec3 v_Ray;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 velto_OrthoParams;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 velto_FogColor;
uniform highp vec4 _CameraPosition;
uniform highp vec4 _HeightParams;
uniform highp vec4 _DistanceParams;
uniform highp vec4 _SceneFogParams;
uniform highp vec4 _SceneFogMode;
// Depth from 0 at the camera to 1 at the far plane; an orthographic
// camera's depth buffer is linear already.
highp float LinearDepth() {
    highp float d = texture(_CameraDepthTexture, v_TexCoord).r;
    return mix(1.0 / (_ZBufferParams.x * d + _ZBufferParams.y), d, velto_OrthoParams.w);
}
// Distance into the fog along the view: radial or along the view axis,
// less the start offset.
highp float DistanceFog(highp vec3 toPixel, highp float depth) {
    highp float d = _SceneFogMode.y > 0.5 ? length(toPixel) : depth * _ProjectionParams.z;
    return d + _DistanceParams.x;
}
// Fog travelled through the half space below the fog top, thinning with
// height; the camera's side of the plane is _HeightParams.z.
highp float HeightFog(highp vec3 toPixel) {
    highp float k = _HeightParams.z;
    highp float fromTopToPixel = _CameraPosition.y + toPixel.y - _HeightParams.x;
    highp float c1 = k * (fromTopToPixel + _HeightParams.y);
    highp float c2 = (1.0 - 2.0 * k) * fromTopToPixel;
    highp float g = min(c2, 0.0);
    return -length(_HeightParams.w * toPixel) * (c1 - g * g / abs(toPixel.y + 1e-5));
}
// How much of the scene shows through fog of that amount: 1 clear, 0 fog.
highp float Clearness(highp float amount) {
    highp float mode = _SceneFogMode.x;
    highp float f;
    if (mode < 1.5)
        f = amount * _SceneFogParams.z + _SceneFogParams.w;
    else if (mode < 2.5)
        f = exp2(-_SceneFogParams.y * amount);
    else {
        highp float e = _SceneFogParams.x * amount;
        f = exp2(-e * e);
    }
    return clamp(f, 0.0, 1.0);
}
highp vec4 Fogged(highp float amount, highp float depth, bool distance) {
    highp float clear = Clearness(max(amount, 0.0));
    // The far plane (sky or clear colour) takes no distance fog when skipped.
    if (distance && depth >= _DistanceParams.y - 1e-4)
        clear = 1.0;
    highp vec4 scene = texture(_MainTex, v_TexCoord);
    return vec4(mix(velto_FogColor.rgb, scene.rgb, clear), scene.a);
}
// Height fog only.
void main() {
    highp float depth = LinearDepth();
    out_Color = Fogged(HeightFog(depth * v_Ray), depth, false);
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
