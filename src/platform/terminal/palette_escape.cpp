// The registers that changed, as one OSC 4 sequence.
#include "platform/terminal/palette_escape.h"

#include "platform/frame_format.h"

namespace platform::terminal {

namespace {

// Always two digits, leading zero kept: 10 gives 0a.
void put_hex(std::uint8_t value, OutputBuffer& out) {
    constexpr char digits[] = "0123456789abcdef";
    out.put(digits[value >> 4]);
    out.put(digits[value & 15]);
}

}  // namespace

int encode_changed_registers(const DacEntry* registers, SentPalette& sent, OutputBuffer& out) {
    int written = 0;
    for (int index = 0; index < 256; ++index) {
        const DacEntry entry = registers[index];
        if (sent.valid && sent.registers[index] == entry) continue;
        // The first changed register opens the sequence and later ones join it: 3 and 7 give ESC
        // ]4;3;rgb:...;7;rgb:...
        out.put(written == 0 ? "\033]4;" : ";");
        out.put_decimal(unsigned(index));
        out.put(";rgb:");
        put_hex(expand_6_to_8(entry.red), out);
        out.put('/');
        put_hex(expand_6_to_8(entry.green), out);
        out.put('/');
        put_hex(expand_6_to_8(entry.blue), out);
        sent.registers[index] = entry;
        ++written;
    }
    // Without changes not even a terminator is put, so present_frame can find the buffer empty and
    // send nothing.
    if (written) out.put("\033\\");
    // Set only after the loop, which must not compare against stale registers.
    sent.valid = true;
    return written;
}

}  // namespace platform::terminal
