# The Debian package (scripts/package.sh runs CPack with it): the install layout of
# cmake/Install.cmake, binaries stripped, the libraries it needs worked out from the
# binaries by dpkg-shlibdeps, and the programs the player starts itself recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gltolv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "glTOLV developers <gltolv@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a display the player starts Xvfb, software rendering needs Mesa's drivers,
# and exports are encoded by ffmpeg.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb, libgl1-mesa-dri, ffmpeg")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-dejavu-core")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time demo player with the production Quoril")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "glTOLV plays one audiovisual production from start to end: procedurally\n"
  "generated textures, packed pictures, sprites, feedback picture effects and\n"
  "3D scenes, driven frame by frame by a timeline script and kept in step with\n"
  "the music. The package holds the player, the production's data and music,\n"
  "and gltolv-tool, which builds and inspects a production's files.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The whole install layout of this build goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};gltolv;ALL;/")
include(CPack)
