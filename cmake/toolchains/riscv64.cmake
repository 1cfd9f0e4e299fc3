# Debian's riscv64 cross compiler, with qemu-user.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(word_list_triple riscv64-linux-gnu)
set(word_list_qemu qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
