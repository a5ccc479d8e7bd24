# The system's own code and the emulated PC under it, for every CMake build of the project:
# the host build (CMakeLists.txt) and the web page's emscripten build (src/platform/web).
#
# Defines CORE_<module> (each module's sources, from src/modules.mk), <program>_MODULES, and
# the libraries video_access_pc, core, platform_pc and platform_host.

get_filename_component(CORVISHAM_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# ---- src/modules.mk: lines of NAME := WORDS -----------------------------------------------
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CORVISHAM_SOURCE_DIR}/src/modules.mk)
file(STRINGS ${CORVISHAM_SOURCE_DIR}/src/modules.mk module_lines REGEX "^[a-z_]+ *:=")
set(CORE_SOURCES)
foreach(line IN LISTS module_lines)
  string(REGEX MATCH "^([a-z_]+) *:= *(.*)$" matched "${line}")
  set(name ${CMAKE_MATCH_1})
  separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_2}")
  if(name MATCHES "^core_(.+)$")
    set(CORE_${CMAKE_MATCH_1})
    foreach(file IN LISTS words)
      list(APPEND CORE_${CMAKE_MATCH_1} ${CORVISHAM_SOURCE_DIR}/${file})
    endforeach()
    list(APPEND CORE_SOURCES ${CORE_${CMAKE_MATCH_1}})
  elseif(name MATCHES "^(.+)_modules$")
    set(${CMAKE_MATCH_1}_MODULES ${words})
  else()
    message(FATAL_ERROR "src/modules.mk: '${name}' is neither core_MODULE nor PROGRAM_modules")
  endif()
endforeach()

# ---- How the system reaches video memory and the DAC on the host: the emulated PC's arrays -
# Each target puts its own video_access.h on the include path; this is the host's.
add_library(video_access_pc INTERFACE)
target_include_directories(video_access_pc INTERFACE ${CORVISHAM_SOURCE_DIR}/src/platform/pc/access)

# ---- The system's own code: no SDL, no heap, no exceptions, no iostreams -------------------
list(SORT CORE_SOURCES)  # the archive's members in name order, whatever the list's order
add_library(core STATIC ${CORE_SOURCES})
target_include_directories(core PUBLIC ${CORVISHAM_SOURCE_DIR}/src)
target_link_libraries(core PUBLIC video_access_pc)
target_compile_options(core PRIVATE -fno-exceptions -fno-rtti -Wconversion -Wno-sign-conversion)

# No SDL in the system: ahead of every other folder on its include path stands one whose SDL
# headers (each name SDL2 installs, bare and under SDL2/) stop the compiler with a message.
set(no_sdl_dir ${CMAKE_BINARY_DIR}/no-sdl)
find_path(SDL2_HEADERS_DIR SDL.h PATH_SUFFIXES SDL2)
set(sdl_headers SDL.h)
if(SDL2_HEADERS_DIR)
  file(GLOB sdl_headers RELATIVE ${SDL2_HEADERS_DIR} ${SDL2_HEADERS_DIR}/*.h)
endif()
foreach(header IN LISTS sdl_headers)
  foreach(path ${header} SDL2/${header})
    file(CONFIGURE OUTPUT ${no_sdl_dir}/${path} CONTENT
      "#error \"the system's code is built without SDL; only src/platform/window/ may include ${path}\"\n")
  endforeach()
endforeach()
target_include_directories(core BEFORE PRIVATE ${no_sdl_dir})

# ---- The emulated PC shared by every backend ----------------------------------------------
add_library(platform_pc STATIC ${CORVISHAM_SOURCE_DIR}/src/platform/pc/pc.cpp)
target_include_directories(platform_pc PUBLIC ${CORVISHAM_SOURCE_DIR}/src)

# ---- The hosts' helpers beside it: a frame in 8-bit RGB, keys to BIOS words ----------------
add_library(platform_host STATIC
  ${CORVISHAM_SOURCE_DIR}/src/platform/host/frame.cpp
  ${CORVISHAM_SOURCE_DIR}/src/platform/host/keymap.cpp)
target_include_directories(platform_host PUBLIC ${CORVISHAM_SOURCE_DIR}/src)

# ---- The hosts' looks: the crt look's one definition, drawn on the CPU or as a shader -----
add_library(platform_look STATIC
  ${CORVISHAM_SOURCE_DIR}/src/platform/look/look.cpp
  ${CORVISHAM_SOURCE_DIR}/src/platform/look/look_rows.cpp
  ${CORVISHAM_SOURCE_DIR}/src/platform/look/look_shader.cpp)
target_include_directories(platform_look PUBLIC ${CORVISHAM_SOURCE_DIR}/src)
# The page is built for size, but its 2D canvas draws the crt look in WebAssembly at 35
# pictures a second: the look is built for speed there (a few hundred bytes more).
if(EMSCRIPTEN)
  set_source_files_properties(${CORVISHAM_SOURCE_DIR}/src/platform/look/look.cpp
    ${CORVISHAM_SOURCE_DIR}/src/platform/look/look_rows.cpp PROPERTIES COMPILE_OPTIONS "-O3")
endif()
# On x86-64 a second build of the look's rows for AVX2 and FMA (this file alone), which the
# look calls where the processor has them; the baseline's rows serve everywhere else.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT EMSCRIPTEN)
  target_sources(platform_look PRIVATE ${CORVISHAM_SOURCE_DIR}/src/platform/look/look_rows_avx2.cpp)
  set_source_files_properties(${CORVISHAM_SOURCE_DIR}/src/platform/look/look_rows_avx2.cpp
    PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
  target_compile_definitions(platform_look PRIVATE PLATFORM_LOOK_AVX2)
endif()
