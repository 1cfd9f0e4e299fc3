# Debian's aarch64 cross compiler, with qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(word_list_triple aarch64-linux-gnu)
set(word_list_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
