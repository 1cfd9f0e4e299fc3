# Shared by the toolchain files beside it, each of which sets
# CMAKE_SYSTEM_PROCESSOR, word_list_triple (the GNU triple of Debian's cross
# compiler, g++-<triple>) and word_list_qemu (qemu-user's emulator) first.
#
# Programs built for the target run under qemu-user, with the cross C
# library as the root for the dynamic loader: CMake's try_run, ctest and the
# test suite all start them through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
# Each named with the Debian package that has it. The configuration stops at
# the first error, and CMake 3.25 then adds two of its own that come from
# stopping there (no build program, no compiler set): the first one counts.
find_program(word_list_cxx_path ${word_list_triple}-g++)
if(NOT word_list_cxx_path)
  message(FATAL_ERROR "No ${word_list_triple}-g++: install Debian's package g++-${word_list_triple}")
endif()
set(CMAKE_CXX_COMPILER ${word_list_cxx_path})

set(word_list_sysroot /usr/${word_list_triple})
find_program(word_list_qemu_path ${word_list_qemu})
if(NOT word_list_qemu_path)
  message(FATAL_ERROR "No ${word_list_qemu}, which runs the ${word_list_triple} programs here: "
    "install Debian's package qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${word_list_qemu_path} -L ${word_list_sysroot})

set(CMAKE_FIND_ROOT_PATH ${word_list_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
