# Fuzz build (clang, libFuzzer, ASan + UBSan): one executable per parser of
# bytes that come from outside, each from tests/fuzz/fuzz_<name>.cpp.
# Configured on its own (build/fuzz) so the g++ build stays as it is.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz build needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()
find_package(ZLIB REQUIRED)

set(FUZZ_SAN -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(-g -O1 -Wall -Wextra)

add_library(core_fuzz STATIC ${CORE_SOURCES})
target_include_directories(core_fuzz PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(core_fuzz PRIVATE ${FUZZ_SAN} -fsanitize=fuzzer-no-link)
target_link_libraries(core_fuzz PUBLIC ZLIB::ZLIB)

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
foreach(src ${FUZZ_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz)
  target_compile_options(${name} PRIVATE ${FUZZ_SAN} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE ${FUZZ_SAN} -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE core_fuzz)
endforeach()
