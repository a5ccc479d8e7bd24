// Palette log lines: frame number and 256 registers as RRGGBB in 6-bit hex.
#include "palette_log.h"

namespace capture {

// Writes a palette log as text: three comment lines from the header call, then one line of
// registers for each frame call. An end frame below the first frame means the show loop has no
// frames, and the header then says so in words.
void write_palette_log_header(std::FILE* stream, const std::string& description,
                              std::uint64_t show_frame, std::uint64_t show_end_frame) {
    std::fprintf(stream, "# %s\n", description.c_str());
    if (show_end_frame < show_frame)
        std::fputs("# show loop: none, the run ends before its first retrace\n", stream);
    else
        std::fprintf(stream, "# show loop: frames %llu to %llu\n", static_cast<unsigned long long>(show_frame),
                     static_cast<unsigned long long>(show_end_frame));
    std::fputs("# each line: frame number, then registers 0..255 as RRGGBB, 6-bit values in hex (00..3f)\n", stream);
}

void write_palette_log_line(std::FILE* stream, std::uint64_t frame, const platform::DacEntry* registers) {
    static constexpr char hex[] = "0123456789abcdef";
    // Room for the number (at most 20 digits in 64 bits), 256 groups of a blank and six digits,
    // and the newline.
    char line[24 + 256 * 7 + 2];
    int length = std::snprintf(line, 24, "%llu", static_cast<unsigned long long>(frame));
    for (int i = 0; i < 256; ++i) {
        line[length++] = ' ';
        for (std::uint8_t component : {registers[i].red, registers[i].green, registers[i].blue}) {
            // High digit first: 0x2a gives "2a".
            line[length++] = hex[(component >> 4) & 0x0F];
            line[length++] = hex[component & 0x0F];
        }
    }
    line[length++] = '\n';
    std::fwrite(line, 1, std::size_t(length), stream);
}

}  // namespace capture
