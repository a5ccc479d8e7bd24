// The terminal video: the emulated VGA in a terminal's cells, its keyboard from the terminal.
//
// Provides process::Video for the host process (unix/process.h), which owns the threads, the
// clock, the signals and the hand-over of frames. The text console stays console_terminal.cpp
// on the same terminal.
//
// What it does: keys as the terminal sends them, escape sequences decoded to BIOS words
// (key_decoder.h); ^C is Ctrl-Break (SIGINT); any terminal size, laid out again on SIGWINCH
// (cell_picture.h: whole multiples of 320 x 120 cells, or the largest 4:3 picture that fits);
// two palette paths, proven before the first frame: the terminal's 256-colour palette, each
// register reprogrammed through OSC 4 as it changes, or where that fails the cells' own
// colours (24-bit where COLORTERM says so, else the 256-colour cube); CORVISHAM_TERMINAL picks
// one. What it lacks: a terminal that answers nothing and the Linux console (16 colours) are
// refused unless CORVISHAM_VIDEO=terminal, and TERM=dumb or output that is no terminal is never
// drawn in; no Ctrl+Pause (terminals send none), no mouse, no sound.
//
// The terminal is a VGA in what matters here: each cell holds palette indices (two pixels in
// a half block, cell_picture.h), and OSC 4 reprograms one entry of its 256-colour palette,
// after which every cell drawn in that index changes colour, as every pixel of a value does
// when the DAC's register changes (palette_escape.h). So a frame sends only the cells whose
// indices changed and the registers that changed; the show loop's palette rotation costs a few
// kilobytes a frame and no cells at all.
//
// Two threads of its own. The main thread draws: just after each retrace ends it takes the
// newest frame handed over and writes what changed, at most one update a retrace, and only
// while fewer than frame_flow.h's frames are on their way unanswered, so a slow link skips
// frames instead of queueing them and the program's clock never waits for the terminal. The
// input thread reads the terminal: keys into the keyboard buffer (key_decoder.h), the status
// answers into the flow. SIGWINCH lays the picture out again at the next frame.
//
// While graphics mode is on the terminal shows the alternate screen with the cursor hidden;
// on the switch to text mode (and on every way out, and on SIGTSTP) the palette is reset
// (OSC 104) and the normal screen comes back before the console writes on it. Raw mode
// without echo, with ^C left to the kernel as SIGINT (Ctrl-Break); ^Z and ^\ are keys, as on
// the PC. The terminal's modes as they were are put back on every way out and on SIGTSTP, and
// taken again on SIGCONT with the whole picture.
//
// Nothing waits for good on a terminal that takes nothing (tty_output.h): a frame's writes
// stop when the process ends or stops, and the sequence that gives the terminal back is
// written with a deadline; past it, what the terminal has not read of the frames is thrown
// away and the sequence written again, so it is what the terminal reads first when the link
// recovers. Answers still on their way at the end are read and dropped until the input has
// been quiet for a moment, so that none reaches the shell as typed text.
#include "platform/terminal/video_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/pc/machine_rules.h"
#include "platform/pc/pc.h"
#include "platform/pc/retrace_clock.h"
#include "platform/terminal/cell_picture.h"
#include "platform/terminal/escape_sequences.h"
#include "platform/terminal/frame_flow.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/output_buffer.h"
#include "platform/terminal/palette_escape.h"
#include "platform/terminal/palette_probe.h"
#include "platform/terminal/term_type.h"
#include "platform/terminal/tty_output.h"

namespace platform::terminal {
namespace {

namespace tty = terminal::tty;

constexpr int input_fd = STDIN_FILENO;
constexpr int output_fd = STDOUT_FILENO;

// Written before a sequence when the output before it was cut short inside a string (a
// palette sequence): a string terminator. Only then, as a terminator with nothing to end is an
// error to some terminals (kitty logs it); a control sequence cut short is cancelled by the ESC
// that begins the next one.
constexpr std::string_view after_cut_sequence = escape::string_terminator;

// How long a sequence that must reach the terminal waits for room, twice at most: before and
// after what the terminal has not read is thrown away.
constexpr std::int64_t sequence_patience_ns = 150'000'000;
// At the end, how long the input must have been quiet for the last answers to be taken as
// in, and how long that is waited for at most.
constexpr std::int64_t quiet_input_ns = 50'000'000;
constexpr std::int64_t drain_patience_ns = 250'000'000;
// After a probe that nothing answered, how long the input must be quiet for a late answer (a
// slow link's) to be taken as not coming.
constexpr std::int64_t late_answer_patience_ns = 1'000'000'000;
// How long SIGTSTP and SIGCONT wait for the output: longer than any holder but the way out
// keeps it (a mode switch waits up to half a second for answers).
constexpr std::int64_t switch_patience_ns = 1'500'000'000;

struct TerminalState {
    // Set by open_terminal (saved before modes_changed), read by close on any thread.
    termios saved{};  // the modes as the user had them
    std::atomic<bool> modes_changed{false};

