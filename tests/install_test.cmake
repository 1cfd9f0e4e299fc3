# Installs the build, stripped, into a fresh prefix, then runs the installed
# program, which must do just what the built one (PROGRAM) does and have no
# symbol table left, looks for its manual page there, and, under each of
# several umasks, checks that every user may run the one and read the other
# while the directories the install made follow the umask, and uninstalls
# it by the list of files that the install wrote. BINDIR and MANDIR are the
# build's CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_MANDIR: the dev presets
# give unusual ones, with a space, so that a file put elsewhere shows.
#   cmake -D BUILD_DIR=... -D CONFIG=... -D PROGRAM=... -D PREFIX=... -D BINDIR=...
#         -D MANDIR=... -D VERSION=... -D READELF=... [-D EMULATOR=...]
#         -P install_test.cmake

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

# --strip leaves the installed program no symbol table, where the built
# one has one.
function(sections_of file into)
  execute_process(COMMAND "${READELF}" -SW "${file}" OUTPUT_VARIABLE sections
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} cannot read ${file}: ${status}")
  endif()
  set(${into} "${sections}" PARENT_SCOPE)
endfunction()
sections_of("${PROGRAM}" built)
sections_of("${PREFIX}/${BINDIR}/word-list" installed)
if(NOT built MATCHES " \\.symtab " OR installed MATCHES " \\.symtab ")
  message(FATAL_ERROR "installed word-list: not stripped of the symbol table the build has")
endif()

set(page "${PREFIX}/${MANDIR}/man1/word-list.1")
file(STRINGS "${page}" header LIMIT_COUNT 1)
if(NOT header MATCHES "^\\.TH WORD-LIST 1 .* \"word-list ${VERSION}\" ")
  message(FATAL_ERROR "${page}: no version ${VERSION} in its header: ${header}")
endif()

function(mode_of file into)
  execute_process(COMMAND stat -c %a "${file}" OUTPUT_VARIABLE mode
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${into} "${mode}" PARENT_SCOPE)
endfunction()
function(expect_mode file mode)
  mode_of("${file}" actual)
  if(NOT actual STREQUAL mode)
    message(FATAL_ERROR "${file}: installed with mode ${actual}, not ${mode}")
  endif()
endfunction()
# Under each umask (and the directory mode it gives mkdir), modes that let
# every user run the program and read its page, in directories the install
# made as mkdir would; then the list of files that the install wrote is
# all there is to remove.
foreach(umask_and_mode IN ITEMS 077:700 022:755 002:775 000:777)
  string(REPLACE ":" ";" umask_and_mode "${umask_and_mode}")
  list(GET umask_and_mode 0 umask)
  list(GET umask_and_mode 1 directory_mode)
  file(REMOVE_RECURSE "${PREFIX}")
  execute_process(
    COMMAND sh -c "umask \"$0\" && exec \"$1\" --install \"$2\" --config \"$3\" --prefix \"$4\""
      ${umask} "${CMAKE_COMMAND}" "${BUILD_DIR}" "${CONFIG}" "${PREFIX}"
    OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install under umask ${umask} failed: ${status}")
  endif()
  expect_mode("${PREFIX}/${BINDIR}/word-list" 755)
  # The page's own check, as every user must read it.
  mode_of("${page}" page_mode)
  if(NOT page_mode STREQUAL 644)
    message(FATAL_ERROR "${page}: installed with mode ${page_mode}, not 644")
  endif()
  foreach(dir IN ITEMS "${PREFIX}" "${PREFIX}/${BINDIR}" "${PREFIX}/${MANDIR}" "${PREFIX}/${MANDIR}/man1")
    expect_mode("${dir}" ${directory_mode})
  endforeach()

  file(STRINGS "${BUILD_DIR}/install_manifest.txt" written)
  file(REMOVE ${written})
  file(GLOB_RECURSE left "${PREFIX}/*")
  if(left)
    message(FATAL_ERROR "left after removing install_manifest.txt's files: ${left}")
  endif()
endforeach()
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
