// The registers that changed, as OSC 4 sequences of a few pairs; the palette's reset.
#include "platform/terminal/palette_escape.h"

#include "platform/frame_format.h"

namespace platform::terminal {

void put_hex_byte(std::uint8_t value, OutputBuffer& out) {
    constexpr char digits[] = "0123456789abcdef";
    out.put(digits[value >> 4]);
    out.put(digits[value & 15]);
}

int encode_changed_registers(const DacEntry* registers, SentPalette& sent, OutputBuffer& out) {
    int written = 0;
    for (int index = 0; index < 256; ++index) {
        const DacEntry entry = registers[index];
        if (sent.valid && sent.registers[index] == entry) continue;
        if (written % pairs_per_sequence == 0) {
            if (written) out.put("\033\\");
            out.put("\033]4;");
        } else {
            out.put(';');
        }
        out.put_decimal(unsigned(index));
        out.put(";rgb:");
        put_hex_byte(expand_6_to_8(entry.red), out);
        out.put('/');
        put_hex_byte(expand_6_to_8(entry.green), out);
        out.put('/');
        put_hex_byte(expand_6_to_8(entry.blue), out);
        sent.registers[index] = entry;
        ++written;
    }
    if (written) out.put("\033\\");
    sent.valid = true;
    return written;
}

void put_palette_reset(OutputBuffer& out) {
    out.put("\033]104\033\\");
    for (int index = 0; index < 256; ++index) {
        out.put(index % pairs_per_sequence == 0 ? "\033]104;" : ";");
        out.put_decimal(unsigned(index));
        if (index % pairs_per_sequence == pairs_per_sequence - 1 || index == 255) out.put("\033\\");
    }
}

}  // namespace platform::terminal
