# runtime_stamp.cmake writes its stamp when a file's size or time changes,
# to an older time too, and leaves it alone otherwise. Every time is set
# explicitly, so that no case depends on when a second begins.
#   cmake -D SCRIPT=.../runtime_stamp.cmake -D DIR=... -P runtime_stamp_test.cmake

set(archive "${DIR}/libruntime.a")
set(stamp "${DIR}/runtime-files.stamp")
set(old 1000000000)  # 2001-09-09, long before any run of this test
set(built 1200000000)  # the archive's time as a package gives it
file(REMOVE_RECURSE "${DIR}")

function(run_stamp)
  execute_process(COMMAND "${CMAKE_COMMAND}" -D "STAMP=${stamp}" -D "FILES=${archive}"
    -P "${SCRIPT}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "runtime_stamp.cmake failed: ${status}")
  endif()
endfunction()

function(set_time file time)
  execute_process(COMMAND touch -d "@${time}" "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "touch failed: ${status}")
  endif()
endfunction()

# Runs the script on a stamp dated long ago, and checks whether it was
# written since.
function(expect_written expected what)
  set_time("${stamp}" ${old})
  run_stamp()
  file(TIMESTAMP "${stamp}" time "%s" UTC)
  if(time EQUAL old)
    set(written NO)
  else()
    set(written YES)
  endif()
  if(NOT written STREQUAL expected)
    message(FATAL_ERROR "stamp written: ${written}, expected ${expected}, ${what}")
  endif()
endfunction()

file(WRITE "${archive}" "archive")
set_time("${archive}" ${built})
run_stamp()
expect_written(NO "with nothing changed")
file(APPEND "${archive}" " grown")
set_time("${archive}" ${built})
expect_written(YES "after the archive's size changed, at the same time")
math(EXPR older "${built} - 1")
set_time("${archive}" ${older})
expect_written(YES "after the archive got an older time")
set_time("${archive}" ${built})
expect_written(YES "after the archive got a newer time")
expect_written(NO "with nothing changed since")
file(REMOVE_RECURSE "${DIR}")
