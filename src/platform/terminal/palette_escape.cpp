// The registers that changed, as OSC 4 sequences of a few pairs; the palette's reset.
#include "platform/terminal/palette_escape.h"

#include <array>

#include "platform/frame_format.h"
#include "platform/terminal/escape_sequences.h"

namespace platform::terminal {

int encode_changed_registers(const DacEntry* registers, SentPalette& sent, OutputBuffer& out) {
    int written = 0;
    for (int index = 0; index < 256; ++index) {
        const DacEntry entry = registers[index];
        if (sent.valid && sent.registers[index] == entry) continue;
        // The count of pairs written, not the register's index, decides where a sequence ends.
        // With 9 changed registers, pair 0 opens a sequence, pairs 1 to 6 follow after semicolons,
        // and pair 7 closes it and opens a second one that pair 8 joins.
        if (written % pairs_per_sequence == 0) {
            if (written) out.put(escape::string_terminator);
            out.put(escape::palette_set_start);
        } else {
            out.put(';');
        }
        escape::put_palette_pair(index, widened(entry), out);
        sent.registers[index] = entry;
        ++written;
    }
    // The loop closes a sequence only when it starts another, so the last is still open here; with
    // nothing written, none was opened.
    if (written) out.put(escape::string_terminator);
    sent.valid = true;
    return written;
}

void put_palette_reset(OutputBuffer& out) {
    static constexpr auto every_index = [] {
        std::array<std::uint8_t, 256> indices{};
        for (int index = 0; index < 256; ++index) indices[std::size_t(index)] = std::uint8_t(index);
        return indices;
    }();
    out.put(escape::palette_reset_all);
    for (int first = 0; first < 256; first += pairs_per_sequence) {
        // 256 is 36 times 7 plus 4, so the last sequence lists only the 4 indices from 252 on.
        const int count = 256 - first < pairs_per_sequence ? 256 - first : pairs_per_sequence;
        escape::put_listed_palette_reset(every_index.data() + first, count, out);
    }
}

}  // namespace platform::terminal
