// Texture names, blend factors and texture modes as the 3D records keep them: the
// numbers OpenGL gives them, without its header, so that the loader and the tools
// that read the records need no OpenGL. render/gl_values.cpp checks each against
// the header.
#pragma once
#include <cstdint>

using GlName = uint32_t;  // a texture name (GLuint)
using GlEnum = uint32_t;  // a blend factor or texture mode (GLenum)

namespace GlValue {
constexpr GlEnum Zero = 0x0000;
constexpr GlEnum One = 0x0001;
constexpr GlEnum SrcColor = 0x0300;
constexpr GlEnum SrcAlpha = 0x0302;
constexpr GlEnum DstColor = 0x0306;
constexpr GlEnum Modulate = 0x2100;
constexpr GlEnum Replace = 0x1E01;
}  // namespace GlValue
