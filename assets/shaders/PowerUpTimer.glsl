// The lifetime ring of a power-up pick-up, drawn on a quad: a ring of _Color whose share
// _AlphaCutout (0..1), measured clockwise from the top, is already cut away.
uniform vec4 _Color = vec4(1.0);
uniform float _AlphaCutout = 0.0;
uniform float _Inner = 0.38;

#ifdef VERTEX
out vec2 v_UV;
void main() {
    v_UV = in_UV;
    gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0));
}
#endif

#ifdef FRAGMENT
in vec2 v_UV;
out vec4 o_Color;
void main() {
    vec2 p = v_UV - vec2(0.5);
    float r = length(p);
    if (r > 0.5 || r < _Inner) {
        discard;
    }
    // 0 at the top, rising clockwise to 1.
    float turn = fract(atan(p.x, p.y) / 6.2831853 + 1.0);
    if (turn < _AlphaCutout) {
        discard;
    }
    float edge = smoothstep(0.5, 0.47, r) * smoothstep(_Inner, _Inner + 0.03, r);
    o_Color = vec4(_Color.rgb, _Color.a * edge);
}
#endif
