# Builds ADVERT.COM and TILETEST.COM for DOS from the system's sources and the DOS backend,
# with the distribution's own g++ (-m16: real-mode code for a 386), as and ld.
#   make -f src/platform/dos/dos.mk [DOS_BUILD=build/dos] [DOS_TIME=HH:MM:SS.CC] [TARGET]
# DOS_TIME pins the time of day that seeds the picture, for reproducible runs. TARGET: all
# (the two programs, the default), bench (ADVBENCH.COM in DOS_BUILD/bench), test-helpers (the
# tests' helper programs and QEMU's loader), loader (the loader alone, for make dos-qemu).

DOS_BUILD ?= build/dos
DOS_TIME  ?=
CXX_DOS   ?= g++
DOS_DIR   := src/platform/dos

# The pinned time as the four numbers of a TimeOfDay, by the build's one rule (CMake's
# HOST_TIME follows it too).
ifneq ($(DOS_TIME),)
  dos_time_numbers := $(shell sh scripts/time-of-day.sh '$(DOS_TIME)')
  ifeq ($(dos_time_numbers),)
    $(error DOS_TIME must be a time of day HH:MM:SS.CC, not '$(DOS_TIME)')
  endif
  dos_time_define := -DDOS_TIME_OF_DAY=$(dos_time_numbers)
endif

DOS_CXXFLAGS := -m16 -march=i386 -std=c++20 -O2 -ffreestanding -fno-exceptions -fno-rtti \
  -fno-pie -fno-pic -fno-asynchronous-unwind-tables -fno-unwind-tables \
  -fno-threadsafe-statics -fno-stack-protector -fomit-frame-pointer -mgeneral-regs-only \
  -mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections \
  -Wall -Wextra -Wpedantic -Wshadow -Werror -Isrc -I$(DOS_DIR)/access $(dos_time_define)
DOS_LDFLAGS := -m elf_i386 -nostdlib --gc-sections -z noexecstack --no-warn-rwx-segments \
  --fatal-warnings -T $(DOS_DIR)/com.ld

# Each program from its modules (src/modules.mk, the list CMake reads too) in their order, its
# main.cpp with the program's own module, each module's files by name.
include src/modules.mk
program_sources   = $(foreach module,$($(1)_modules),\
                      $(sort $(core_$(module)) $(if $(filter $(1),$(module)),src/$(1)/main.cpp)))
advert_sources   := $(call program_sources,advert)
tiletest_sources := $(call program_sources,tiletest)
backend_sources  := $(DOS_DIR)/dos.cpp $(DOS_DIR)/libc.cpp

objects = $(patsubst %.cpp,$(DOS_BUILD)/obj/%.o,$(1) $(backend_sources)) $(DOS_BUILD)/obj/start.o

.PHONY: all
all: $(DOS_BUILD)/ADVERT.COM $(DOS_BUILD)/TILETEST.COM

# A change of the flags, the pinned time among them, rebuilds every object.
$(DOS_BUILD)/flags: FORCE
	@mkdir -p $(@D)
	@echo '$(DOS_CXXFLAGS)' | cmp -s - $@ || echo '$(DOS_CXXFLAGS)' > $@

$(DOS_BUILD)/obj/%.o: %.cpp $(DOS_BUILD)/flags
	@mkdir -p $(@D)
	$(CXX_DOS) $(DOS_CXXFLAGS) -MMD -MP -c $< -o $@

$(DOS_BUILD)/obj/start.o: $(DOS_DIR)/start.S
	@mkdir -p $(@D)
	$(CXX_DOS) -m16 -c $< -o $@

$(DOS_BUILD)/%.elf: $(DOS_DIR)/com.ld
	ld $(DOS_LDFLAGS) -Map $(DOS_BUILD)/$*.map -o $@ $(filter %.o,$^)

$(DOS_BUILD)/ADVERT.elf: $(call objects,$(advert_sources))
$(DOS_BUILD)/TILETEST.elf: $(call objects,$(tiletest_sources))

# ADVBENCH.COM: the picture build timed by the BIOS tick count, at the bench's fixed time.
.PHONY: bench
bench:
	$(MAKE) -f $(DOS_DIR)/dos.mk DOS_BUILD=$(DOS_BUILD)/bench DOS_TIME=12:34:56.78 \
	  $(DOS_BUILD)/bench/ADVBENCH.COM test-helpers
bench_sources := $(filter-out src/advert/main.cpp,$(advert_sources)) bench/dos/advbench.cpp
$(DOS_BUILD)/ADVBENCH.elf: $(call objects,$(bench_sources))

# The tests' own small helpers, run in DOSBox before and after the programs, and the loader
# that boots a program in QEMU (a test machine: never part of a release).
.PHONY: test-helpers
test-helpers: $(DOS_BUILD)/PUTKEYS.COM $(DOS_BUILD)/SNAPSHOT.COM $(DOS_BUILD)/HOLD.COM \
  $(DOS_BUILD)/SQUEEZE.COM $(DOS_BUILD)/PAINT.COM $(DOS_BUILD)/FAKEVGA.COM $(DOS_BUILD)/LOADER.BIN

$(DOS_BUILD)/obj/tests/dos/%.o: tests/dos/%.S
	@mkdir -p $(@D)
	$(CXX_DOS) -m16 -MMD -MP -c $< -o $@

$(DOS_BUILD)/PUTKEYS.elf: $(DOS_BUILD)/obj/tests/dos/putkeys.o
$(DOS_BUILD)/SNAPSHOT.elf: $(DOS_BUILD)/obj/tests/dos/snapshot.o
$(DOS_BUILD)/HOLD.elf: $(DOS_BUILD)/obj/tests/dos/hold.o
$(DOS_BUILD)/SQUEEZE.elf: $(DOS_BUILD)/obj/tests/dos/squeeze.o
$(DOS_BUILD)/PAINT.elf: $(DOS_BUILD)/obj/tests/dos/paint.o
$(DOS_BUILD)/FAKEVGA.elf: $(DOS_BUILD)/obj/tests/dos/fakevga.o

# The loader: a boot sector and the sectors after it, from offset 0.
.PHONY: loader
loader: $(DOS_BUILD)/LOADER.BIN

$(DOS_BUILD)/LOADER.BIN: $(DOS_BUILD)/obj/tests/dos/loader.o
	ld -m elf_i386 -nostdlib -Ttext=0 -e _start -z noexecstack --fatal-warnings \
	  -o $(DOS_BUILD)/LOADER.elf $<
	objcopy -O binary -j .text $(DOS_BUILD)/LOADER.elf $@.part
	mv $@.part $@

$(DOS_BUILD)/%.COM: $(DOS_BUILD)/%.elf
	objcopy -O binary -j .text -j .rodata -j .data $< $@.part
	mv $@.part $@

.PHONY: FORCE
FORCE:

-include $(shell find $(DOS_BUILD)/obj -name '*.d' 2>/dev/null)
