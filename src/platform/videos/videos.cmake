# The host programs' video library, included by the top CMakeLists.txt when it builds the window:
# the choice between the window and the terminal (video_choice.cpp) over both videos, and the
# programs' time of day, linked into each executable that runs on the host process.
# HOST_TIME=HH:MM:SS.CC pins the time of day that seeds the picture, as DOS_TIME does for the
# DOS programs; platform_video_pinned, for the terminal's tests, is pinned at a fixed time.
set(HOST_TIME "" CACHE STRING "Pin the host programs' time of day (HH:MM:SS.CC); empty: the clock")
set(VIDEOS_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${PROJECT_SOURCE_DIR}/cmake/time_of_day.cmake)

# ${name}_time holds the time of day alone, for the screensaver, which has a video of its own.
function(add_video_library name pinned_time)
  add_library(${name}_time STATIC ${VIDEOS_DIR}/../unix/time_of_day.cpp)
  target_link_libraries(${name}_time PUBLIC platform_pc)
  add_library(${name} OBJECT ${VIDEOS_DIR}/video_choice.cpp)
  target_link_libraries(${name} PUBLIC ${name}_time platform_window platform_terminal_video)
  if(pinned_time)
    time_of_day_numbers(numbers "${pinned_time}")
    target_compile_definitions(${name}_time PRIVATE "HOST_TIME_OF_DAY=${numbers}")
  endif()
endfunction()

add_video_library(platform_video "${HOST_TIME}")
if(BUILD_TESTS)
  add_video_library(platform_video_pinned "21:09:42.17")
endif()
