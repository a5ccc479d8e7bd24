# The system's modules and their sources: the one list that every build reads, CMake
# (cmake/core.cmake) and the DOS makefile (src/platform/dos/dos.mk). A new source file of the
# system goes on its module's line here and nowhere else. Keep the plain form below, one
# assignment per line: CMake reads these lines itself.

core_common    := src/common/random.cpp
core_display   := src/display/display.cpp
core_landscape := src/landscape/landscape.cpp
core_tile      := src/landscape/tile.cpp
core_palette   := src/palette/fades.cpp src/palette/rotation.cpp
core_lettering := src/lettering/font.cpp src/lettering/logo.cpp src/lettering/strips.cpp
core_advert    := src/advert/advert.cpp
core_tiletest  := src/tiletest/tiletest.cpp

# The modules each program is made of, besides its entry point src/PROGRAM/main.cpp.
advert_modules   := common display landscape tile palette lettering advert
tiletest_modules := common display tile tiletest
