# Windows build: stub.exe (PE32 GUI, static), stubpack.exe, test helpers.
set(ZLIB_ROOT /usr/i686-w64-mingw32)
find_library(ZLIB_STATIC NAMES libz.a z PATHS /usr/i686-w64-mingw32/lib REQUIRED)

# -fno-declone-ctor-dtor: with the assertions on, libstdc++'s string members
# are built in every file, and -Os would give each file its own private copy
# of the string constructors (about 5 KiB of copies in stub.exe).
# -fno-jump-tables: a switch's jump table also costs a relocation per entry.
set(SMALL_FLAGS -Os -fno-exceptions -fno-rtti -D_GLIBCXX_ASSERTIONS -fno-threadsafe-statics -fno-asynchronous-unwind-tables
    -fno-declone-ctor-dtor -fno-jump-tables -ffunction-sections -fdata-sections -Wall -Wextra)
# stub.exe is optimised as one program at link time: the string and container
# code inlined into every file is then built once, and code the stub never
# calls goes (about 45 KiB). One partition: GCC 12 stops with an internal
# error when it splits this program. The objects stay fat, so stubpack and
# the test programs link their ordinary code without a whole-program pass.
set(LTO_FLAGS -flto -flto-partition=one)
set(STATIC_LINK -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s)

add_library(core_w STATIC ${CORE_SOURCES})
target_include_directories(core_w PUBLIC ${CMAKE_SOURCE_DIR}/src /usr/i686-w64-mingw32/include)
target_compile_options(core_w PRIVATE ${SMALL_FLAGS} -flto -ffat-lto-objects)

list(FILTER WIN_SOURCES EXCLUDE REGEX "/driver/main\\.w32\\.cpp$")
add_library(winlayer STATIC ${WIN_SOURCES})
target_include_directories(winlayer PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(winlayer PRIVATE ${SMALL_FLAGS} -flto -ffat-lto-objects)
target_compile_definitions(winlayer PUBLIC WINVER=0x0601 _WIN32_WINNT=0x0601 _WIN32_IE=0x0800)
target_link_libraries(winlayer PUBLIC core_w ${ZLIB_STATIC}
  comctl32 gdi32 user32 kernel32 advapi32 shell32 version)

enable_language(RC)
set(STUB_RC ${CMAKE_SOURCE_DIR}/res/stub.rc)
add_executable(stub WIN32 ${CMAKE_SOURCE_DIR}/src/driver/main.w32.cpp ${STUB_RC})
# The whole archive, so that the replacements of the throw helpers and of
# operator new (util/NoThrow) win over libstdc++'s for every caller.
target_link_libraries(stub PRIVATE -Wl,--whole-archive winlayer -Wl,--no-whole-archive winlayer)
target_compile_options(stub PRIVATE ${SMALL_FLAGS} ${LTO_FLAGS})
# The stub starts in its own entry (driver/main.w32.cpp), not in the C
# runtime's start-up objects. ld 2.40 crashes on this link unless the
# start-up library is searched once more after the system libraries and the
# runtime relocator is in the link, which the entry calls for that reason too.
# The extra search applies to every program of this build; the others link
# that library anyway, so it changes nothing for them.
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_CXX_STANDARD_LIBRARIES} -lmingw32")
set(OWN_ENTRY -nostartfiles -Wl,-e,_StubStart@0 -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/stub-sections.ld)
target_link_options(stub PRIVATE ${SMALL_FLAGS} ${LTO_FLAGS} ${STATIC_LINK} -mwindows -Wl,-Map=${CMAKE_BINARY_DIR}/stub.map
  ${OWN_ENTRY})
set_target_properties(stub PROPERTIES OUTPUT_NAME stub)
# A stub.exe without its post-link step would build setups that cannot find
# their payload, so there is no build of it without one.
if(NOT PEFIX)
  message(FATAL_ERROR "stub.exe needs its post-link step: configure with -DPEFIX=<path of the native pefix> "
                      "(make win32 builds it and passes build/native/pefix)")
endif()
add_custom_command(TARGET stub POST_BUILD
  COMMAND ${PEFIX} $<TARGET_FILE:stub>
  COMMENT "Moving the PE header of stub.exe to 0x100")

if(STUBPACK_SOURCES)
  add_executable(stubpack ${STUBPACK_SOURCES})
  target_compile_options(stubpack PRIVATE -O2)
  target_include_directories(stubpack PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(stubpack PRIVATE core_w ${ZLIB_STATIC})
  target_link_options(stubpack PRIVATE ${STATIC_LINK} -fno-lto)
endif()

# Test helpers and Win32 test programs: one exe per source file. They link the
# same Win32 layer as the stub so they can call its routines directly.
file(GLOB HELPER_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/helpers/*.cpp ${CMAKE_SOURCE_DIR}/tests/win/*.cpp
     ${CMAKE_SOURCE_DIR}/bench/win_*.cpp)
foreach(src ${HELPER_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -O2 -Wall)
  target_link_libraries(${name} PRIVATE winlayer)
  target_link_options(${name} PRIVATE ${STATIC_LINK} -fno-lto)
  if(name MATCHES "gui$|robot|viewer|^win_")
    target_link_options(${name} PRIVATE -mwindows)
  endif()
endforeach()
file(GLOB HELPER_DLL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/helpers/dll/*.cpp)
foreach(src ${HELPER_DLL_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_library(${name} SHARED ${src})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  target_link_options(${name} PRIVATE ${STATIC_LINK})
endforeach()
# The planting marker also stands in for WinINet beside a program.
add_library(WININET SHARED ${CMAKE_SOURCE_DIR}/tests/helpers/dll/USP10.cpp)
set_target_properties(WININET PROPERTIES PREFIX "" OUTPUT_NAME WININET)
target_link_options(WININET PRIVATE ${STATIC_LINK})
