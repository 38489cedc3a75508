# Run at install time for QUORREL_SPLIT_DEBUG builds, as Debian's packages split their programs:
# with quorrel_split_mode "strip" it strips the installed programs (keeping their build IDs); with
# "keep" it writes each program's debugging symbols, by build ID, to lib/debug/.build-id, where gdb
# looks for them. Set: quorrel_split_mode, quorrel_programs (installed paths for "strip", built ones
# for "keep").
foreach(program IN LISTS quorrel_programs)
  if(quorrel_split_mode STREQUAL "strip")
    set(installed "$ENV{DESTDIR}${program}")
    execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note "${installed}"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not strip ${installed}")
    endif()
  else()
    execute_process(COMMAND readelf -n "${program}" OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
    if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
      message(FATAL_ERROR "${program} has no build ID to file its debugging symbols under")
    endif()
    set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}")
    set(symbols "${folder}/${CMAKE_MATCH_2}.debug")
    file(MAKE_DIRECTORY "${folder}")
    message(STATUS "Installing: ${symbols}")
    execute_process(COMMAND objcopy --only-keep-debug --compress-debug-sections "${program}" "${symbols}"
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not write ${symbols}")
    endif()
    file(CHMOD "${symbols}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
