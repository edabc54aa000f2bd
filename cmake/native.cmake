# Native build: platform-free core under ASan/UBSan, unit tests, stubpack, pefix.
enable_testing()
find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)

set(SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_compile_options(-Wall -Wextra -g)

add_library(core_san STATIC ${CORE_SOURCES})
target_include_directories(core_san PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(core_san PRIVATE ${SAN_FLAGS})
target_link_libraries(core_san PUBLIC ZLIB::ZLIB)

file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
if(UNIT_SOURCES)
  add_executable(unit_tests ${UNIT_SOURCES})
  target_compile_options(unit_tests PRIVATE ${SAN_FLAGS})
  target_link_options(unit_tests PRIVATE ${SAN_FLAGS})
  target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
  target_compile_definitions(unit_tests PRIVATE TEST_FIXTURE_DIR="${CMAKE_BINARY_DIR}/fixtures")
  target_link_libraries(unit_tests PRIVATE core_san GTest::gtest GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60)
endif()

# Optimised core for the tools and benchmarks (no sanitizers).
add_library(core STATIC ${CORE_SOURCES})
target_include_directories(core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(core PRIVATE -O2)
target_link_libraries(core PUBLIC ZLIB::ZLIB)

add_executable(pefix ${CMAKE_SOURCE_DIR}/tools/pefix/pefix.cpp)
target_compile_options(pefix PRIVATE -O2)

if(STUBPACK_SOURCES)
  add_executable(stubpack ${STUBPACK_SOURCES})
  target_compile_options(stubpack PRIVATE -O2)
  target_link_libraries(stubpack PRIVATE core)
endif()

file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/native_*.cpp)
foreach(src ${BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -O2)
  target_link_libraries(${name} PRIVATE core)
endforeach()

# Include rules of src/ (direction of the folders, platform-free sources,
# declarations only in their owner's header), with the checker's own cases.
find_program(PYTHON3 python3 REQUIRED)
add_test(NAME Layers.IncludeRules COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/scripts/check_layers.py
         ${CMAKE_SOURCE_DIR}/src)
add_test(NAME Layers.CheckerCases COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/scripts/check_layers.py --self-test)
