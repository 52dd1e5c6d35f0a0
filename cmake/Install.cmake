# The install layout: the programs in bin/, Quoril's two files in share/gltolv/ (where
# the programs look after the working directory), a manual page for each program made
# from its own --man output, the desktop entry with an icon drawn from the production's
# logo, and the README and docs/ with the Debian copyright and changelog files in
# share/doc/gltolv/. cmake/Package.cmake turns the same layout into a Debian package.
include(GNUInstallDirs)
# Installing (and packaging) copies what the build made; it does not build every
# target first, tests and benchmarks included.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set_property(SOURCE ${CMAKE_SOURCE_DIR}/core/version.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS GLTOLV_VERSION="${PROJECT_VERSION}")

find_program(GZIP_PROGRAM gzip REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(GLTOLV_INSTALL_STAGE ${CMAKE_BINARY_DIR}/install-files)

# Manual pages, compressed as Debian wants them (-n: no name or time stamp inside).
set(_man_pages "")
foreach(program gltolv gltolv-tool)
  set(_page ${GLTOLV_INSTALL_STAGE}/${program}.1)
  add_custom_command(OUTPUT ${_page} ${_page}.gz
    COMMAND sh -c "\"$1\" --man > \"$2\"" sh $<TARGET_FILE:${program}> ${_page}
    COMMAND ${GZIP_PROGRAM} -9nf -k ${_page}
    DEPENDS ${program} VERBATIM COMMENT "Writing the manual page of ${program}")
  list(APPEND _man_pages ${_page}.gz)
endforeach()

# Icons in the sizes desktops ask for most.
set(_icon_sizes 48 128 256)
set(_icons "")
set(_logo ${CMAKE_BINARY_DIR}/production/pictures/logo.png)
set(_logo_mask ${CMAKE_BINARY_DIR}/production/pictures/logomask.grey.png)
foreach(size ${_icon_sizes})
  set(_icon ${GLTOLV_INSTALL_STAGE}/icon-${size}.png)
  add_custom_command(OUTPUT ${_icon}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/make_icon.py ${_logo} ${_logo_mask} ${size} ${_icon}
    DEPENDS ${_logo} ${_logo_mask} ${CMAKE_SOURCE_DIR}/cmake/make_icon.py
    VERBATIM COMMENT "Making the ${size}x${size} icon from the logo")
  list(APPEND _icons ${_icon})
endforeach()

# Debian's changelog for a package made here (a native one: changelog.gz), dated when
# CMake ran.
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(_changelog ${GLTOLV_INSTALL_STAGE}/changelog)
file(WRITE ${_changelog}.in
  "gltolv (${PROJECT_VERSION}) stable; urgency=medium\n\n"
  "  * Built from the project's sources.\n\n"
  " -- glTOLV developers <gltolv@example.org>  ${_changelog_date}\n")
configure_file(${_changelog}.in ${_changelog} COPYONLY)
add_custom_command(OUTPUT ${_changelog}.gz
  COMMAND ${GZIP_PROGRAM} -9nf -k ${_changelog}
  DEPENDS ${_changelog} VERBATIM COMMENT "Compressing the Debian changelog")

add_custom_target(install-files ALL DEPENDS ${_man_pages} ${_icons} ${_changelog}.gz)
add_dependencies(install-files production)

install(TARGETS gltolv gltolv-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/production/quoril.dat ${CMAKE_BINARY_DIR}/production/quoril.mp3
  DESTINATION ${CMAKE_INSTALL_DATADIR}/gltolv)
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/gltolv.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${_icon_sizes})
  install(FILES ${GLTOLV_INSTALL_STAGE}/icon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME gltolv.png)
endforeach()
set(_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/gltolv)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/copyright ${_changelog}.gz
  DESTINATION ${_doc_dir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${_doc_dir}/docs FILES_MATCHING PATTERN "*.md")
