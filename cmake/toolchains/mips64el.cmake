# Debian's mips64el cross compiler, with qemu-user.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(word_list_triple mips64el-linux-gnuabi64)
set(word_list_qemu qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
