# How the build is made fast: the compiler cache, the linker, precompiled headers.
# cmake/README.md has the measurements.

# ccache can only reuse results of builds with precompiled headers under these settings (its
# manual, "Precompiled headers"); they go on the launcher so the user's configuration stays.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  find_program(NARVO_ENV_PROGRAM env REQUIRED)
  set(narvo_launcher ${NARVO_ENV_PROGRAM}
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${narvo_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${narvo_launcher})
  add_compile_options(-fpch-preprocess)
endif()

# mold, else lld: GNU ld spends seconds on each of the large test programs.
option(NARVO_FAST_LINKER "Link with mold or lld when one is installed" ON)
if(NARVO_FAST_LINKER)
  include(CheckLinkerFlag)
  foreach(linker mold lld)
    check_linker_flag(CXX -fuse-ld=${linker} NARVO_LINKER_${linker})
    if(NARVO_LINKER_${linker})
      add_link_options(-fuse-ld=${linker})
      break()
    endif()
  endforeach()
endif()

# Precompiled headers. A few producer targets compile one header each (cmake/pch/); every other
# library target reuses the one that fits it: gtkmm for code that sees gtkmm, GoogleTest for test
# code, both for window tests, the standard set for the rest. GCC takes a precompiled header only
# from a compile with the same options, so the test producers live where the test options apply;
# CMake adds -Winvalid-pch, which says when one is refused (the compile then reads the text).
# GCC 12 relocates the whole header image (100-250 MB) into every compile, and with full debug
# information (-g) it also emits what the image declares: measured per file, only the window tests
# (-g1, gtkmm's 200k lines) come out faster, the others slower. So only that kind is on by
# default; the others are one setting away when the compiler changes.
option(NARVO_PCH "Use precompiled headers" ON)
set(NARVO_PCH_KINDS "gtest_gtkmm" CACHE STRING
  "Which precompiled headers to use: any of std, gtkmm, gtest, gtest_gtkmm")
if(NARVO_PCH)
  # GTK's flags bring -pthread (so _REENTRANT) to some targets only; all get it, so one
  # precompiled header fits them all.
  add_compile_options(-pthread)
endif()

# narvo_pch_producer(NAME HEADER header LIBS ...): a target that only builds HEADER precompiled.
function(narvo_pch_producer name)
  string(REGEX REPLACE "^narvo_pch_" "" kind ${name})
  if(NOT NARVO_PCH OR NOT kind IN_LIST NARVO_PCH_KINDS)
    return()
  endif()
  cmake_parse_arguments(P "" "HEADER" "LIBS" ${ARGN})
  add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/empty.cpp)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/${P_HEADER})
  set_target_properties(${name} PROPERTIES NARVO_PCH_PRODUCER ON)
endfunction()

function(_narvo_targets_under out dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _narvo_targets_under(more ${sub})
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether gtkmm's headers reach the target's compile: through what it links and what those
# pass on (link-only items give no headers).
function(_narvo_sees_gtkmm out target)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen)
  set(result OFF)
  while(queue)
    list(POP_FRONT queue item)
    if(NOT item OR item MATCHES "^::@" OR item MATCHES "^\\$<LINK_ONLY:" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "GTKMM")
      set(result ON)
      break()
    endif()
    if(TARGET ${item})
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND queue ${next})
      endif()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Runs once every target exists (deferred to the end of the top directory).
function(narvo_assign_precompiled_headers)
  if(NOT NARVO_PCH)
    return()
  endif()
  set(tests_dir ${PROJECT_SOURCE_DIR}/tests)
  _narvo_targets_under(targets ${PROJECT_SOURCE_DIR})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(producer ${target} NARVO_PCH_PRODUCER)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    # Hidden visibility changes the options the header must be compiled with.
    if(producer OR own OR reused OR visibility OR NOT sources)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    _narvo_sees_gtkmm(gtkmm ${target})
    cmake_path(IS_PREFIX tests_dir "${dir}" test)
    if(test AND gtkmm)
      set(from narvo_pch_gtest_gtkmm)
    elseif(test)
      set(from narvo_pch_gtest)
    elseif(gtkmm)
      set(from narvo_pch_gtkmm)
    else()
      set(from narvo_pch_std)
    endif()
    if(TARGET ${from})
      target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL narvo_assign_precompiled_headers)
