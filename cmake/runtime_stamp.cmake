# Writes STAMP with the size and modification time of each file in FILES,
# but only when that changes, so that what links against FILES relinks
# exactly when one of them was replaced. A package manager may give a
# replaced file an older time than the last link (dpkg keeps the times the
# package was built with), so newer-than is not enough.
#   cmake -D STAMP=... -D FILES=a;b;... -P runtime_stamp.cmake
set(state "")
foreach(file IN LISTS FILES)
  file(SIZE "${file}" size)
  file(TIMESTAMP "${file}" time "%s" UTC)
  string(APPEND state "${file} ${size} ${time}\n")
endforeach()
set(old "")
if(EXISTS "${STAMP}")
  file(READ "${STAMP}" old)
endif()
if(NOT state STREQUAL old)
  file(WRITE "${STAMP}" "${state}")
endif()