    // Held while anything is written for the picture; the program's thread takes it to
    // switch modes, so a frame is never cut by the switch.
    std::mutex output_lock;
    std::atomic<bool> graphics{false};  // the alternate screen is on (changed under output_lock)
    bool fresh_screen = true;   // it holds nothing drawn yet (under output_lock)
    std::atomic<bool> gone{false};  // a write failed: the terminal went away
    std::atomic<bool> closing{false};  // the process is ending
    std::atomic<bool> interrupt{false};  // a frame being written stops (raised to take the lock)
    std::atomic<bool> cut{false};  // the last output was stopped part way
    // What the frames' bytes left open in the terminal's parser, as far as they went out.
    std::atomic<escape::Open> open{escape::Open::nothing};
    std::atomic<bool> suspended{false};  // stopped by SIGTSTP: the terminal is the shell's
    std::atomic<std::int64_t> last_input_ns{0};  // when the input thread last read anything

    // Set by open_terminal. The palette path or the direct one, and the sequence that leaves
    // graphics on it (in leave_bytes).
    bool palette_path = true;
    ColourForm direct_form = ColourForm::cube;
    char leave_bytes[2048];
    std::string_view leave_sequence;

    // The drawing thread only.
    CellLayout layout;
    CellScreen screen;
    SentPalette palette;
    CellColours colours;
    Cell cells[max_cells];
    process::Frame frame;
    std::uint64_t drawn_content = 0;
    char storage[1 << 16];

