# Instrumentation of a fuzzing build: every room is compiled for coverage and
# with AddressSanitizer and UndefinedBehaviorSanitizer (undefined behaviour
# aborts, so that libFuzzer keeps the input); fuzz/CMakeLists.txt links the
# targets with libFuzzer itself.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "LX_FUZZ needs clang (libFuzzer): "
                      "CC=clang CXX=clang++ cmake -S . -B build-fuzz -DLX_FUZZ=ON")
endif()
if(LX_SANITIZE)
  message(FATAL_ERROR "LX_FUZZ brings its own sanitizers: leave LX_SANITIZE empty")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -Wno-unknown-warning-option)
add_link_options(-fsanitize=address,undefined)
