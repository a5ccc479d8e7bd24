# The host build's `web` target: the page's text font made with the pictures library, its
# tables from the C++ ones, its modules joined into page.js, then the page's own emscripten
# build (this folder's CMakeLists.txt), so that `cmake --build build --target web` leaves the
# whole site in build/web. Nothing in the site is fetched by script, so a page opened from
# file:// runs as well as a served one.
find_program(EMCMAKE emcmake)
if(NOT EMCMAKE)
  message(FATAL_ERROR "BUILD_WEB needs emscripten (the Debian package 'emscripten'), or -DBUILD_WEB=OFF")
endif()
set(WEB_SOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WEB_GENERATORS_DIR ${CMAKE_SOURCE_DIR}/tools/web_page)  # the programs that make them
set(WEB_BUILD_DIR ${CMAKE_BINARY_DIR}/src/platform/web)  # the font and the tables, for page.js
set(WEB_SITE_DIR ${CMAKE_BINARY_DIR}/web)
set(WEB_CONSOLE_FONT /usr/share/consolefonts/Lat15-VGA16.psf.gz CACHE FILEPATH
  "The PSF font of the page's text screen (Debian's console-setup-linux)")

find_program(NODE NAMES node nodejs)
if(NOT NODE)
  message(FATAL_ERROR "BUILD_WEB needs node (the Debian package 'nodejs') to join the page's script")
endif()
# Debian's node may not look in /usr/share/nodejs for acorn by itself (emcc and join_page.js use it).
set(WEB_ENV ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}")

add_executable(make_text_font ${WEB_GENERATORS_DIR}/make_text_font.cpp)
target_link_libraries(make_text_font PRIVATE pictures)
add_custom_command(OUTPUT ${WEB_BUILD_DIR}/text-font.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_BUILD_DIR}
  COMMAND make_text_font ${WEB_CONSOLE_FONT} ${WEB_BUILD_DIR}/text-font.bin
  DEPENDS make_text_font ${WEB_CONSOLE_FONT}
  COMMENT "The page's text font from ${WEB_CONSOLE_FONT}")

add_executable(make_page_tables ${WEB_GENERATORS_DIR}/make_page_tables.cpp)
# The key map's usages, the PC's video modes, the telephone number and the lettering (headers),
# the crt look's shader text, and the output file written whole or not at all.
target_include_directories(make_page_tables PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(make_page_tables PRIVATE platform_look files)
add_custom_command(OUTPUT ${WEB_BUILD_DIR}/page_tables.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_BUILD_DIR}
  COMMAND make_page_tables ${WEB_BUILD_DIR}/page_tables.js
  DEPENDS make_page_tables
  COMMENT "The page's key, video mode, look and lettering tables from the C++ ones")

# The page's modules, the entry first; joined with the made ones into one classic script.
set(PAGE_MODULES main.js bar.js drawing_choice.js focus.js keys.js picture.js text_screen.js time_of_day.js)
list(TRANSFORM PAGE_MODULES PREPEND ${WEB_SOURCES_DIR}/page/)
add_custom_command(OUTPUT ${WEB_SITE_DIR}/page.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE_DIR}
  COMMAND ${WEB_ENV} ${NODE} ${WEB_GENERATORS_DIR}/join_page.js ${WEB_SITE_DIR}/page.js ${PAGE_MODULES}
    ${WEB_BUILD_DIR}/page_tables.js text_font.js=${WEB_BUILD_DIR}/text-font.bin
  DEPENDS ${WEB_GENERATORS_DIR}/join_page.js ${PAGE_MODULES} ${WEB_BUILD_DIR}/page_tables.js
    ${WEB_BUILD_DIR}/text-font.bin
  COMMENT "The page's script, joined from its modules")
include(ExternalProject)
ExternalProject_Add(web_wasm
  SOURCE_DIR ${WEB_SOURCES_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/web-emscripten
  CONFIGURE_COMMAND ${WEB_ENV} ${EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
    -DCMAKE_BUILD_TYPE=MinSizeRel -DWARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS} -DWEB_SITE_DIR=${WEB_SITE_DIR}
    -DCORVISHAM_VERSION=${PROJECT_VERSION}
  BUILD_COMMAND ${WEB_ENV} ${CMAKE_COMMAND} --build <BINARY_DIR>
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
add_custom_target(web ALL DEPENDS ${WEB_SITE_DIR}/page.js web_wasm)
