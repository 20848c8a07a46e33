# SPDX-License-Identifier: GPL-3.0-or-later
option(KV_BUILD_TESTS "Build the test suite" ON)
option(KV_BUILD_BENCH "Build the benchmark (bench/run.sh and scripts/test.sh turn it on)" OFF)
option(KV_BUILD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(KV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# Warnings in the spelling of each compiler; another compiler gets none rather
# than flags it would reject.
set(kv_gcc_like "$<CXX_COMPILER_ID:GNU,Clang,AppleClang>")
add_compile_options("$<${kv_gcc_like}:-Wall;-Wextra;-Wpedantic>"
                    "$<$<CXX_COMPILER_ID:MSVC>:/W4>")

if(KV_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "KV_SANITIZE needs GCC or clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
