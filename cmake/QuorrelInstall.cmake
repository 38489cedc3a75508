# Installation: the program and its pictures in one folder, links to the executables in bin, and
# the engine as a CMake package (Quorrel::engine) from the installed tree and from the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The program finds its pictures and settings in its own folder, so they sit together; the
# executables resolve the links in bin to reach it.
set(QUORREL_INSTALL_PROGRAMDIR "lib/quorrel" CACHE STRING
    "Folder, under the prefix, of the executables and their pictures")
set(QUORREL_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Quorrel" CACHE STRING
    "Folder, under the prefix, of the engine's CMake package")

# ---- The engine as a library ----------------------------------------------------------------

# What a game links: the engine, the bitmap text and the platform under them.
add_library(quorrel_public INTERFACE)
set_target_properties(quorrel_public PROPERTIES EXPORT_NAME engine)
target_link_libraries(quorrel_public INTERFACE quorrel_text quorrel_engine quorrel_platform)
target_include_directories(quorrel_public INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/quorrel>)
add_library(Quorrel::engine ALIAS quorrel_public)

# The public headers and every header they include, kept in their source folders so that their
# own includes resolve. tests/project/install_check.sh compiles each against the install alone.
set(QUORREL_PUBLIC_HEADERS
  engine/window/KWindow.h
  engine/window/KEvent.h
  engine/graphic/KGraphic.h
  engine/core/KResource.h
  engine/core/KList.h
  engine/core/KObjectListable.h
  engine/core/KObjectBase.h
  engine/core/Clock.h
  app/BitmapFont.h
  platform/shared/Types.h)

# ---- Install rules --------------------------------------------------------------------------

# A project that adds Quorrel as a subdirectory installs its own things, not Quorrel's.
if(NOT QUORREL_INSTALL)
  return()
endif()

install(TARGETS quorrel quorrel-bench RUNTIME DESTINATION ${QUORREL_INSTALL_PROGRAMDIR} COMPONENT runtime)

# As Debian ships programs: stripped, their debugging symbols in a package of their own (the
# component debug, quorrel-dbgsym). scripts/package turns it on, with -g.
option(QUORREL_SPLIT_DEBUG "Install the programs stripped, their debugging symbols as the component debug" OFF)
if(QUORREL_SPLIT_DEBUG AND NOT WIN32)
  set(quorrel_installed_programs
    "\${CMAKE_INSTALL_PREFIX}/${QUORREL_INSTALL_PROGRAMDIR}/$<TARGET_FILE_NAME:quorrel>"
    "\${CMAKE_INSTALL_PREFIX}/${QUORREL_INSTALL_PROGRAMDIR}/$<TARGET_FILE_NAME:quorrel-bench>")
  install(CODE "set(quorrel_split_mode strip)
    set(quorrel_programs \"${quorrel_installed_programs}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/QuorrelSplitDebug.cmake\")" COMPONENT runtime)
  install(CODE "set(quorrel_split_mode keep)
    set(quorrel_programs \"$<TARGET_FILE:quorrel>;$<TARGET_FILE:quorrel-bench>\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/QuorrelSplitDebug.cmake\")" COMPONENT debug)
endif()
if(QUORREL_ASSETS)
  install(FILES ${QUORREL_ASSETS} DESTINATION ${QUORREL_INSTALL_PROGRAMDIR} COMPONENT runtime)
endif()
# The frames quorrel-bench --validate holds OpenGL to where it draws otherwise than DirectX.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/scenes/references/
  DESTINATION ${QUORREL_INSTALL_PROGRAMDIR}/scene-references COMPONENT runtime)

# Relative links, so the installed tree can move (a staging prefix, a package's root).
file(RELATIVE_PATH quorrel_links_to "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${QUORREL_INSTALL_PROGRAMDIR}")
set(quorrel_links "${PROJECT_BINARY_DIR}/install-links")
file(MAKE_DIRECTORY "${quorrel_links}")
foreach(program quorrel quorrel-bench)
  file(CREATE_LINK "${quorrel_links_to}/${program}" "${quorrel_links}/${program}" SYMBOLIC)
  install(FILES "${quorrel_links}/${program}" DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endforeach()

install(TARGETS quorrel_public quorrel_text quorrel_engine quorrel_platform EXPORT QuorrelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
foreach(header ${QUORREL_PUBLIC_HEADERS})
  get_filename_component(folder "${header}" DIRECTORY)
  install(FILES "${PROJECT_SOURCE_DIR}/${header}"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/quorrel/${folder}" COMPONENT development)
endforeach()
install(EXPORT QuorrelTargets NAMESPACE Quorrel:: DESTINATION ${QUORREL_INSTALL_CMAKEDIR}
  COMPONENT development)

write_basic_package_version_file("${PROJECT_BINARY_DIR}/QuorrelConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)

# The installed package: its pictures are the program's.
set(QUORREL_CONFIG_ASSETS_DIR "${QUORREL_INSTALL_PROGRAMDIR}")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/QuorrelConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/install-config/QuorrelConfig.cmake"
  INSTALL_DESTINATION ${QUORREL_INSTALL_CMAKEDIR}
  PATH_VARS QUORREL_CONFIG_ASSETS_DIR)
install(FILES "${PROJECT_BINARY_DIR}/install-config/QuorrelConfig.cmake"
  "${PROJECT_BINARY_DIR}/QuorrelConfigVersion.cmake"
  DESTINATION ${QUORREL_INSTALL_CMAKEDIR} COMPONENT development)

# The build tree as a package (Quorrel_DIR=<build folder>): the same targets, the source folder's
# headers and pictures. A game built on it also gets the build's warnings and sanitizers, which
# the installed package leaves out.
export(TARGETS quorrel_public quorrel_text quorrel_engine quorrel_platform quorrel_options NAMESPACE Quorrel::
  FILE "${PROJECT_BINARY_DIR}/QuorrelTargets.cmake")
set(QUORREL_CONFIG_ASSETS_DIR "${PROJECT_SOURCE_DIR}/assets")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/QuorrelConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/QuorrelConfig.cmake"
  INSTALL_DESTINATION "${PROJECT_BINARY_DIR}"
  INSTALL_PREFIX "${PROJECT_BINARY_DIR}"
  PATH_VARS QUORREL_CONFIG_ASSETS_DIR)
