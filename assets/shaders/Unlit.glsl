// _MainTex tinted by _Color, no lighting; _Alpha fades (with a blended material).
uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;
uniform float _Alpha = 1.0;

#ifdef VERTEX
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = in_UV;
    v_Color = in_Color * in_InstanceColor;
    gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0));
}
#endif

#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    o_Color = texture(_MainTex, v_UV) * _Color * v_Color;
    o_Color.a *= _Alpha;
}
#endif
