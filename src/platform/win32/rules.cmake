# The Windows backend's pure parts, scan codes and the screensaver's arguments: built into the
# Windows programs, and into the Linux unit tests too.
add_library(platform_win32_rules STATIC ${CMAKE_SOURCE_DIR}/src/platform/win32/scan_codes.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/win32/saver_arguments.cpp)
target_include_directories(platform_win32_rules PUBLIC ${CMAKE_SOURCE_DIR}/src)
