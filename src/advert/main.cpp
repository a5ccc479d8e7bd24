// advert's executable: the platform runs the program.
#include "advert/advert.h"
#include "platform/platform.h"

int main() { return platform::run_program(advert::run); }
