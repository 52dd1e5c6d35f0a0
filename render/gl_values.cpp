// The record values must be OpenGL's own: they are handed to it unchanged.
#include "render/gl_values.h"

#include <GL/gl.h>

#include <type_traits>

static_assert(std::is_same_v<GlName, GLuint> && std::is_same_v<GlEnum, GLenum>);
static_assert(GlValue::Zero == GL_ZERO && GlValue::One == GL_ONE && GlValue::SrcColor == GL_SRC_COLOR && GlValue::SrcAlpha == GL_SRC_ALPHA &&
              GlValue::DstColor == GL_DST_COLOR && GlValue::Modulate == GL_MODULATE && GlValue::Replace == GL_REPLACE);
