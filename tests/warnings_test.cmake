# Each warning the developer build turns on (WARNINGS) earns its place: a
# fixture of its own in FIXTURES, named after it, that the build's compiler
# rejects with the whole list, as errors, and takes without that warning
# (turned off as well, where another of the list implies it, as Clang's
# -Wconversion does -Wsign-conversion). A warning dropped from the list
# leaves its fixture unclaimed, and one misspelt has none.
#   cmake -D COMPILER=... -D WARNINGS=... -D FIXTURES=... -P warnings_test.cmake

file(GLOB fixtures RELATIVE "${FIXTURES}" "${FIXTURES}/*.cpp")
set(fixed)
foreach(fixture IN LISTS fixtures)
  string(REGEX REPLACE "\\.cpp$" "" name "${fixture}")
  list(APPEND fixed "-W${name}")
endforeach()
set(claimed ${WARNINGS})
list(SORT fixed)
list(SORT claimed)
if(NOT fixed STREQUAL claimed)
  message(FATAL_ERROR "the build turns on ${claimed}; the fixtures are for ${fixed}")
endif()

foreach(warning IN LISTS WARNINGS)
  string(REGEX REPLACE "^-W" "" name "${warning}")
  set(others ${WARNINGS})
  list(REMOVE_ITEM others "${warning}")
  set(compile "${COMPILER}" -std=c++17 -fsyntax-only -Werror)
  execute_process(COMMAND ${compile} ${WARNINGS} "${FIXTURES}/${name}.cpp"
    RESULT_VARIABLE with ERROR_VARIABLE said)
  execute_process(COMMAND ${compile} ${others} "-Wno-${name}" "${FIXTURES}/${name}.cpp"
    RESULT_VARIABLE without ERROR_VARIABLE unsaid)
  if(with EQUAL 0 OR NOT without EQUAL 0)
    message(FATAL_ERROR "${name}.cpp: its build ends ${with} with ${warning}, "
      "${without} without it\n${said}${unsaid}")
  endif()
endforeach()
