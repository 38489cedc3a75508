# The Debian packages, made by scripts/package with CPack: quorrel (the program, quorrel-bench and
# their pictures) and quorrel-dev (the engine's headers, libraries and CMake package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorrel)
set(CPACK_PACKAGE_VENDOR "Quorrel developers")
set(CPACK_PACKAGE_CONTACT "Quorrel developers <quorrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sprite-drawing benchmark and the small 2D engine it exercises")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME quorrel)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION games)
# dpkg-shlibdeps finds the libraries the programs link (SDL2, OpenGL, libpng, libjpeg-turbo,
# OpenJPEG, X11, the C and C++ runtimes); Mesa's drivers are loaded at run time, so they
# are named here.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libgl1-mesa-dri, libdecor-0-plugin-1-cairo")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Quorrel draws thousands of alpha-blended sprites through OpenGL 1.1 or DirectX 7 (on its own
software device) and shows the frames per second; quorrel-bench runs the same scene from scripts.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME quorrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "quorrel (= ${PROJECT_VERSION}), libsdl2-dev, libgl-dev, libx11-dev, libpng-dev, libjpeg62-turbo-dev, libopenjp2-7-dev, zlib1g-dev, pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "The engine of Quorrel for games of your own: find_package(Quorrel) gives the target Quorrel::engine.")

include(CPack)
