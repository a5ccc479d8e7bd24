// advert: the intro sequence from the black build to the closing text screen.
#pragma once

namespace advert {

// Called by play_intro (and by the benchmarks). Seeds the random source, enters graphics
// mode, loads and captures the ramp palette with every register then black, and builds the
// whole picture unseen: landscape, block logo, recentring, both lettering strips.
void build_picture();

// Called by run. Seeds the random source, builds the picture unseen on a black palette,
// fades it in, shows it until Esc, fades it out, and returns with text mode 3 in force.
void play_intro();

// Called by run after play_intro. Clears the text console and writes the board's closing
// advert in five foreground colours, leaving the cursor in column 1 of row 16.
void write_closing_screen();

// The program's entry point: play_intro, write_closing_screen, exit code 0. A Ctrl-Break
// ends it early with exit code 255 through the platform layer.
[[noreturn]] void run();

}  // namespace advert
