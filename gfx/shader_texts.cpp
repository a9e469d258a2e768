// The texts of the built-in programs, GLSL 1.10 over the compatibility
// built-ins (light 0 is the sun, gl_Fog the track's fog). The model
// programs share one vertex stage: an unskinned vertex goes through as the
// fixed-function pipeline would take it; a skinned one is the weighted sum
// of its four bones' poses, bone_r's rows being the images of the model's
// axes. The shared pieces are put together at compile time.
#include "gfx/shader.h"

namespace {

// A vector of no length (a mesh's tangent where its texture coordinates do
// not change) stays as it is: normalize() of it is undefined.
#define GLSL_HEAD                                         \
  "#version 110\nconst int MAX_BONE = 10;\n"              \
  "vec3 unit_or_zero(vec3 v) {\n"                         \
  "  float l = length(v);\n"                              \
  "  return l > 0.0 ? v / l : v;\n"                       \
  "}\n"

// Skinning and the eye-space values every model program passes on.
#define GLSL_MODEL_VERTEX                                                          \
  "uniform int nbones;\n"                                                          \
  "uniform vec3 bone_c[MAX_BONE];\n"                                               \
  "uniform vec3 bone_t[MAX_BONE];\n"                                               \
  "uniform mat3 bone_r[MAX_BONE];\n"                                               \
  "varying vec3 normal;\n"                                                         \
  "varying vec3 view;\n"                                                           \
  "vec3 skin_position;\n"                                                          \
  "vec3 skin_normal;\n"                                                            \
  "vec3 skin_tangent;\n"                                                           \
  "void skin_add(float w, float index) {\n"                                        \
  "  int b = int(clamp(index, 0.0, float(MAX_BONE - 1)));\n"                       \
  "  mat3 r = bone_r[b];\n"                                                        \
  "  skin_position += w * (r * (gl_Vertex.xyz - bone_c[b]) + bone_t[b]);\n"        \
  "  skin_normal += w * (r * gl_Normal);\n"                                        \
  "  skin_tangent += w * (r * gl_MultiTexCoord1.xyz);\n"                           \
  "}\n"                                                                            \
  "void model_vertex() {\n"                                                        \
  "  if (nbones > 0) {\n"                                                          \
  "    skin_position = vec3(0.0);\n"                                               \
  "    skin_normal = vec3(0.0);\n"                                                 \
  "    skin_tangent = vec3(0.0);\n"                                                \
  "    skin_add(gl_MultiTexCoord2.x, gl_MultiTexCoord3.x);\n"                      \
  "    skin_add(gl_MultiTexCoord2.y, gl_MultiTexCoord3.y);\n"                      \
  "    skin_add(gl_MultiTexCoord2.z, gl_MultiTexCoord3.z);\n"                      \
  "    skin_add(gl_MultiTexCoord2.w, gl_MultiTexCoord3.w);\n"                      \
  "    gl_Position = gl_ModelViewProjectionMatrix * vec4(skin_position, 1.0);\n"   \
  "  } else {\n"                                                                   \
  "    skin_position = gl_Vertex.xyz;\n"                                           \
  "    skin_normal = gl_Normal;\n"                                                 \
  "    skin_tangent = gl_MultiTexCoord1.xyz;\n"                                    \
  "    gl_Position = ftransform();\n"                                              \
  "  }\n"                                                                          \
  "  view = (gl_ModelViewMatrix * vec4(skin_position, 1.0)).xyz;\n"                \
  "  normal = unit_or_zero(gl_NormalMatrix * skin_normal);\n"                      \
  "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"                                        \
  "}\n"

// The sun's direction and the two material colours of the lit programs.
#define GLSL_LIGHT_VARYINGS \
  "varying vec3 light;\n"   \
  "varying vec4 diffuse;\n" \
  "varying vec4 ambient;\n"

#define GLSL_LIGHT_SETUP                                                 \
  "  light = normalize(gl_LightSource[0].position.xyz);\n"               \
  "  diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n"  \
  "  ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient;\n"

// The models also take the light model's ambient light.
#define GLSL_MODEL_AMBIENT                                               \
  "  ambient += gl_LightModel.ambient * gl_FrontMaterial.ambient;\n"    \
  "  ambient.a = min(ambient.a, 1.0);\n"

#define GLSL_TANGENT_VARYING "varying vec3 tangent;\n"
#define GLSL_TANGENT_SETUP "  tangent = unit_or_zero(gl_NormalMatrix * skin_tangent);\n"

// Fog as the fixed-function pipeline's exponential fog, from the eye depth.
#define GLSL_FOG                                                                      \
  "vec4 fogged(vec4 c) {\n"                                                           \
  "  float z = gl_FragCoord.z / gl_FragCoord.w;\n"                                    \
  "  float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);\n"    \
  "  return vec4(mix(gl_Fog.color.rgb, c.rgb, f), c.a);\n"                            \
  "}\n"

// The diffuse and mirror factors of a normal against the sun: both 0 on the
// side turned away.
#define GLSL_SUN_FACTORS                                                   \
  "vec2 sun_factors(vec3 n) {\n"                                           \
  "  float ndl = dot(n, light);\n"                                         \
  "  if (ndl < 0.0) return vec2(0.0);\n"                                   \
  "  return vec2(ndl, max(dot(reflect(normalize(view), n), light), 0.0));\n" \
  "}\n"

#define GLSL_LIT_FRAGMENT_HEAD                                                      \
  GLSL_HEAD "uniform sampler2D tex;\n"                                              \
  "varying vec3 normal;\n"                                                          \
  "varying vec3 view;\n" GLSL_LIGHT_VARYINGS GLSL_FOG GLSL_SUN_FACTORS              \
  "vec4 lit(vec3 n, vec3 specular, float exponent) {\n"                             \
  "  vec2 k = sun_factors(n);\n"                                                    \
  "  vec4 t = texture2D(tex, gl_TexCoord[0].st);\n"                                 \
  "  vec4 c = (ambient + diffuse * k.x) * t;\n"                                     \
  "  c.rgb += specular * gl_LightSource[0].specular.rgb * pow(k.y, exponent);\n"    \
  "  c.a = ambient.a * t.a;\n"                                                      \
  "  return fogged(c);\n"                                                           \
  "}\n"

// The normal map's normal, carried from (tangent, bitangent, normal) space.
#define GLSL_MAPPED_NORMAL                                                   \
  "uniform sampler2D nmap;\n" GLSL_TANGENT_VARYING                          \
  "vec3 mapped_normal() {\n"                                                \
  "  vec3 n = unit_or_zero(normal);\n"                                      \
  "  vec3 t = tangent - n * dot(n, tangent);\n"                             \
  "  float length_t = length(t);\n"                                         \
  "  if (length_t < 1e-6) return n;\n"                                      \
  "  t /= length_t;\n"                                                      \
  "  vec3 b = cross(n, t);\n"                                               \
  "  vec3 m = texture2D(nmap, gl_TexCoord[0].st).rgb * 2.0 - 1.0;\n"        \
  "  return normalize(m.x * t + m.y * b + m.z * n);\n"                      \
  "}\n"

// The polar environment map: straight up at its centre, the horizon at
// radius 0.25, straight down on the rim (a reflection straight up or down
// has no horizontal direction: any point of the rim will do).
#define GLSL_ENV_FRAGMENT_HEAD                                                          \
  GLSL_HEAD "uniform sampler2D tex;\n"                                                  \
  "uniform mat3 envmat;\n"                                                              \
  "varying vec3 normal;\n"                                                              \
  "varying vec3 view;\n"                                                                \
  "vec4 env(vec3 n) {\n"                                                                \
  "  vec3 v = normalize(envmat * reflect(view, n));\n"                                  \
  "  float h = length(v.xz);\n"                                                         \
  "  vec2 across = h > 1e-6 ? v.xz / h : vec2(1.0, 0.0);\n"                             \
  "  vec2 at = across * acos(clamp(v.y, -1.0, 1.0)) * 0.15915494309189535 + 0.5;\n"     \
  "  return texture2D(tex, at) * gl_Color;\n"                                           \
  "}\n"

const char LIT_VERTEX[] = GLSL_HEAD GLSL_MODEL_VERTEX GLSL_LIGHT_VARYINGS
    "void main() {\n"
    "  model_vertex();\n" GLSL_LIGHT_SETUP GLSL_MODEL_AMBIENT
    "}\n";

const char LIT_FRAGMENT[] = GLSL_LIT_FRAGMENT_HEAD
    "void main() {\n"
    "  gl_FragColor = lit(unit_or_zero(normal), gl_FrontMaterial.specular.rgb, gl_FrontMaterial.shininess);\n"
    "}\n";

const char ENV_VERTEX[] = GLSL_HEAD GLSL_MODEL_VERTEX
    "void main() {\n"
    "  model_vertex();\n"
    "  gl_FrontColor = gl_Color;\n"
    "}\n";

const char ENV_FRAGMENT[] = GLSL_ENV_FRAGMENT_HEAD
    "void main() {\n"
    "  gl_FragColor = env(unit_or_zero(normal));\n"
    "}\n";

const char NORM_LIT_VERTEX[] = GLSL_HEAD GLSL_MODEL_VERTEX GLSL_LIGHT_VARYINGS GLSL_TANGENT_VARYING
    "void main() {\n"
    "  model_vertex();\n" GLSL_LIGHT_SETUP GLSL_MODEL_AMBIENT GLSL_TANGENT_SETUP
    "}\n";

const char NORM_LIT_FRAGMENT[] = GLSL_LIT_FRAGMENT_HEAD GLSL_MAPPED_NORMAL
    "void main() {\n"
    "  gl_FragColor = lit(mapped_normal(), gl_FrontMaterial.specular.rgb, gl_FrontMaterial.shininess);\n"
    "}\n";

const char NORM_ENV_VERTEX[] = GLSL_HEAD GLSL_MODEL_VERTEX GLSL_TANGENT_VARYING
    "void main() {\n"
    "  model_vertex();\n"
    "  gl_FrontColor = gl_Color;\n" GLSL_TANGENT_SETUP
    "}\n";

const char NORM_ENV_FRAGMENT[] = GLSL_ENV_FRAGMENT_HEAD GLSL_MAPPED_NORMAL
    "void main() {\n"
    "  gl_FragColor = env(mapped_normal());\n"
    "}\n";

// The specular map's colour, and its alpha as the exponent (a full alpha
// keeps the material's).
const char NORM_SPEC_LIT_FRAGMENT[] = GLSL_LIT_FRAGMENT_HEAD GLSL_MAPPED_NORMAL
    "uniform sampler2D smap;\n"
    "void main() {\n"
    "  vec4 s = texture2D(smap, gl_TexCoord[0].st);\n"
    "  float e = s.a * 128.0 + 0.125;\n"
    "  if (e >= 127.875) e = gl_FrontMaterial.shininess;\n"
    "  gl_FragColor = lit(mapped_normal(), s.rgb, e);\n"
    "}\n";

// Composing a ground normal map: a tile's (or decal's) normal turned to the
// way its texture runs on the screen, then set on the ground's own normal
// from the base map. The result keeps the normal's horizontal part and the
// base's light factor in green.
const char TERRAIN_NORMALS_VERTEX[] = GLSL_HEAD
    "void main() {\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  vec4 b = gl_TextureMatrix[1] * gl_Vertex;\n"
    "  gl_TexCoord[1] = vec4(b.xy / b.w, 0.0, 1.0);\n"
    "  gl_Position = ftransform();\n"
    "}\n";

const char TERRAIN_NORMALS_FRAGMENT[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "uniform sampler2D base;\n"
    "const float LIMIT = 126.0 / 128.0;\n"
    "void main() {\n"
    "  vec2 ds = vec2(dFdx(gl_TexCoord[0].s), -dFdy(gl_TexCoord[0].s));\n"
    "  float length_ds = length(ds);\n"
    "  vec2 m0 = length_ds > 0.0 ? ds / length_ds : vec2(1.0, 0.0);\n"
    "  vec2 m1 = vec2(-m0.y, m0.x);\n"
    "  vec4 c = texture2D(tex, gl_TexCoord[0].st);\n"
    "  vec3 n = vec3(c.r, c.b, c.g) * 2.0 - 1.0;\n"
    "  n.x = -n.x;\n"
    "  vec2 h = n.xz;\n"
    "  n.x = dot(h, m0);\n"
    "  n.z = dot(h, m1);\n"
    "  vec4 b = texture2D(base, gl_TexCoord[1].st);\n"
    "  float bx = b.r * 2.0 - 1.0;\n"
    "  float bz = b.b * 2.0 - 1.0;\n"
    "  vec3 r1 = vec3(bx, sqrt(max(0.0, 1.0 - bz * bz - bx * bx)), bz);\n"
    "  vec3 r2 = cross(vec3(1.0, 0.0, 0.0), r1);\n"
    "  r2 = length(r2) > 1e-6 ? normalize(r2) : vec3(0.0, 0.0, 1.0);\n"
    "  vec3 r0 = normalize(cross(r1, r2));\n"
    "  n = normalize(r0 * n.x + r1 * n.y + r2 * n.z);\n"
    "  if (n.x * n.x + n.z * n.z > LIMIT * LIMIT) {\n"
    "    n.y = 0.0;\n"
    "    n *= LIMIT / length(n);\n"
    "  }\n"
    "  gl_FragColor = vec4((n.x + 1.0) * 0.5, b.g, (n.z + 1.0) * 0.5, c.a);\n"
    "}\n";

// The ground lit by the sun from the composed maps: the normal's horizontal
// part in red and blue, the light factor (shadows) in green; the specular
// map's red is the strength, its green the exponent.
const char TERRAIN_VERTEX[] = GLSL_HEAD GLSL_LIGHT_VARYINGS
    "varying vec3 view;\n"
    "void main() {\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  view = (gl_ModelViewMatrix * gl_Vertex).xyz;\n" GLSL_LIGHT_SETUP
    "  ambient.a = min(ambient.a, 1.0);\n"
    "  gl_Position = ftransform();\n"
    "}\n";

const char TERRAIN_FRAGMENT[] = GLSL_HEAD
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "uniform sampler2D smap;\n"
    "varying vec3 view;\n" GLSL_LIGHT_VARYINGS GLSL_FOG GLSL_SUN_FACTORS
    "void main() {\n"
    "  vec2 at = gl_TexCoord[0].st;\n"
    "  vec4 m = texture2D(nmap, at);\n"
    "  float g = m.g;\n"
    "  float x = m.r * 2.0 - 1.0;\n"
    "  float z = m.b * 2.0 - 1.0;\n"
    "  vec3 n = normalize(gl_NormalMatrix * vec3(x, sqrt(max(0.0, 1.0 - z * z - x * x)), z));\n"
    "  vec2 k = sun_factors(n);\n"
    "  vec4 t = texture2D(tex, at);\n"
    "  vec4 s = texture2D(smap, at);\n"
    "  vec4 c = (ambient + diffuse * (k.x * g)) * t;\n"
    "  c.rgb += s.r * gl_LightSource[0].specular.rgb * pow(k.y, s.g * 128.0 + 0.125) * g;\n"
    "  c.a = t.a;\n"
    "  gl_FragColor = fogged(c);\n"
    "}\n";

}  // namespace

const ShaderText SHADER_TEXTS[SHADER_PROGRAM_COUNT] = {
    {"fixed", nullptr, nullptr},
    {"lit", LIT_VERTEX, LIT_FRAGMENT},
    {"env", ENV_VERTEX, ENV_FRAGMENT},
    {"norm_lit", NORM_LIT_VERTEX, NORM_LIT_FRAGMENT},
    {"norm_env", NORM_ENV_VERTEX, NORM_ENV_FRAGMENT},
    {"norm_spec_lit", NORM_LIT_VERTEX, NORM_SPEC_LIT_FRAGMENT},
    {"terrain_normals", TERRAIN_NORMALS_VERTEX, TERRAIN_NORMALS_FRAGMENT},
    {"terrain", TERRAIN_VERTEX, TERRAIN_FRAGMENT},
};

ShaderText shader_texts[SHADER_PROGRAM_COUNT] = {
    SHADER_TEXTS[0], SHADER_TEXTS[1], SHADER_TEXTS[2], SHADER_TEXTS[3],
    SHADER_TEXTS[4], SHADER_TEXTS[5], SHADER_TEXTS[6], SHADER_TEXTS[7],
};
