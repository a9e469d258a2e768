// What the driver offers, probed once when the GL context exists: its
// identification strings, the extensions the game has paths for, the number
// of texture units, and the extension entry points the game calls through
// pointers. A missing entry point stays null and its feature flag off.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

struct GlCaps {
  const char* vendor;  // "NULL" when the driver gives no string
  const char* renderer;
  const char* version;
  const char* extensions;
  int version_major;  // "%d.%d" of the version string, 0 when it does not parse
  int version_minor;
  int has_generate_mipmap;     // GL_SGIS_generate_mipmap
  int has_framebuffer_object;  // GL_EXT_framebuffer_object
  int has_multitexture;        // GL_ARB_multitexture
  int has_fragment_shader;     // GL_ARB_fragment_shader
  int has_vertex_shader;       // GL_ARB_vertex_shader
  int texture_units;           // 1 without multitexture
  // Every drawing path tests this before touching a shader program or a
  // texture unit above 0. Off until the start-up has built the programs.
  int shaders_usable;
};

extern GlCaps gl_caps;

// The entry points, named as the driver exports them. Only those the game
// calls are fetched: the rest of each extension's family is never used.
struct GlProcs {
  PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
  PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
  PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB;
  PFNGLMULTITEXCOORD4FVARBPROC glMultiTexCoord4fvARB;
  PFNGLMULTITEXCOORD4IVARBPROC glMultiTexCoord4ivARB;
  PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
  PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
  PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
  PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
  PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
  PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT;
  PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
  PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;
  PFNGLUNIFORM1IARBPROC glUniform1iARB;
  PFNGLUNIFORM3FVARBPROC glUniform3fvARB;
  PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB;
  // What the shader build calls.
  PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
  PFNGLSHADERSOURCEARBPROC glShaderSourceARB;
  PFNGLCOMPILESHADERARBPROC glCompileShaderARB;
  PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
  PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
  PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
  PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
  PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
  PFNGLDETACHOBJECTARBPROC glDetachObjectARB;
  PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
};

extern GlProcs gl_procs;

// Fills gl_caps and gl_procs; the GL context must be current. Leaves
// shaders_usable as it was.
void gl_caps_probe();
// The part of the probe that needs no context: the four strings (a null
// one is recorded as "NULL"), the version numbers and the five extension
// flags. The texture units go back to 1.
void gl_caps_read_strings(const char* vendor, const char* renderer, const char* version, const char* extensions);
// The four identification lines of the log.
void gl_caps_log();

// 1 when the blank-separated extension list holds the name as a whole
// token; a name with a blank in it is never present.
int gl_extension_present(const char* extensions, const char* name);

// Fragment shaders and at least four texture units: the programs may be
// offered to the player.
int gl_shaders_available();
// The start-up's shader switch, right after the probe: shaders_usable
// becomes the "Use Shader Programs" setting (use_shader non-zero) and the
// driver's support, and when that holds, the result of build (the program
// build). Answers whether the ground takes its shader path, which also
// needs a "Shaders/..." ground texture method (ground_method_shaders).
int gl_shader_switch(int use_shader, int ground_method_shaders, int (*build)());
