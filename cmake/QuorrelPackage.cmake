# The Debian packages, made by scripts/package with CPack: quorrel (the program, quorrel-bench and
# their pictures, menu entry, icon, manual pages and completion), quorrel-dbgsym (the programs'
# debugging symbols, which quorrel's stripped binaries leave out) and quorrel-dev (the engine's
# headers, libraries and CMake package).

# ---- Settings of the build --------------------------------------------------------------------

# The packages' maintainer, "Name <address>". Unless set, it is the person who builds: Debian's
# DEBFULLNAME and DEBEMAIL, else the git identity (user.name, user.email) of the source folder,
# else the author of the commit being packaged. Never an invented address: when none of these
# exists the setting stays empty and CPack refuses to pack until it is given.
if(NOT DEFINED CACHE{QUORREL_PACKAGE_MAINTAINER})
  set(quorrel_maintainer "")
  if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
    set(quorrel_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" config user.name
        OUTPUT_VARIABLE git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" config user.email
        OUTPUT_VARIABLE git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT git_name OR NOT git_email)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%an%n%ae
          OUTPUT_VARIABLE git_author OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        string(REPLACE "\n" ";" git_author "${git_author}")
        list(LENGTH git_author git_author_lines)
        if(git_author_lines EQUAL 2)
          list(GET git_author 0 git_name)
          list(GET git_author 1 git_email)
        endif()
      endif()
      if(git_name AND git_email)
        set(quorrel_maintainer "${git_name} <${git_email}>")
      endif()
    endif()
  endif()
  set(QUORREL_PACKAGE_MAINTAINER "${quorrel_maintainer}" CACHE STRING
    "Maintainer of the Debian packages, \"Name <address>\" (default: DEBFULLNAME/DEBEMAIL, git's identity)")
endif()
if(NOT QUORREL_PACKAGE_MAINTAINER)
  message(WARNING "No maintainer for the Debian packages: set -DQUORREL_PACKAGE_MAINTAINER=\"Name <address>\" "
    "(or DEBFULLNAME and DEBEMAIL) before packing.")
endif()
# The project's web page, for the packages' Homepage field and the software centres. Quorrel has
# none of its own yet, so by default the field is left out rather than pointing anywhere made up.
set(QUORREL_PACKAGE_HOMEPAGE "" CACHE STRING "Homepage of the Debian packages and AppStream metadata (default: none)")
# The AppStream ID, which also names the menu entry: reverse-DNS of the homepage's host (GitHub's
# io.github.OWNER.REPO for its pages), or plain quorrel without a homepage.
if(NOT DEFINED CACHE{QUORREL_APPSTREAM_ID})
  set(quorrel_id quorrel)
  if(QUORREL_PACKAGE_HOMEPAGE MATCHES "^https?://github\\.com/([^/]+)/([^/]+)")
    set(quorrel_id "io.github.${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
  elseif(QUORREL_PACKAGE_HOMEPAGE MATCHES "^https?://([^/:]+)")
    string(REPLACE "." ";" host_labels "${CMAKE_MATCH_1}")
    list(REVERSE host_labels)
    list(REMOVE_ITEM host_labels www)
    list(JOIN host_labels "." quorrel_id)
    set(quorrel_id "${quorrel_id}.quorrel")
  endif()
  string(TOLOWER "${quorrel_id}" quorrel_id)
  set(QUORREL_APPSTREAM_ID "${quorrel_id}" CACHE STRING "AppStream ID, also the menu entry's file name")
endif()

# ---- The packages -----------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorrel)
set(CPACK_PACKAGE_VENDOR "Quorrel developers")
set(CPACK_PACKAGE_CONTACT "${QUORREL_PACKAGE_MAINTAINER}")
if(QUORREL_PACKAGE_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORREL_PACKAGE_MAINTAINER}")
endif()
if(QUORREL_PACKAGE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORREL_PACKAGE_HOMEPAGE}")
endif()
# Each package's description starts with its own synopsis line. CPack puts a package-wide summary
# in front of every description unless that summary is CPack's default, so none is set.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The first Debian revision of this version: the packages' changelog is changelog.Debian.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(QUORREL_DEBIAN_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(QUORREL_SPLIT_DEBUG)
  list(APPEND CPACK_COMPONENTS_ALL debug)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME quorrel)
# A benchmark of drawing: Debian's games section is for games, which install into /usr/games.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
# dpkg-shlibdeps finds the libraries the programs link (SDL2, OpenGL, libpng, libjpeg-turbo,
# OpenJPEG, X11, the C and C++ runtimes); Mesa's drivers are loaded at run time, so they
# are named here.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libgl1-mesa-dri, libdecor-0-plugin-1-cairo")
# Debian's extended descriptions keep their lines under 80 characters.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "sprite-drawing benchmark and the small 2D engine it exercises
Quorrel draws thousands of alpha-blended sprites through OpenGL 1.1 or
DirectX 7 (on its own software device) and shows the frames per second;
quorrel-bench runs the same scene from scripts.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME quorrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "quorrel (= ${QUORREL_DEBIAN_VERSION}), libsdl2-dev, libgl-dev, libx11-dev, libpng-dev, libjpeg62-turbo-dev, libopenjp2-7-dev, zlib1g-dev, pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "2D engine of the Quorrel sprite benchmark, for games of your own
Its headers, static libraries and CMake package: find_package(Quorrel)
gives the target Quorrel::engine.")

# The programs' debugging symbols, which QUORREL_SPLIT_DEBUG takes out of them (QuorrelInstall.cmake),
# named and described as Debian names its automatic debug packages.
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME quorrel-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "quorrel (= ${QUORREL_DEBIAN_VERSION})")
set(CPACK_COMPONENT_DEBUG_DESCRIPTION "debug symbols for quorrel
The debugging symbols of quorrel and quorrel-bench, found by gdb through
their build IDs.")

include(CPack)
include(${CMAKE_CURRENT_LIST_DIR}/QuorrelDesktop.cmake)
