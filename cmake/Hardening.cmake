# How the program's executables are compiled and linked: hardened, and, for
# a fast start, static-pie, or where that does not link, a PIE with the C++
# runtime inside it.

include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)
include(CheckPIESupported)

option(WORD_LIST_HARDENED
  "Compile and link word-list as a position-independent executable with stack protection, _FORTIFY_SOURCE and full RELRO"
  OFF)
option(WORD_LIST_STATIC_PIE
  "Link word-list static-pie, so that it starts without a dynamic loader (falls back to a PIE with the C++ runtime linked in where that does not work)"
  OFF)

if(WORD_LIST_STATIC_PIE)
  # Some linkers (Debian 12's for aarch64 and s390x) only warn that they
  # ignore the flag, so the check is for the warning.
  set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("int main() { return 0; }" WORD_LIST_PACKED_RELOCS
    FAIL_REGEX "pack-relative-relocs")
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)

  # Almost all of a dynamically linked run is the loader binding the C++
  # runtime. Static-pie drops the loader; packed relative relocations, where
  # the linker makes them, and dropping unused sections shrink what is left
  # to relocate at start.
  set(word_list_static_pie_link_options -static-pie -Wl,--gc-sections)
  if(WORD_LIST_PACKED_RELOCS)
    list(APPEND word_list_static_pie_link_options -Wl,-z,pack-relative-relocs)
  endif()

  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${word_list_static_pie_link_options})
  set(CMAKE_REQUIRED_QUIET ON)
  # Checks what the linker made, not the flags: some flag mixes give an
  # ordinary dynamic executable. No AT_BASE means no program interpreter was
  # loaded; ET_DYN means the executable is position-independent.
  check_cxx_source_runs([[
    #include <elf.h>
    #include <link.h>
    #include <sys/auxv.h>
    #include <iostream>
    extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));
    int main() {
        std::cout << std::flush;
        return getauxval(AT_BASE) == 0 && __ehdr_start.e_type == ET_DYN ? 0 : 1;
    }
  ]] WORD_LIST_STATIC_PIE_RUNS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
  set(word_list_link_libraries "")
  if(WORD_LIST_STATIC_PIE_RUNS)
    message(STATUS "word-list: linking static-pie")
    set(word_list_link_options ${word_list_static_pie_link_options})
  else()
    # Debian 12's C library has no static-pie start-up (rcrt1.o) for
    # ppc64el, s390x, riscv64 or mips64el. A PIE with libstdc++ and libgcc
    # linked in leaves the loader only the C library to bind, and hiding
    # their symbols turns most of their relocations into relative ones,
    # which need no lookup. Packed relocations are left out: those linkers
    # ignore them, or on ppc64el make the start slower.
    message(WARNING "word-list: a static-pie program does not link and run here; "
      "linking a PIE with the C++ runtime inside it instead")
    set(word_list_link_options
      -static-libstdc++ -static-libgcc -Wl,--gc-sections -Wl,--exclude-libs,ALL)

    set(CMAKE_REQUIRED_QUIET ON)
    # libstdc++.a's references to libm come from sections the link drops, yet
    # they keep libm.so.6 needed, and loading it is a large share of the
    # start that is left: g++'s own libraries but -lm, where they link.
    set(word_list_without_libm -Wl,-Bstatic -lstdc++ -Wl,-Bdynamic -lgcc -lgcc_eh -lc -lgcc -lgcc_eh)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${word_list_link_options} -nodefaultlibs)
    set(CMAKE_REQUIRED_LIBRARIES ${word_list_without_libm})
    check_cxx_source_compiles("#include <iostream>\nint main() { std::cout << 0 << std::endl; }"
      WORD_LIST_WITHOUT_LIBM)
    if(WORD_LIST_WITHOUT_LIBM)
      list(APPEND word_list_link_options -nodefaultlibs)
      set(word_list_link_libraries ${word_list_without_libm})
    endif()
    # Undefined weak symbols resolved at link time, not looked up at start
    # (fewer relocations on ppc64el); the other linkers only warn that they
    # ignore it.
    set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,nodynamic-undefined-weak)
    unset(CMAKE_REQUIRED_LIBRARIES)
    check_cxx_source_compiles("int main() { return 0; }" WORD_LIST_NO_DYNAMIC_UNDEFINED_WEAK
      FAIL_REGEX "nodynamic-undefined-weak")
    if(WORD_LIST_NO_DYNAMIC_UNDEFINED_WEAK)
      list(APPEND word_list_link_options -Wl,-z,nodynamic-undefined-weak)
    endif()
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_QUIET)
  endif()

  # The program carries the runtimes it links statically inside it, so it
  # must be relinked when an update replaces one of their files. Which those
  # are, the linker says: a trial link with the same options lists every
  # file it reads. Which files those are follows from the options alone, so
  # an empty program serves, and each configure compiles no main.cpp. The
  # archives and objects among them, but the trial's own, are what the stamp
  # watches.
  try_compile(word_list_trace_linked
    SOURCE_FROM_CONTENT trace.cpp "int main() { return 0; }"
    NO_CACHE
    LINK_OPTIONS ${word_list_link_options} -Wl,--trace
    LINK_LIBRARIES ${word_list_link_libraries}
    OUTPUT_VARIABLE trace)
  if(NOT word_list_trace_linked)
    message(FATAL_ERROR "word-list: the trial link that lists the runtime files failed:\n${trace}")
  endif()
  set(word_list_runtime_files "")
  string(REGEX MATCHALL "(^|\n)/[^\n]*\\.[ao](\n|$)" traced "${trace}")
  foreach(line IN LISTS traced)
    string(STRIP "${line}" file)
    file(REAL_PATH "${file}" file)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${file}" own)
    if(NOT own)
      list(APPEND word_list_runtime_files "${file}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES word_list_runtime_files)
  set(word_list_runtime_stamp ${PROJECT_BINARY_DIR}/runtime-files.stamp)
  add_custom_target(word-list-runtime-files
    COMMAND ${CMAKE_COMMAND} -D STAMP=${word_list_runtime_stamp}
      "-D FILES=${word_list_runtime_files}" -P ${CMAKE_CURRENT_LIST_DIR}/runtime_stamp.cmake
    BYPRODUCTS ${word_list_runtime_stamp}
    COMMENT "Checking the runtime archives linked in"
    VERBATIM)
endif()

if(WORD_LIST_HARDENED OR (WORD_LIST_STATIC_PIE AND NOT WORD_LIST_STATIC_PIE_RUNS))
  check_pie_supported()
endif()

# A compiler may set its own level.
set(word_list_fortify -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
if(WORD_LIST_HARDENED)
  # _FORTIFY_SOURCE does nothing unless the optimiser runs, so a build type
  # whose flags leave it off (Debug, or None without an -O) would make a
  # program without a protection it claims: the configuration stops
  # instead. Checked afresh on every configure, as the flags may have
  # changed. A multi-configuration generator has no one build type to check.
  get_property(word_list_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(word_list_multi_config)
    message(FATAL_ERROR "WORD_LIST_HARDENED needs a single-configuration generator, such as "
      "Ninja or Unix Makefiles, so that its build type's flags can be checked")
  endif()
  # As flags, in this order: definitions would come first.
  list(JOIN word_list_fortify " " CMAKE_REQUIRED_FLAGS)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_TRY_COMPILE_CONFIGURATION "${CMAKE_BUILD_TYPE}")
  unset(WORD_LIST_FORTIFIED CACHE)
  check_cxx_source_compiles([[
    #include <cstdio>
    #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 2
    #error _FORTIFY_SOURCE=2 has no effect
    #endif
    int main() { return 0; }
  ]] WORD_LIST_FORTIFIED)
  if(NOT WORD_LIST_FORTIFIED)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" upper)
    message(FATAL_ERROR "WORD_LIST_HARDENED needs the optimiser, for _FORTIFY_SOURCE, and the "
      "build type \"${CMAKE_BUILD_TYPE}\" compiles without it (CMAKE_CXX_FLAGS: "
      "\"${CMAKE_CXX_FLAGS}\", CMAKE_CXX_FLAGS_${upper}: \"${CMAKE_CXX_FLAGS_${upper}}\"): "
      "choose Release, RelWithDebInfo or MinSizeRel, or add an -O option")
  endif()
  unset(WORD_LIST_FORTIFIED CACHE)
  unset(CMAKE_TRY_COMPILE_CONFIGURATION)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_QUIET)
endif()

function(word_list_harden target)
  if(WORD_LIST_HARDENED)
    target_compile_options(${target} PRIVATE
      -fstack-protector-strong -fstack-clash-protection ${word_list_fortify})
    target_link_options(${target} PRIVATE
      LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
  endif()
  if(WORD_LIST_STATIC_PIE AND WORD_LIST_STATIC_PIE_RUNS)
    # Not POSITION_INDEPENDENT_CODE: CMake would add -pie to the link, and
    # GCC makes a dynamic executable of -static-pie followed by -pie.
    target_compile_options(${target} PRIVATE -fPIE)
  elseif(WORD_LIST_HARDENED OR WORD_LIST_STATIC_PIE)
    set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
  endif()
  if(WORD_LIST_STATIC_PIE)
    target_link_options(${target} PRIVATE ${word_list_link_options})
    target_link_libraries(${target} PRIVATE ${word_list_link_libraries})
    add_dependencies(${target} word-list-runtime-files)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${word_list_runtime_stamp})
  endif()
endfunction()

# TARGET-hardening-probe: cmake/hardening_probe.cpp compiled with TARGET's
# own compile flags, as set so far, and beside it the same without
# stack-clash protection, for the hardening checks (tools/common.sh). Built
# only on request.
function(word_list_add_hardening_probe target)
  foreach(probe IN ITEMS ${target}-hardening-probe
                         ${target}-hardening-probe-without-clash-protection)
    add_library(${probe} OBJECT EXCLUDE_FROM_ALL
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hardening_probe.cpp)
    foreach(property IN ITEMS COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FEATURES
                              POSITION_INDEPENDENT_CODE)
      get_target_property(value ${target} ${property})
      if(value)
        set_property(TARGET ${probe} PROPERTY ${property} "${value}")
      endif()
    endforeach()
  endforeach()
  target_compile_options(${target}-hardening-probe-without-clash-protection PRIVATE
    -fno-stack-clash-protection)
endfunction()
