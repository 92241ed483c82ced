// Flat-coloured surfaces lit by the sun, with soft shadows. _Color tints _MainTex; _Alpha fades
// (with a blended material); DESATURATION_ON turns the colour grey.
uniform vec4 _Color = vec4(1.0);
uniform sampler2D _MainTex;
uniform float _Alpha = 1.0;

#ifdef VERTEX
out vec3 v_Shadow;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
void main() {
    vec4 world = in_ObjectToWorld * vec4(in_Position, 1.0);
    v_Normal = engine_ObjectToWorldNormal(in_Normal);
    v_Shadow = engine_ShadowCoord(world.xyz, v_Normal);
    v_UV = in_UV;
    v_Color = in_Color * in_InstanceColor;
    gl_Position = engine_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
in vec3 v_Shadow;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    vec4 albedo = texture(_MainTex, v_UV) * _Color * v_Color;
#ifdef DESATURATION_ON
    albedo.rgb = vec3(dot(albedo.rgb, vec3(0.299, 0.587, 0.114)));
#endif
    vec3 n = normalize(gl_FrontFacing ? v_Normal : -v_Normal);
    o_Color = vec4(engine_LightingAt(albedo.rgb, n, v_Shadow), albedo.a * _Alpha);
}
#endif
