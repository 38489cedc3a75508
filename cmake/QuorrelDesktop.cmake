# What Linux desktops and Debian expect beside the programs: the menu entry, the icon in the
# hicolor theme, the software centres' metadata, manual pages made from the programs' --help and
# the README, bash completion for quorrel-bench, and each package's copyright and changelog.
# Included by QuorrelPackage.cmake, after the package's settings it reads.
if(WIN32)
  return()
endif()

set(quorrel_desktop_dir "${PROJECT_BINARY_DIR}/desktop")
file(MAKE_DIRECTORY "${quorrel_desktop_dir}")

# The menu entry is named after the AppStream ID, as software centres look it up.
configure_file("${PROJECT_SOURCE_DIR}/packaging/quorrel.desktop"
  "${quorrel_desktop_dir}/${QUORREL_APPSTREAM_ID}.desktop" COPYONLY)
install(FILES "${quorrel_desktop_dir}/${QUORREL_APPSTREAM_ID}.desktop"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)

foreach(size 16 32 48 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/assets/icons/quorrel-${size}.png"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quorrel.png COMPONENT runtime)
endforeach()

if(QUORREL_PACKAGE_HOMEPAGE)
  set(QUORREL_METAINFO_URL "\n  <url type=\"homepage\">${QUORREL_PACKAGE_HOMEPAGE}</url>")
else()
  set(QUORREL_METAINFO_URL "")
endif()
string(TIMESTAMP QUORREL_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file("${PROJECT_SOURCE_DIR}/packaging/quorrel.metainfo.xml.in"
  "${quorrel_desktop_dir}/${QUORREL_APPSTREAM_ID}.metainfo.xml" @ONLY)
install(FILES "${quorrel_desktop_dir}/${QUORREL_APPSTREAM_ID}.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT runtime)

install(FILES "${PROJECT_SOURCE_DIR}/packaging/quorrel-bench.bash"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quorrel-bench COMPONENT runtime)

# The manual pages, remade whenever the README, the generator or quorrel-bench (its --help) change.
set(quorrel_man_dir "${PROJECT_BINARY_DIR}/man")
file(MAKE_DIRECTORY "${quorrel_man_dir}")
set(quorrel_make_manpage "${PROJECT_SOURCE_DIR}/packaging/make_manpage.sh")
add_custom_command(OUTPUT "${quorrel_man_dir}/quorrel.1.gz"
  COMMAND bash "${quorrel_make_manpage}" "${quorrel_man_dir}/quorrel.1.gz" quorrel
          "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_VERSION}"
  DEPENDS "${quorrel_make_manpage}" "${PROJECT_SOURCE_DIR}/README.md" VERBATIM)
add_custom_command(OUTPUT "${quorrel_man_dir}/quorrel-bench.1.gz"
  COMMAND bash "${quorrel_make_manpage}" "${quorrel_man_dir}/quorrel-bench.1.gz" quorrel-bench
          $<TARGET_FILE:quorrel-bench> "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_VERSION}"
  DEPENDS "${quorrel_make_manpage}" "${PROJECT_SOURCE_DIR}/README.md" quorrel-bench VERBATIM)
add_custom_target(quorrel_manpages ALL
  DEPENDS "${quorrel_man_dir}/quorrel.1.gz" "${quorrel_man_dir}/quorrel-bench.1.gz")
install(FILES "${quorrel_man_dir}/quorrel.1.gz" "${quorrel_man_dir}/quorrel-bench.1.gz"
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

set(quorrel_doc_packages runtime:quorrel development:quorrel-dev)
if(QUORREL_SPLIT_DEBUG)
  list(APPEND quorrel_doc_packages debug:quorrel-dbgsym)
endif()

# The changelog's one entry closes no bug: these packages are the project's own, never uploaded
# to Debian, so there is no ITP bug for lintian's initial-upload-closes-no-bugs to look for.
foreach(component_package IN LISTS quorrel_doc_packages)
  string(REPLACE ":" ";" component_package "${component_package}")
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  file(WRITE "${quorrel_desktop_dir}/lintian/${package}"
    "# Built by the project for its users, not uploaded to Debian: there is no ITP bug to close.\n"
    "${package}: initial-upload-closes-no-bugs\n")
  install(FILES "${quorrel_desktop_dir}/lintian/${package}"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
endforeach()

# Each package's copyright and changelog, where Debian's policy puts them.
string(TIMESTAMP QUORREL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in" "${quorrel_desktop_dir}/changelog.Debian" @ONLY)
execute_process(COMMAND gzip -9n -f "${quorrel_desktop_dir}/changelog.Debian" RESULT_VARIABLE quorrel_gzip)
if(NOT quorrel_gzip EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${quorrel_desktop_dir}/changelog.Debian")
endif()
foreach(component_package IN LISTS quorrel_doc_packages)
  string(REPLACE ":" ";" component_package "${component_package}")
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright" "${quorrel_desktop_dir}/changelog.Debian.gz"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
