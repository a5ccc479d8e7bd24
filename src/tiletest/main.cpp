// tiletest's executable: the platform runs the program.
#include "platform/platform.h"
#include "tiletest/tiletest.h"

int main() { return platform::run_program(tiletest::run); }
