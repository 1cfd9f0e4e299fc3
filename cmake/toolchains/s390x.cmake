# Debian's s390x cross compiler, with qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(word_list_triple s390x-linux-gnu)
set(word_list_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
