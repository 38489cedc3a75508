# Run at every build (cmake -P): writes OUTPUT with the program's version, git's description of
# SOURCE_DIR, and rewrites it only when that changed, so an unchanged tree relinks nothing.
# Outside a git checkout (a source archive, no git) the version is FALLBACK, marked as such.
execute_process(COMMAND git describe --tags --always --dirty
                WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE version RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT result EQUAL 0 OR version STREQUAL "")
  set(version "${FALLBACK} (not built from git)")
endif()
string(REGEX REPLACE "[\"\\\\]" "" version "${version}")
set(text "// Written by tools/BuildVersion.cmake at build time.\n#include \"tools/BuildVersion.h\"\n\nconst char* BuildVersion() {\n    return \"${version}\";\n}\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
