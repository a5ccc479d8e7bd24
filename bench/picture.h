// advert's picture build, from seeding to lettering, as the benchmarks and picture_runs run it.
#pragma once

namespace bench_picture {

// Called per timed iteration and per run. Seeds from the time of day (fixed on the headless
// machine, so every build is the same), enters graphics mode, loads and captures the ramp
// palette, then builds the landscape, the logo, the recentring and both lettering strips.
void build_picture();

}  // namespace bench_picture
