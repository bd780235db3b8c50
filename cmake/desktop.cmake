# The desktop program: the embedded front-end, the GTK/WebKitGTK shell and
# build/pelvaro-pos.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
# Xlib itself: the program's handler of a lost display.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# Build-time packer: compresses the front-end's files with Brotli and writes
# the asset table with the script hashes.
add_executable(pelvaro-embed-assets apps/embed_assets.cpp)
target_link_libraries(pelvaro-embed-assets PRIVATE pelvaro_core PkgConfig::BROTLIENC)

# The built front-end when it is there, else the small stand-in page kept in
# the repository. The packer decides at every build and rewrites its output
# only when the files changed.
set(PELVARO_FRONTEND_DIST ${CMAKE_SOURCE_DIR}/frontend/dist)
set(PELVARO_PLACEHOLDER_DIST ${CMAKE_SOURCE_DIR}/src/shell/placeholder_dist)
set(PELVARO_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
set(PELVARO_ASSETS_BIN ${CMAKE_BINARY_DIR}/generated/embedded_assets.bin)
# The packer lists what it read in a depfile, so a build with an unchanged
# front-end runs no step.
set(PELVARO_ASSETS_DEPFILE ${CMAKE_BINARY_DIR}/generated/embedded_assets.d)
add_custom_command(
  OUTPUT ${PELVARO_ASSETS_CPP} ${PELVARO_ASSETS_BIN}
  COMMAND pelvaro-embed-assets ${PELVARO_ASSETS_CPP} ${PELVARO_ASSETS_BIN}
          ${PELVARO_FRONTEND_DIST} ${PELVARO_PLACEHOLDER_DIST} ${PELVARO_ASSETS_DEPFILE}
  DEPENDS pelvaro-embed-assets
  DEPFILE ${PELVARO_ASSETS_DEPFILE}
  COMMENT "Embedding the front-end"
  VERBATIM)
add_custom_target(pelvaro_embed_front_end ALL DEPENDS ${PELVARO_ASSETS_CPP} ${PELVARO_ASSETS_BIN})
add_library(pelvaro_assets STATIC ${PELVARO_ASSETS_CPP})
set_source_files_properties(${PELVARO_ASSETS_CPP} PROPERTIES OBJECT_DEPENDS ${PELVARO_ASSETS_BIN})
add_dependencies(pelvaro_assets pelvaro_embed_front_end)
# Only the core's headers: the program (or a test) links the core it runs on.
target_link_libraries(pelvaro_assets PUBLIC pelvaro_core_settings)

# The window system's side of the shell and of the platform layer.
file(GLOB_RECURSE PELVARO_DESKTOP_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/shell/desktop/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/desktop/*.cpp)
add_library(pelvaro_desktop STATIC ${PELVARO_DESKTOP_SOURCES})
target_link_libraries(pelvaro_desktop PUBLIC pelvaro_core PkgConfig::GTK3 PkgConfig::WEBKIT PkgConfig::X11)

add_executable(pelvaro-pos apps/pelvaro_pos.cpp)
target_link_libraries(pelvaro-pos PRIVATE pelvaro_desktop pelvaro_assets)