    // The frames in flight, answered on the input thread; and the SIGWINCH handler's note.
    std::mutex flow_lock;
    FrameFlow flow;
    std::atomic<bool> resized{true};
};

// Never destroyed: at exit no destructor may run under a thread that still uses the state.
TerminalState& state = *new TerminalState;

// ---- Output ---------------------------------------------------------------------------------

// A frame's bytes: written as the terminal takes them, for as long as it takes, until the
// interrupt flag stops them (the frame is then cut); a terminal that is gone is noted, for the
// drawing thread to end on. Called under output_lock.
void sink(const char* bytes, std::size_t size, void*) {
    if (state.gone) return;
    std::size_t sent = 0;
    const tty::Written written = tty::write_all(bytes, size, tty::no_deadline, &state.interrupt, &sent);
    state.open = escape::open_after(state.open, std::string_view(bytes, sent));
    if (written == tty::Written::stopped) state.cut = true;
    if (written == tty::Written::gone) state.gone = true;
}

// Writes a sequence that must reach the terminal (a switch of screens, the way out), after
// whatever was cut short. Where the terminal takes nothing for sequence_patience_ns, what it
// has not read yet is thrown away, and the sequence written again with a terminator before
// it, to be the next thing it reads. Returns false if the terminal took nothing in time (the
// link is stalled: no answers are to be waited for). Called under output_lock, or by the
// thread that ends the process.
bool write_sequence(std::string_view text) {
    auto write = [](std::string_view bytes) {
        return tty::write_all(bytes.data(), bytes.size(), tty::now_ns() + sequence_patience_ns);
    };
    // A whole sequence leaves nothing open; where output is thrown away, what the terminal got
    // of it is not known, and a terminator goes first.
    const bool string_open = state.open.exchange(escape::Open::nothing) == escape::Open::string;
    const bool string_cut = state.cut.exchange(false) && string_open;
    if (string_cut && write(after_cut_sequence) != tty::Written::all) {
        tty::discard_unsent();
        write(after_cut_sequence);
        write(text);
        return false;
    }
    const tty::Written written = write(text);
    if (written == tty::Written::all) return true;
    if (written == tty::Written::gone) {
        state.gone = true;
        return false;
    }
    tty::discard_unsent();
    write(after_cut_sequence);
    write(text);
    return false;
}

// ---- Modes ----------------------------------------------------------------------------------

// Raw input without echo. ISIG stays, for ^C alone: ^\ and ^Z would end or stop the process
// with the terminal in graphics, and are keys on the PC. Output processing stays as it was
// for the console's line breaks.
termios raw_modes(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void restore_modes() {
    if (state.modes_changed) tcsetattr(input_fd, TCSANOW, &state.saved);
}

// Reads and drops what the terminal sends until it has been quiet for quiet_ns, for at most
// patience_ns: called with no input thread reading, before the modes go back.
void drain_input(std::int64_t quiet_ns, std::int64_t patience_ns) {
    const std::int64_t give_up = tty::now_ns() + patience_ns;
    std::int64_t quiet_until = tty::now_ns() + quiet_ns;
    for (;;) {
        const std::int64_t now = tty::now_ns();
        const std::int64_t until = quiet_until < give_up ? quiet_until : give_up;
        if (now >= until) break;
        pollfd wait{input_fd, POLLIN, 0};
        const int ready = poll(&wait, 1, int((until - now + 999'999) / 1'000'000));
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) continue;
        std::uint8_t bytes[512];
        if (read(input_fd, bytes, sizeof bytes) <= 0) break;
        quiet_until = tty::now_ns() + quiet_ns;
    }
    tcflush(input_fd, TCIFLUSH);
}

// The same with the input thread reading: waits until it has read nothing for quiet_ns, at
// most patience_ns, then drops what it has not read yet.
void wait_for_quiet_input(std::int64_t quiet_ns, std::int64_t patience_ns) {
    const std::int64_t give_up = tty::now_ns() + patience_ns;
    for (;;) {
        const std::int64_t now = tty::now_ns();
        if (now - state.last_input_ns.load() >= quiet_ns || now >= give_up) break;
        process::sleep_until_ns(now + 5'000'000);
    }
    tcflush(input_fd, TCIFLUSH);
}

// Writes a probe's questions; false if the terminal took them not in time.
bool write_questions(void (*put)(OutputBuffer&)) {
    char storage[1024];
    struct Collected {
        char* bytes;
        std::size_t size = 0;
    } collected{storage};
    OutputBuffer out(storage, sizeof storage, [](const char*, std::size_t size, void* to) {
        static_cast<Collected*>(to)->size += size;
    }, &collected);
    put(out);
    const std::size_t size = std::size_t(out.total());
    return size <= sizeof storage &&
           tty::write_all(storage, size, tty::now_ns() + probe_patience_ns) == tty::Written::all;
}

// What the terminal sent since the probe's first question.
struct Heard {
    std::uint8_t bytes[4096];
    std::size_t size = 0;
};

// Reads the terminal's answers until `rounds` rounds are complete or patience_ns has passed.
ProbeAnswers hear_answers(Heard& heard, int rounds, std::int64_t patience_ns) {
    const std::int64_t deadline = tty::now_ns() + patience_ns;
    ProbeAnswers answers = read_probe_answers(heard.bytes, heard.size);
    while (answers.rounds < rounds && heard.size < sizeof heard.bytes) {
        const std::int64_t left_ms = (deadline - tty::now_ns()) / 1'000'000;
        if (left_ms <= 0) break;
        pollfd wait{input_fd, POLLIN, 0};
        const int ready = poll(&wait, 1, int(left_ms));
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) break;
        const ssize_t got = read(input_fd, heard.bytes + heard.size, sizeof heard.bytes - heard.size);
        if (got <= 0) break;
        heard.size += std::size_t(got);
        answers = read_probe_answers(heard.bytes, heard.size);
    }
    return answers;
}

// What the probe found of the terminal.
struct Finding {
    bool answers = false;       // it answered the attributes request
    bool palette_works = false;  // its palette passed the probe
};

// Asks the terminal (palette_rounds: with the palette's rounds as well) and, where the
// palette did not pass, sets back the probe registers' colours it answered.
Finding probe_terminal(bool palette_rounds) {
    Heard heard;
    Finding finding;
    if (!palette_rounds) {
        write_questions([](OutputBuffer& out) { out.put(escape::attributes_request); });
        finding.answers = hear_answers(heard, 1, probe_patience_ns).rounds >= 1;
        return finding;
    }
    write_questions(put_first_round);
    ProbeAnswers answers = hear_answers(heard, 1, probe_patience_ns);
    finding.answers = answers.rounds >= 1;
    if (!answers_colours(answers)) return finding;
    write_questions(put_set_round);
    answers = hear_answers(heard, 2, probe_patience_ns);
    if (answers.rounds >= 2) {
        write_questions(put_reset_round);
        answers = hear_answers(heard, probe_rounds, probe_patience_ns);
    }
    finding.palette_works = palette_proven(answers);
    if (!finding.palette_works) {
        static ProbeAnswers first;
        first = answers;
        write_questions([](OutputBuffer& out) { put_first_colours(first, out); });
    }
    return finding;
}

// ---- Input ----------------------------------------------------------------------------------

struct KeyboardInput : DecodedInput {
    void key(std::uint16_t word) override {
        pc::push_key(word);
        process::notify_input();
    }
    void acknowledgement() override {
        std::lock_guard guard(state.flow_lock);
        state.flow.acknowledged(process::now_ns());
    }
};

// The input thread: reads the terminal until it closes (which ends the program, as SIGHUP
// does); an unfinished sequence is taken as keys once its wait is over.
[[noreturn]] void run_input() {
    KeyDecoder decoder;
    KeyboardInput input;
    for (;;) {
        const std::int64_t deadline = decoder.deadline_ns();
        int timeout_ms = -1;
        if (deadline >= 0) {
            const std::int64_t left = deadline - process::now_ns();
            timeout_ms = left <= 0 ? 0 : int((left + 999'999) / 1'000'000);
        }
        pollfd wait{input_fd, POLLIN, 0};
        const int ready = poll(&wait, 1, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            process::end_process(255);
        }
        if (ready == 0) {
            if (decoder.deadline_ns() >= 0 && process::now_ns() >= decoder.deadline_ns()) decoder.expire(input);
            continue;
        }
        std::uint8_t bytes[256];
        const ssize_t got = read(input_fd, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) process::end_process(255);  // the terminal closed
        const std::int64_t now = process::now_ns();
        state.last_input_ns = now;
        for (ssize_t i = 0; i < got; ++i) decoder.feed(bytes[i], now, input);
    }
}

extern "C" void note_resize(int) { state.resized.store(true); }

// ---- Drawing --------------------------------------------------------------------------------

// Lays the picture out for the terminal's size now; the next frame draws every cell.
void lay_out(OutputBuffer& out) {
    winsize size{};
    int columns = full_picture_columns, rows = full_picture_rows;
    if (ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
    lay_out_cells(columns, rows, state.layout);
    out.put(escape::clear_picture);
    state.screen.valid = false;
    state.screen.cursor_row = state.screen.cursor_column = -1;
    state.screen.foreground = state.screen.background = -1;
}

// Shows emulated frame `frame`: the newest frame handed over, as far as it differs from what
// the terminal shows, if the flow lets a frame out now.
void present_frame(std::int64_t frame) {
    const presenter::Offer newest = process::newest_offer();
    if (!newest.graphics) return;
    const std::int64_t give_up = process::now_ns() + presenter::wait_patience_ns;
    std::unique_lock guard(state.output_lock);
    if (!state.graphics || state.suspended || state.interrupt) return;
    {
        std::lock_guard flow_guard(state.flow_lock);
        if (!state.flow.may_send(process::now_ns())) return;  // skipped: the link is behind
    }
    OutputBuffer out(state.storage, sizeof state.storage, sink, nullptr);
    if (state.cut) {
        state.cut = false;
        if (state.open == escape::Open::string) out.put(after_cut_sequence);
        state.fresh_screen = true;
    }
    if (state.fresh_screen) {
        state.fresh_screen = false;
        state.palette.valid = false;
        state.resized = true;
    }
    if (state.resized.exchange(false)) lay_out(out);
    const presenter::Screen shown{true, state.screen.valid && state.palette.valid, state.drawn_content};
    if (process::decide_presentation(frame, newest, shown, give_up) == presenter::Action::draw) {
        state.drawn_content = process::copy_newest_frame(state.frame);
        fill_cells(state.frame.canvas, state.layout, state.cells);
        if (state.palette_path) {
            // The palette first, so that cells drawn now appear in this frame's colours.
            encode_changed_registers(state.frame.registers, state.palette, out);
        } else {
            use_registers(state.frame.registers, state.direct_form, state.colours);
            state.palette.valid = true;
        }
        encode_changed_cells(state.cells, state.layout, state.colours, state.screen, out);
    }
    if (out.total() == 0) return;
    out.put(escape::frame_end);
    out.flush();
    state.screen.cursor_row = state.screen.cursor_column = 0;
    if (state.cut) {
        // What the terminal shows is not known: the next frame draws everything.
        state.fresh_screen = true;
        return;
    }
    std::lock_guard flow_guard(state.flow_lock);
    state.flow.sent(process::now_ns());
}

// The main thread: just after each retrace ends, a frame; the frames whose time passed while
// one was written are skipped.
[[noreturn]] void run() {
    std::thread(run_input).detach();
    std::int64_t frame = pc::next_retrace_end_after(process::emulated_ns());
    for (;;) {
        process::sleep_until_ns(process::origin_ns() + presenter::present_at_ns(frame));
        present_frame(frame);
        if (state.gone) process::end_process(255);
        frame = presenter::next_frame_to_present(frame, process::emulated_ns());
    }
}

// Waits up to timeout_ms for the answers to the frames' status queries still on their way,
// which would otherwise reach the shell as typed text once the modes are back.
void wait_for_answers(int timeout_ms) {
    const std::int64_t deadline = process::now_ns() + std::int64_t(timeout_ms) * 1'000'000;
    for (;;) {
        {
            std::lock_guard guard(state.flow_lock);
            if (state.flow.in_flight() == 0) return;
        }
        if (process::now_ns() >= deadline) return;
        process::sleep_until_ns(process::now_ns() + 2'000'000);
    }
}

// Takes output_lock, stopping the frame being written (if any) at once: what comes next goes
// before the rest of it. The lock is released by the caller.
bool take_output(std::int64_t patience_ns) {
    state.interrupt = true;
    // Polled rather than a timed lock, which ThreadSanitizer does not see taken.
    const std::int64_t give_up = tty::now_ns() + patience_ns;
    bool locked = state.output_lock.try_lock();
    while (!locked && tty::now_ns() < give_up) {
        process::sleep_until_ns(tty::now_ns() + 1'000'000);
        locked = state.output_lock.try_lock();
    }
    state.interrupt = state.closing.load();
    return locked;
}

// Called on the program's thread at each mode switch, before the PC layer clears the console.
void switch_mode(std::uint8_t mode) {
    state.interrupt = true;
    std::lock_guard guard(state.output_lock);
    state.interrupt = state.closing.load();
    const bool graphics = mode == graphics_mode;
    if (state.suspended) {
        // The terminal is the shell's until SIGCONT, which draws in the mode set by then.
        state.graphics = graphics;
        return;
    }
    if (graphics) {
        // Entered anew, or set again: either way the picture starts from a cleared screen.
        write_sequence(state.graphics ? escape::clear_picture : escape::enter_graphics);
        state.fresh_screen = true;
    } else if (state.graphics) {
        if (write_sequence(state.leave_sequence)) wait_for_answers(500);
    }
    state.graphics = graphics;
}

// Gives the terminal back as the user had it: the normal screen and palette, the answers on
// their way dropped, the modes. Called with the output taken (or given up on).
void give_terminal_back() {
    bool answering = true;
    if (state.graphics && !state.suspended) answering = write_sequence(state.leave_sequence);
    if (answering) {
        wait_for_answers(200);
        wait_for_quiet_input(quiet_input_ns, drain_patience_ns);
    } else {
        tcflush(input_fd, TCIFLUSH);
    }
    restore_modes();
}

// Called by end_process, on whichever thread ends the process. The frame being written stops
// at once; a program thread in a mode switch is waited for briefly, never for good.
void close() {
    state.closing = true;
    if (!take_output(300'000'000)) {
        // The frame's writer kept the output: what it still writes goes nowhere, and what it
        // cut short is ended before the way out.
        tty::take_over();
        state.cut = true;
        state.open = escape::Open::string;  // not known: a terminator to be sure
    }
    give_terminal_back();
    // The lock stays held (or was never got): nothing is drawn after this.
}

// Called on the signal thread on SIGTSTP, before the process stops.
void suspend() {
    if (!take_output(switch_patience_ns)) return;
    if (!state.suspended) {
        give_terminal_back();
        state.suspended = true;
    }
    state.output_lock.unlock();
}

// Called on the signal thread on SIGCONT: raw mode again (the shell, or whoever stopped the
// process with SIGSTOP, may have set its own), and the alternate screen with the whole
// picture drawn anew.
void resume() {
    // The lock's holders let go within a second (the way out never, but then the process is
    // ending); the saved modes are known once modes_changed says so.
    if (!take_output(switch_patience_ns)) return;
    if (!state.closing && state.modes_changed) {
        const termios raw = raw_modes(state.saved);
        tcsetattr(input_fd, TCSANOW, &raw);
        if (state.graphics) {
            write_sequence(escape::enter_graphics);
            state.fresh_screen = true;
        }
        state.suspended = false;
    }
    state.output_lock.unlock();
}

bool open(const char*) { return true; }

// Which path CORVISHAM_TERMINAL asks for: palette, direct, or (unset or any other value) the
// one the probe finds.
enum class Path : std::uint8_t { either, palette, direct };

Path requested_path() {
    const char* request = std::getenv("CORVISHAM_TERMINAL");
    if (request && std::strcmp(request, "palette") == 0) return Path::palette;
    if (request && std::strcmp(request, "direct") == 0) return Path::direct;
    return Path::either;
}

}  // namespace

Refusal open_terminal(bool forced) {
    if (isatty(input_fd) != 1 || isatty(output_fd) != 1) return Refusal::not_a_terminal;
    if (!term_takes_escape_codes()) return Refusal::dumb;
    if (!forced && term_is_linux_console()) return Refusal::few_colours;
    if (tcgetattr(input_fd, &state.saved) != 0) return Refusal::not_a_terminal;
    const termios raw = raw_modes(state.saved);
    state.modes_changed = true;  // first: a signal from here on puts the saved modes back
    if (tcsetattr(input_fd, TCSANOW, &raw) != 0) {
        state.modes_changed = false;
        return Refusal::not_a_terminal;
    }
    tty::open_output();
    // The palette is asked about unless a path is asked for, or the terminal is a multiplexer
    // (whose panes' cells it rewrites at each palette turn, and one of which shows the
    // questions as text).
    const Path requested = requested_path();
    const Finding finding = probe_terminal(requested == Path::either && !term_is_multiplexer());
    if (!finding.answers && !forced) {
        // A late answer would reach the shell as typed text: one that said nothing may still
        // answer over a slow link.
        drain_input(late_answer_patience_ns, 2 * probe_patience_ns);
        restore_modes();
        state.modes_changed = false;
        return Refusal::no_answer;
    }
    drain_input(quiet_input_ns, probe_patience_ns);
    if (finding.answers) state.flow.expect_answers();
    // A terminal drawn in unasked that answers nothing keeps the palette path it always had.
    state.palette_path = requested == Path::palette ||
                         (requested == Path::either && (finding.palette_works || !finding.answers));
    state.direct_form = term_has_truecolour() ? ColourForm::truecolour : ColourForm::cube;
    use_indices(state.colours);
    {
        // Leaving graphics: default colours, (on the palette path) every palette entry the
        // terminal's own, then the screens and the cursor.
        struct Text {
            char* bytes;
            std::size_t size;
            std::size_t used = 0;
        } text{state.leave_bytes, sizeof state.leave_bytes};
        char storage[256];
        OutputBuffer out(storage, sizeof storage, [](const char* bytes, std::size_t size, void* to) {
            Text& into = *static_cast<Text*>(to);
            const std::size_t room = into.size - into.used < size ? into.size - into.used : size;
            std::memcpy(into.bytes + into.used, bytes, room);
            into.used += room;
        }, &text);
        out.put(escape::default_colours);
        if (state.palette_path) put_palette_reset(out);
        out.put(escape::leave_graphics);
        out.flush();
        state.leave_sequence = std::string_view(state.leave_bytes, text.used);
    }
    struct sigaction resize{};
    resize.sa_handler = note_resize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);
    return Refusal::none;
}

const char* refusal_text(Refusal refusal) {
    switch (refusal) {
    case Refusal::none: return "";
    case Refusal::not_a_terminal: return "standard input and output are not a terminal";
    case Refusal::dumb: return "the terminal takes no escape codes (TERM is unset or dumb)";
    case Refusal::no_answer: return "the terminal did not answer a palette query";
    case Refusal::few_colours: return "the Linux console shows 16 colours";
    }
    return "";
}

const process::Video video{open, run, close, switch_mode, suspend, resume};

}  // namespace platform::terminal
