// Civil car bodies between grey (_Lerp 1) and their own colour (_Lerp 0). _LightAtten below 1
// brightens the body: a car that changes side blinks by lowering it.
uniform vec4 _Color = vec4(1.0);
uniform vec4 _GreyColor = vec4(0.6, 0.61, 0.64, 1.0);
uniform float _Lerp = 1.0;
uniform float _LightAtten = 1.0;

#ifdef VERTEX
out vec3 v_Shadow;
out vec3 v_Normal;
out vec4 v_Color;
void main() {
    vec4 world = in_ObjectToWorld * vec4(in_Position, 1.0);
    v_Normal = engine_ObjectToWorldNormal(in_Normal);
    v_Shadow = engine_ShadowCoord(world.xyz, v_Normal);
    v_Color = in_Color * in_InstanceColor;
    gl_Position = engine_MatrixVP * world;
}
#endif

#ifdef FRAGMENT
in vec3 v_Shadow;
in vec3 v_Normal;
in vec4 v_Color;
out vec4 o_Color;
void main() {
    vec3 n = normalize(gl_FrontFacing ? v_Normal : -v_Normal);
    vec3 albedo = mix(_Color.rgb, _GreyColor.rgb, clamp(_Lerp, 0.0, 1.0)) * v_Color.rgb;
    float flash = 1.0 + max(0.0, 1.0 - _LightAtten) * 2.5;
    o_Color = vec4(engine_LightingAt(albedo * flash, n, v_Shadow), 1.0);
}
#endif
