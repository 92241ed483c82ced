// Buildings between grey (_Lerp 1) and coloured (_Lerp 0). Each building takes its saturated
// colour from a small palette, picked by where the building stands, so one shared material
// colours a whole city; _Color tints it. Roofs are a touch lighter than walls.
uniform vec4 _Color = vec4(1.0);
uniform vec4 _GreyColor = vec4(0.62, 0.63, 0.66, 1.0);
uniform float _Lerp = 1.0;

#ifdef VERTEX
out vec3 v_Shadow;
out vec3 v_Normal;
out vec4 v_Color;
flat out vec3 v_Hue;
const vec3 PALETTE[6] = vec3[6](vec3(1.0, 0.36, 0.37), vec3(0.0, 0.76, 0.66), vec3(0.56, 0.36, 1.0),
                                vec3(1.0, 0.78, 0.24), vec3(0.18, 0.66, 1.0), vec3(0.49, 0.85, 0.34));
void main() {
    vec4 world = in_ObjectToWorld * vec4(in_Position, 1.0);
    vec2 origin = in_ObjectToWorld[3].xz;
    float h = fract(sin(dot(floor(origin), vec2(127.1, 311.7))) * 43758.5453);
    v_Hue = PALETTE[int(h * 6.0) % 6];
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
flat in vec3 v_Hue;
out vec4 o_Color;
void main() {
    vec3 n = normalize(gl_FrontFacing ? v_Normal : -v_Normal);
    vec3 albedo = mix(v_Hue * _Color.rgb, _GreyColor.rgb, clamp(_Lerp, 0.0, 1.0)) * v_Color.rgb;
    albedo *= n.y > 0.5 ? 1.12 : 1.0;
    o_Color = vec4(engine_LightingAt(albedo, n, v_Shadow), 1.0);
}
#endif
