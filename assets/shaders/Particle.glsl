// A round soft dot per particle in its colour, or _MainTex when the material gives one
// (USE_TEXTURE).
uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;

#ifdef VERTEX
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = in_UV;
    v_Color = in_InstanceColor;
    gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0));
}
#endif

#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
#ifdef USE_TEXTURE
    vec4 c = texture(_MainTex, v_UV);
#else
    float d = length(v_UV - vec2(0.5)) * 2.0;
    vec4 c = vec4(1.0, 1.0, 1.0, 1.0 - smoothstep(0.6, 1.0, d));
#endif
    o_Color = c * _Color * v_Color;
}
#endif
