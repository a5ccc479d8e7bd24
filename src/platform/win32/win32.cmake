# The Windows build (cross-built with cmake/mingw-w64.cmake): advert.exe, tiletest.exe and the
# screensaver advert.scr over the Windows backend in this folder, with the emulated PC (pc/)
# and the hosts' helpers (host/) as every other host build has them; and, for the tests run
# under Wine, the unit tests, a headless reference run, the preview's host window and a
# measurement of the timer. Included by CMakeLists.txt instead of the Linux backends.
set(WIN32_DIR ${CMAKE_SOURCE_DIR}/src/platform/win32)
set(SAVER_WINDOWS_DIR ${CMAKE_SOURCE_DIR}/src/saver/windows)  # advert.scr's program, over this backend
find_package(Threads REQUIRED)

# One static executable each, no timestamp in its headers: two builds of one commit match.
add_compile_definitions(WINVER=0x0A00 _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
if(CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
  add_link_options(-s)
endif()

include(${WIN32_DIR}/rules.cmake)

add_library(platform_headless STATIC ${CMAKE_SOURCE_DIR}/src/platform/headless/headless.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/pc/text_console.cpp)
target_link_libraries(platform_headless PUBLIC platform_pc)

add_library(platform_win32 STATIC ${WIN32_DIR}/process.cpp ${WIN32_DIR}/timer.cpp ${WIN32_DIR}/window.cpp
  ${WIN32_DIR}/console.cpp)
target_link_libraries(platform_win32 PUBLIC platform_pc platform_host platform_win32_rules Threads::Threads
  gdi32 user32 winmm)

# The time of day, pinned (HH:MM:SS.CC) or the clock's, linked into each executable.
include(${PROJECT_SOURCE_DIR}/cmake/time_of_day.cmake)
set(HOST_TIME "" CACHE STRING "Pin the programs' time of day (HH:MM:SS.CC); empty: the clock")
function(add_time_of_day name pinned_time)
  add_library(${name} OBJECT ${WIN32_DIR}/time_of_day.cpp)
  target_link_libraries(${name} PUBLIC platform_win32)
  if(pinned_time)
    time_of_day_numbers(numbers "${pinned_time}")
    target_compile_definitions(${name} PRIVATE "HOST_TIME_OF_DAY=${numbers}")
  endif()
endfunction()

# The resources of each executable: its icon, version and the manifest (per-monitor DPI aware).
set(WINDOWS_ICON "" CACHE FILEPATH "The .ico file of the programs (make windows makes it)")
if(NOT WINDOWS_ICON)
  message(FATAL_ERROR "WINDOWS_ICON: the icon file is needed (make windows makes it)")
endif()
set(RESOURCE_MANIFEST ${WIN32_DIR}/advert.manifest)
function(add_resources target file_name description)
  set(RESOURCE_FILE_NAME ${file_name})
  set(RESOURCE_DESCRIPTION ${description})
  set(RESOURCE_ICON ${WINDOWS_ICON})
  set(RESOURCE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/resources/${target}.rc)
  configure_file(${WIN32_DIR}/resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${WINDOWS_ICON} ${RESOURCE_MANIFEST})
endfunction()

# add_programs(SUFFIX TIME FOLDER): advert, tiletest and the screensaver with the time given.
function(add_programs suffix pinned_time folder)
  add_time_of_day(time_of_day${suffix} "${pinned_time}")
  foreach(program advert tiletest)
    add_executable(${program}${suffix} ${CMAKE_SOURCE_DIR}/src/${program}/main.cpp)
    target_link_libraries(${program}${suffix} PRIVATE core time_of_day${suffix})
    set_target_properties(${program}${suffix} PROPERTIES OUTPUT_NAME ${program} RUNTIME_OUTPUT_DIRECTORY ${folder})
  endforeach()
  add_resources(advert${suffix} advert.exe "Corvisham advert")
  add_resources(tiletest${suffix} tiletest.exe "Corvisham tiletest")
  add_executable(screensaver${suffix} ${SAVER_WINDOWS_DIR}/screensaver_main.cpp ${SAVER_WINDOWS_DIR}/screensaver.cpp)
  target_link_libraries(screensaver${suffix} PRIVATE core time_of_day${suffix})
  target_link_options(screensaver${suffix} PRIVATE -mwindows)
  set_target_properties(screensaver${suffix} PROPERTIES OUTPUT_NAME advert SUFFIX .scr
    RUNTIME_OUTPUT_DIRECTORY ${folder})
  add_resources(screensaver${suffix} advert.scr "Corvisham advert screensaver")
endfunction()

add_programs("" "${HOST_TIME}" ${CMAKE_BINARY_DIR})

if(BUILD_TESTS)
  # The programs again in pinned/, their time of day pinned, for the tests' pictures.
  add_programs(_pinned "21:09:42.17" ${CMAKE_BINARY_DIR}/pinned)

  # The unit tests that are the system's and the hosts' own, as the Linux build runs them,
  # with GoogleTest built from Debian's sources for this target.
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(unit ${CMAKE_SOURCE_DIR}/tests/unit)
  add_executable(unit_tests ${unit}/advert_test.cpp ${unit}/display_test.cpp ${unit}/keyboard_test.cpp
    ${unit}/landscape_test.cpp ${unit}/lettering_test.cpp ${unit}/palette_test.cpp ${unit}/random_test.cpp
    ${unit}/tile_test.cpp ${unit}/tiletest_test.cpp ${unit}/window_presenter_test.cpp ${unit}/win32_rules_test.cpp)
  target_link_libraries(unit_tests PRIVATE core platform_headless platform_host platform_win32_rules
    gtest gtest_main)
  target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # GCC 12 at -O3 takes the tests' std::string concatenations for overlapping copies (its
  # bug 105329, a false -Wrestrict inside libstdc++).
  target_compile_options(unit_tests PRIVATE -Wno-restrict)
  set_target_properties(unit_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  # The headless run's screens, for comparing with the Linux build's byte for byte.
  add_executable(screen-reference ${CMAKE_SOURCE_DIR}/tests/dos/screen_reference.cpp)
  target_link_libraries(screen-reference PRIVATE core platform_headless)
  set_target_properties(screen-reference PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  # The screensaver's preview in a parent window of the same process, as Wine can show it.
  add_executable(preview-host ${CMAKE_SOURCE_DIR}/tests/win32/preview_host.cpp ${SAVER_WINDOWS_DIR}/screensaver.cpp)
  target_link_libraries(preview-host PRIVATE core time_of_day_pinned)
  target_link_options(preview-host PRIVATE -mwindows)
  set_target_properties(preview-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  # How late the timers wake: the measurement behind the choice in timer.cpp.
  add_executable(timer-report ${CMAKE_SOURCE_DIR}/tests/win32/timer_report.cpp ${WIN32_DIR}/timer.cpp)
  target_link_libraries(timer-report PRIVATE platform_pc winmm)
  set_target_properties(timer-report PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
