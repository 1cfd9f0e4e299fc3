# Debian's ppc64el cross compiler, with qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(word_list_triple powerpc64le-linux-gnu)
set(word_list_qemu qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
