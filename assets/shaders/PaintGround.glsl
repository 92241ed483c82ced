// Ground that stays grey until painted: _Color where the level's paint texture is empty, the
// saturated _PaintColor where paint lies. The level's mask camera publishes the paint texture
// (_BrushTex) and how a world point maps onto it (_MaskWorldToU/V); without one, nothing is painted.
uniform vec4 _Color = vec4(0.49, 0.5, 0.53, 1.0);
uniform vec4 _PaintColor = vec4(1.0, 0.25, 0.55, 1.0);
uniform sampler2D _BrushTex;
uniform vec4 _MaskWorldToU = vec4(0.0);
uniform vec4 _MaskWorldToV = vec4(0.0);
uniform float _PaintMaskOn = 0.0;

// The paint and shadow coordinates follow the world point linearly, so they are worked out per
// vertex: the same result as per pixel for less work in the pixels, of which there are far more.
#ifdef VERTEX
out vec2 v_Paint;
out vec3 v_Normal;
out vec3 v_Shadow;
void main() {
    vec4 world = in_ObjectToWorld * vec4(in_Position, 1.0);
    v_Paint = vec2(dot(world, _MaskWorldToU), dot(world, _MaskWorldToV));
    v_Normal = engine_ObjectToWorldNormal(in_Normal);
    v_Shadow = engine_ShadowCoord(world.xyz, v_Normal);
    gl_Position = engine_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
in vec2 v_Paint;
in vec3 v_Normal;
in vec3 v_Shadow;
out vec4 o_Color;
void main() {
    vec2 uv = v_Paint;
    bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
    // White paints, black unpaints; the soft band keeps the edge crisp under filtering.
    float paint = inside ? smoothstep(0.3, 0.7, texture(_BrushTex, uv).r) * _PaintMaskOn : 0.0;
    vec3 albedo = mix(_Color.rgb, _PaintColor.rgb, paint);
    vec3 n = normalize(gl_FrontFacing ? v_Normal : -v_Normal);
    o_Color = vec4(engine_LightingAt(albedo, n, v_Shadow), 1.0);
}
#endif
