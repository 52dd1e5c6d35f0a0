# All outside libraries come from Debian packages installed by scripts/setup.sh.
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLUT REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Threads REQUIRED)
find_package(X11 REQUIRED)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
find_library(MP3LAME_LIBRARY mp3lame REQUIRED)
find_path(MP3LAME_INCLUDE_DIR lame/lame.h REQUIRED)
# FLTK's own CMake package insists on the fluid program; the library alone is enough.
find_library(FLTK_LIBRARY fltk REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)

add_library(gltolv_deps INTERFACE)
target_link_libraries(gltolv_deps INTERFACE
  OpenGL::GL OpenGL::GLU OpenGL::GLX GLUT::GLUT ZLIB::ZLIB PNG::PNG
  PkgConfig::MPG123 PkgConfig::SDL2 PkgConfig::KISSFFT
  ${MP3LAME_LIBRARY} ${FLTK_LIBRARY} X11::X11 X11::Xrandr X11::Xss X11::Xext Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(gltolv_deps INTERFACE ${MP3LAME_INCLUDE_DIR} ${FLTK_INCLUDE_DIR})
