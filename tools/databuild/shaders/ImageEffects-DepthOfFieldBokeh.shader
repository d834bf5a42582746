// Bokeh (ES 3.1). 0 copies the image while appending its bright blurred
// pixels to _AppendPoints (the point buffer on random-write slot 1, with
// its counter); 1 (half resolution) and 2 (full resolution) draw one point
// sprite of _MainTex, the bokeh shape, per point of _PointBuffer, added to
// the target.
Shader "Hidden/ImageEffects/DepthOfFieldBokeh" {
    Properties {
        _MainTex ("Bokeh shape", 2D) = "white" {}
        _BlurredColor ("Blurred", 2D) = "black" {}
        _FgCocMask ("Foreground circles", 2D) = "black" {}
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
                    "!!GLES31#version 310 es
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
precision highp float;
uniform highp sampler2D _MainTex;
uniform highp vec4 _MainTex_TexelSize;
uniform highp sampler2D _BlurredColor;
uniform highp sampler2D _FgCocMask;
uniform highp float _SpawnHeuristic;
uniform highp vec4 _BokehParams;
in highp vec2 v_TexCoord;
layout(location = 0) out highp vec4 out_Color;
struct Point {
    highp float x, y, r, g, b, coc, luminance;
};
layout(std430, binding = 1) writeonly buffer _AppendPoints { Point points[]; };
layout(binding = 0, offset = 0) uniform atomic_uint _AppendPoints_counter;
// Copies the image; a pixel brighter than its blurred neighbourhood by the
// threshold, and blurred enough for its excess to pass the spawn
// heuristic, becomes a point (its excess leaves the image, the splat puts
// it back as a disc).
void main() {
    highp vec4 c = texture(_MainTex, v_TexCoord);
    highp vec3 blurred = texture(_BlurredColor, v_TexCoord).rgb;
    highp float coc = max(c.a, texture(_FgCocMask, v_TexCoord).a);
    highp float lum = dot(c.rgb, vec3(0.3, 0.59, 0.11));
    highp float excess = lum - dot(blurred, vec3(0.3, 0.59, 0.11));
    out_Color = c;
    if (excess > _BokehParams.z * 0.25 && lum > _BokehParams.z && excess * coc > _SpawnHeuristic) {
        uint i = atomicCounterIncrement(_AppendPoints_counter);
        if (i < uint(points.length())) {
            points[i] = Point(v_TexCoord.x, v_TexCoord.y, c.r, c.g, c.b, coc, lum);
            out_Color = vec4(blurred, c.a);
        }
    }
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES31"
                }
            }
        }
        Pass {
            Blend One One
            ColorMask RGB
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES31#version 310 es
#ifdef VERTEX
precision highp float;
struct Point {
    highp float x, y, r, g, b, coc, luminance;
};
layout(std430, binding = 0) readonly buffer _PointBuffer { Point points[]; };
uniform highp vec4 _BokehParams;
uniform highp vec4 _BokehScreenParams;
out highp vec4 v_Color;
// One point sprite per appended point, as wide as its blur.
void main() {
    if (gl_VertexID >= points.length()) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        gl_PointSize = 1.0;
        v_Color = vec4(0.0);
        return;
    }
    Point p = points[gl_VertexID];
    gl_Position = vec4(p.x * 2.0 - 1.0, p.y * 2.0 - 1.0, 0.0, 1.0);
    highp float pixels = max(p.coc * _BokehScreenParams.z * _BokehParams.x * 4.0, 1.0);
    gl_PointSize = pixels;
    // The same light spread over the splat's area.
    v_Color = vec4(vec3(p.r, p.g, p.b) * (_BokehParams.y * 4.0 / (pixels * pixels)), 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
in highp vec4 v_Color;
layout(location = 0) out highp vec4 out_Color;
void main() {
    out_Color = vec4(v_Color.rgb * texture(_MainTex, gl_PointCoord).rgb, 0.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES31"
                }
            }
        }
        Pass {
            Blend One One
            ColorMask RGB
            Program "vp" {
                SubProgram "gles3 " {
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    SetTexture 0 [_MainTex] 2D 0
                    "!!GLES31#version 310 es
#ifdef VERTEX
precision highp float;
struct Point {
    highp float x, y, r, g, b, coc, luminance;
};
layout(std430, binding = 0) readonly buffer _PointBuffer { Point points[]; };
uniform highp vec4 _BokehParams;
uniform highp vec4 _BokehScreenParams;
out highp vec4 v_Color;
// One point sprite per appended point, as wide as its blur.
void main() {
    if (gl_VertexID >= points.length()) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        gl_PointSize = 1.0;
        v_Color = vec4(0.0);
        return;
    }
    Point p = points[gl_VertexID];
    gl_Position = vec4(p.x * 2.0 - 1.0, p.y * 2.0 - 1.0, 0.0, 1.0);
    highp float pixels = max(p.coc * _BokehScreenParams.z * _BokehParams.x * 8.0, 1.0);
    gl_PointSize = pixels;
    // The same light spread over the splat's area.
    v_Color = vec4(vec3(p.r, p.g, p.b) * (_BokehParams.y * 4.0 / (pixels * pixels)), 1.0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
in highp vec4 v_Color;
layout(location = 0) out highp vec4 out_Color;
void main() {
    out_Color = vec4(v_Color.rgb * texture(_MainTex, gl_PointCoord).rgb, 0.0);
}
#endif
"
                }
            }
            Program "fp" {
                SubProgram "gles3 " {
                    "!!GLES31"
                }
            }
        }
    }
    Fallback Off
}
