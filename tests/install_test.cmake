# Installs the build, stripped, into a fresh prefix, then runs the installed
# program, which must do just what the built one (PROGRAM) does, looks for
# its manual page there, checks that every user may run the one and read the
# other, and uninstalls it by the list of files that the install wrote.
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

# Modes that let every user run the program and read its page, whatever
# the umask.
function(expect_mode file mode)
  execute_process(COMMAND stat -c %a "${file}" OUTPUT_VARIABLE actual
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT actual STREQUAL mode)
    message(FATAL_ERROR "${file}: installed with mode ${actual}, not ${mode}")
  endif()
endfunction()
set(page "${PREFIX}/${MANDIR}/man1/word-list.1")
expect_mode("${PREFIX}/${BINDIR}/word-list" 755)
expect_mode("${page}" 644)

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

# As root, where an install under /usr/local is for everybody: another user
# runs the program and reads the page, from a prefix anyone can reach. Last,
# as this install writes install_manifest.txt anew.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  string(RANDOM LENGTH 12 suffix)
  set(shared "/tmp/word-list-install-test-${suffix}")
  # The directories the install makes follow the installer's umask, as
  # mkdir does; the files must not.
  execute_process(
    COMMAND sh -c "umask 022 && exec \"$0\" --install \"$1\" --config \"$2\" --prefix \"$3\""
      "${CMAKE_COMMAND}" "${BUILD_DIR}" "${CONFIG}" "${shared}"
    OUTPUT_QUIET RESULT_VARIABLE status)
  set(nobody setpriv --reuid=65534 --regid=65534 --clear-groups)
  execute_process(COMMAND ${nobody} ${EMULATOR} "${shared}/${BINDIR}/word-list"
    OUTPUT_VARIABLE out RESULT_VARIABLE run_status)
  execute_process(COMMAND ${nobody} cat "${shared}/${MANDIR}/man1/word-list.1"
    OUTPUT_QUIET RESULT_VARIABLE read_status)
  file(REMOVE_RECURSE "${shared}")
  if(NOT status EQUAL 0 OR NOT run_status EQUAL 0 OR NOT out STREQUAL expected
     OR NOT read_status EQUAL 0)
    message(FATAL_ERROR "another user: install ${status}, run ${run_status}, "
      "read the page ${read_status}; stdout:\n${out}")
  endif()
endif()
