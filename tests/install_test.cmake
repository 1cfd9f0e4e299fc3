# Installs the build, stripped, into a fresh prefix, then runs the installed
# program, which must do just what the built one (PROGRAM) does, looks for
# its manual page there, and uninstalls it by the list of files that the
# install wrote.
#   cmake -D BUILD_DIR=... -D CONFIG=... -D PROGRAM=... -D PREFIX=... -D BINDIR=...
#         -D MANDIR=... -D VERSION=... [-D EMULATOR=...] -P install_test.cmake

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${PREFIX}"
    --strip
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

execute_process(COMMAND ${EMULATOR} "${PREFIX}/${BINDIR}/word-list" extra arguments
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" OUTPUT_VARIABLE expected)
if(NOT status EQUAL 0 OR NOT out STREQUAL expected OR NOT err STREQUAL "")
  message(FATAL_ERROR
    "installed word-list: status ${status}\nstdout:\n${out}\nstderr:\n${err}")
endif()

set(page "${PREFIX}/${MANDIR}/man1/word-list.1")
file(STRINGS "${page}" header LIMIT_COUNT 1)
if(NOT header MATCHES "^\\.TH WORD-LIST 1 .* \"word-list ${VERSION}\" ")
  message(FATAL_ERROR "${page}: no version ${VERSION} in its header: ${header}")
endif()

file(STRINGS "${BUILD_DIR}/install_manifest.txt" installed)
file(REMOVE ${installed})
file(GLOB_RECURSE left "${PREFIX}/*")
if(left)
  message(FATAL_ERROR "left after removing install_manifest.txt's files: ${left}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
