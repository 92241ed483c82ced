// A sprite in greys: its region of _MainTex by brightness, tinted by _Color (the grey team's look).
uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;

#ifdef VERTEX
out vec2 v_UV;
out vec4 v_Color;
void main() {
    v_UV = in_InstanceUV.xy + in_UV * in_InstanceUV.zw;
    v_Color = in_InstanceColor;
    gl_Position = engine_MatrixVP * (in_ObjectToWorld * vec4(in_Position, 1.0));
}
#endif

#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    vec4 t = texture(_MainTex, v_UV);
    float grey = dot(t.rgb, vec3(0.299, 0.587, 0.114));
    o_Color = vec4(vec3(grey), t.a) * _Color * v_Color;
}
#endif
