// The terminal's key bytes and sequences, decoded into BIOS words through the shared key map.
#include "platform/terminal/key_decoder.h"

#include <initializer_list>

#include "platform/host/keymap.h"
#include "platform/terminal/escape_sequences.h"

namespace platform::terminal {

namespace u = host::usage;

namespace {

struct CharacterKey {
    std::uint16_t usage = 0;  // 0: no key gives this character
    host::KeyModifiers modifiers;
};

// The key (and Shift or Ctrl) of a US keyboard that gives each ASCII character, found by
// asking the key map itself, so the two cannot disagree. Plain keys first, then with Shift,
// then Ctrl, then both; among keys, letters and the main block before Enter, Tab, Backspace
// and Esc, so that 0x0A is Ctrl+J, while 0x0D is Enter and 0x09 is Tab.
struct CharacterTable {
    CharacterKey keys[128];
    CharacterTable() {
        std::uint16_t usages[64];
        int count = 0;
        for (std::uint16_t key = u::a; key <= u::z; ++key) usages[count++] = key;
        for (std::uint16_t key = u::digit_1; key <= u::digit_0; ++key) usages[count++] = key;
        for (std::uint16_t key : {u::minus, u::equals, u::left_bracket, u::right_bracket, u::backslash,
                                  u::semicolon, u::apostrophe, u::grave, u::comma, u::period, u::slash,
                                  u::space, u::enter, u::tab, u::backspace, u::escape})
            usages[count++] = key;
        for (int held = 0; held < 4; ++held) {
            host::KeyModifiers modifiers;
            modifiers.shift = (held & 1) != 0;
            modifiers.ctrl = (held & 2) != 0;
            for (int i = 0; i < count; ++i) {
                const std::uint16_t word = host::bios_word_of_key(usages[i], modifiers, 0);
                const int character = word & 0xFF;
                if (word == 0 || character >= 128 || keys[character].usage) continue;
                if (character == 0 && word != 0x0300) continue;  // keys without a character
                keys[character] = CharacterKey{usages[i], modifiers};
            }
        }
        // xterm's Backspace sends DEL, not Ctrl+Backspace's character.
        keys[0x7F] = CharacterKey{u::backspace, {}};
        keys[0x08] = CharacterKey{u::backspace, {}};
    }
};

const CharacterTable& character_table() {
    static const CharacterTable table;
    return table;
}

void put_key(std::uint16_t usage, host::KeyModifiers modifiers, DecodedInput& input) {
    if (std::uint16_t word = host::bios_word_of_key(usage, modifiers, 0)) input.key(word);
}

// A character typed, with Alt when an ESC came before it.
void put_character(std::uint8_t byte, bool alt, DecodedInput& input) {
    if (byte >= 128) return;  // the bytes of a character beyond ASCII: no PC key
    CharacterKey key = character_table().keys[byte];
    if (!key.usage) return;
    key.modifiers.alt = alt;
    put_key(key.usage, key.modifiers, input);
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
host::KeyModifiers modifiers_of(int parameter) {
    host::KeyModifiers modifiers;
    const int bits = parameter > 1 ? parameter - 1 : 0;
    modifiers.shift = (bits & 1) != 0;
    modifiers.alt = (bits & 10) != 0;
    modifiers.ctrl = (bits & 4) != 0;
    return modifiers;
}

// The key a CSI or SS3 sequence ends in with this letter: arrows, Home, End, F1..F4.
std::uint16_t key_of_final_letter(std::uint8_t letter) {
    switch (letter) {
    case 'A': return u::up;
    case 'B': return u::down;
    case 'C': return u::right;
    case 'D': return u::left;
    case 'H': return u::home;
    case 'F': return u::end;
    case 'P': return u::f1;
    case 'Q': return std::uint16_t(u::f1 + 1);
    case 'R': return std::uint16_t(u::f1 + 2);
    case 'S': return std::uint16_t(u::f1 + 3);
    default: return 0;
    }
}

// The key of CSI number ~ (the VT220's editing and function keys, as xterm numbers them).
std::uint16_t key_of_tilde_number(int number) {
    switch (number) {
    case 1: case 7: return u::home;
    case 2: return u::insert;
    case 3: return u::del;
    case 4: case 8: return u::end;
    case 5: return u::page_up;
    case 6: return u::page_down;
    case 11: case 12: case 13: case 14: case 15: return std::uint16_t(u::f1 + number - 11);
    case 17: case 18: case 19: case 20: case 21: return std::uint16_t(u::f1 + 5 + number - 17);
    case 23: return u::f11;
    case 24: return u::f12;
    default: return 0;
    }
}

}  // namespace

void KeyDecoder::begin(State state, std::int64_t now_ns) {
    if (state_ == State::ground) started_ns_ = now_ns;
    state_ = state;
}

std::int64_t KeyDecoder::deadline_ns() const {
    return state_ == State::ground ? -1 : started_ns_ + lone_escape_ns;
}

void KeyDecoder::expire(DecodedInput& input) {
    const State state = state_;
    state_ = State::ground;
    if (state == State::escape) {
        put_key(u::escape, {}, input);
    } else if (state == State::csi && parameter_count_ == 0 && !private_marker_) {
        put_character('[', true, input);
    } else if (state == State::ss3) {
        put_character('O', true, input);
    }
}

void KeyDecoder::dispatch_csi(std::uint8_t final_byte, DecodedInput& input) {
    if (private_marker_) {
        if (question_marker_ && final_byte == 'c') input.acknowledgement();
        return;
    }
    const int first = parameter_count_ > 0 ? parameters_[0] : 0;
    const host::KeyModifiers modifiers = modifiers_of(parameter_count_ > 1 ? parameters_[1] : 1);
    if (final_byte == 'n') {
        if (parameter_count_ == 1 && first == 0) input.acknowledgement();
    } else if (final_byte == '~') {
        if (std::uint16_t key = key_of_tilde_number(first)) put_key(key, modifiers, input);
    } else if (final_byte == 'Z') {
        host::KeyModifiers shifted;
        shifted.shift = true;
        put_key(u::tab, shifted, input);
    } else if (std::uint16_t key = key_of_final_letter(final_byte)) {
        put_key(key, modifiers, input);
    }
}

// The byte after an ESC: a CSI, an SS3, a string, another Esc, or Alt and a character.
void KeyDecoder::after_escape(std::uint8_t byte, std::int64_t now_ns, DecodedInput& input) {
    if (byte == '[') {
        state_ = State::csi;
        private_marker_ = question_marker_ = false;
        parameter_count_ = 0;
        for (int& value : parameters_) value = 0;
    } else if (byte == 'O') {
        state_ = State::ss3;
    } else if (escape::begins_string(byte)) {
        state_ = State::string;  // OSC, DCS, APC, PM, SOS: an answer, up to BEL or ST
    } else if (byte == escape::esc) {
        put_key(u::escape, {}, input);  // Esc, and a new sequence begins
        started_ns_ = now_ns;
    } else {
        state_ = State::ground;
        put_character(byte, true, input);
    }
}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ns, DecodedInput& input) {
    if (state_ != State::ground && now_ns >= deadline_ns()) expire(input);
    switch (state_) {
    case State::ground:
        if (byte == escape::esc)
            begin(State::escape, now_ns);
        else
            put_character(byte, false, input);
        return;
    case State::escape:
        after_escape(byte, now_ns, input);
        return;
    case State::csi:
        if (byte >= '0' && byte <= '9') {
            if (parameter_count_ == 0) parameter_count_ = 1;
            int& value = parameters_[parameter_count_ - 1 < 4 ? parameter_count_ - 1 : 3];
            if (value < 10000) value = value * 10 + (byte - '0');
        } else if (byte == ';' || byte == ':') {
            if (parameter_count_ == 0) parameter_count_ = 1;
            if (parameter_count_ < 4) parameters_[parameter_count_] = 0;
            ++parameter_count_;
        } else if (byte >= '<' && byte <= '?') {
            private_marker_ = true;
            question_marker_ = byte == '?';
        } else if (byte == '[' && parameter_count_ == 0 && !private_marker_) {
            state_ = State::linux_function;  // the Linux console's F1..F5: ESC [ [ A..E
        } else if (byte >= 0x40 && byte <= 0x7E) {
            state_ = State::ground;
            dispatch_csi(byte, input);
        } else if (byte < 0x20 || byte > 0x7E) {
            state_ = State::ground;  // not a sequence after all: dropped
        }
        return;
    case State::ss3:
        state_ = State::ground;
        if (std::uint16_t key = key_of_final_letter(byte)) put_key(key, {}, input);
        return;
    case State::linux_function:
        state_ = State::ground;
        if (byte >= 'A' && byte <= 'E') put_key(std::uint16_t(u::f1 + (byte - 'A')), {}, input);
        return;
    case State::string:
        if (byte == escape::bel) state_ = State::ground;
        else if (byte == escape::esc) state_ = State::string_escape;
        return;
    case State::string_escape:
        if (byte == '\\') {
            state_ = State::ground;
        } else if (byte == escape::esc) {
            state_ = State::escape;  // the first ESC ended the string, this one begins more
            started_ns_ = now_ns;
        } else {
            state_ = State::escape;  // the ESC ended the string and begins what follows
            after_escape(byte, now_ns, input);
        }
        return;
    }
}

}  // namespace platform::terminal
