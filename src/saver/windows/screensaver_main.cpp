// advert.scr's executable: the command line after the program's own name, to the screensaver.
#include <windows.h>

#include "saver/windows/screensaver.h"

namespace {

// The command line without its first word (the program, quoted or not).
const char* arguments_of(const char* line) {
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    return line;
}

}  // namespace

int main() { return saver::windows::run_screensaver(arguments_of(GetCommandLineA())); }
