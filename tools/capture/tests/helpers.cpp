// Test helpers: scratch folders, running the binary, decoding PNG and GIF, reference screens.
#include "helpers.h"

#include <dirent.h>
#include <gif_lib.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/pc/video_arrays.h"

namespace capture_test {

// Gives the capture tests a folder to work in, a way to run the tool there, decoders for its
// pictures and screens to compare them with. A test makes a ScratchFolder, hands its path to
// run_tool and reads the results before the destructor deletes the folder. Making the folder and
// decoding a picture throw std::runtime_error on failure, while read_file returns an empty string
// for a file it cannot open. reference_screens does not use the tool: it runs the program in the
// test's own process.
ScratchFolder::ScratchFolder() {
    // mkdtemp writes the final name over the six X, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/capture-test-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

ScratchFolder::~ScratchFolder() {
    const std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) {
    }
}

// Sorted because readdir promises no order. Hidden files and subfolders are listed too; a folder
// that cannot be opened gives an empty list.
std::vector<std::string> ScratchFolder::names() const {
    std::vector<std::string> names;
    if (DIR* folder = opendir(path_.c_str())) {
        while (dirent* entry = readdir(folder))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

ToolResult run_tool(const std::vector<std::string>& arguments, const std::string& folder,
                    const std::vector<std::string>& command_words) {
    // The two streams are saved beside the folder, not in it, so that names() does not list them.
    // For /tmp/capture-test-abc the file is /tmp/capture-test-abc.stdout.
    const std::string out = folder + "/../" + folder.substr(folder.rfind('/') + 1) + ".stdout";
    const std::string err = folder + "/../" + folder.substr(folder.rfind('/') + 1) + ".stderr";
    // With && the tool does not start if the change of folder fails.
    std::string command = "cd " + shell_quote(folder) + " &&";
    for (const std::string& word : command_words) command += " " + shell_quote(word);
    for (const std::string& argument : arguments) command += " " + shell_quote(argument);
    // With stderr going to a file the tool draws no progress line, so tests can compare its
    // messages exactly. Reading /dev/null keeps it from waiting for input.
    command += " >" + shell_quote(out) + " 2>" + shell_quote(err) + " </dev/null";
    const int status = std::system(command.c_str());
    ToolResult result;
    // system returns a wait status, not an exit code. -1 stands for a shell that did not exit
    // normally.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.standard_output = read_file(out);
    result.standard_error = read_file(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
}

DecodedPng decode_png(const std::string& path) {
    DecodedPng decoded;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must come before the first read.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        throw std::runtime_error("libpng could not decode " + path);
    }
    png_init_io(png, file);
    png_read_info(png, info);
    decoded.width = int(png_get_image_width(png, info));
    decoded.height = int(png_get_image_height(png, info));
    decoded.bit_depth = png_get_bit_depth(png, info);
    decoded.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int colours = 0;
    if (png_get_PLTE(png, info, &palette, &colours))
        for (int i = 0; i < colours; ++i) decoded.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    // Rows are kept as libpng delivers them, with no conversion asked for. At 8 bits with a
    // palette a byte is one pixel's index, so a 1600 x 1200 picture takes 1,920,000 bytes.
    decoded.indices.resize(row_bytes * std::size_t(decoded.height));
    for (int y = 0; y < decoded.height; ++y) png_read_row(png, &decoded.indices[std::size_t(y) * row_bytes], nullptr);
    // Reads the chunks after the picture as well, so damage there is also an error.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return decoded;
}

DecodedGif decode_gif(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) throw std::runtime_error("giflib cannot open " + path);
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        throw std::runtime_error("giflib cannot decode " + path);
    }
    DecodedGif decoded;
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    // Endless looping takes two blocks in a row: the 11-byte application name, then 3 bytes
    // holding a 1 and a 16-bit repeat count, where 0 means for ever. The loop stops one short of
    // the end because it looks at the next block too.
    auto scan_for_loop = [&decoded](const ExtensionBlock* blocks, int count) {
        for (int i = 0; i + 1 < count; ++i)
            if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
                std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[i + 1].ByteCount == 3 &&
                blocks[i + 1].Bytes[0] == 1 && blocks[i + 1].Bytes[1] == 0 && blocks[i + 1].Bytes[2] == 0)
                decoded.loops_for_ever = true;
    };
    scan_for_loop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // giflib attaches the extensions read before an image to that image and leaves only
        // trailing ones on the file, so both places are searched.
        scan_for_loop(image.ExtensionBlocks, image.ExtensionBlockCount);
        DecodedGifFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.indices.assign(image.RasterBits, image.RasterBits + frame.width * frame.height);
        // Only a frame's own colour map is copied; a frame that relies on the file's global map
        // gets an empty palette.
        if (const ColorMapObject* map = image.ImageDesc.ColorMap)
            for (int c = 0; c < map->ColorCount; ++c)
                frame.palette.push_back({map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
        GraphicsControlBlock control{};
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay_cs = control.DelayTime;
        decoded.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

// Frames the run never reaches get no entry, so a test's at() throws for them.
std::map<std::uint64_t, Screen> reference_screens(platform::ProgramEntry entry, platform::TimeOfDay time,
                                                  std::uint64_t key_frame, const std::vector<std::uint64_t>& frames) {
    namespace headless = platform::headless;
    std::map<std::uint64_t, Screen> screens;
    const std::set<std::uint64_t> wanted(frames.begin(), frames.end());
    headless::Options options;
    options.time = time;
    headless::reset(options);
    headless::schedule_ascii(key_frame, 27);
    headless::set_observer({[&](std::uint64_t frame) {
                                if (!wanted.count(frame)) return;
                                Screen& screen = screens[frame];
                                // The arrays change as the program runs on, so the screen is
                                // copied at its retrace: 320 x 200 is 64000 bytes, one for each
                                // pixel.
                                screen.canvas.assign(platform::video_memory, platform::video_memory + 64000);
                                screen.registers.assign(platform::dac_registers, platform::dac_registers + 256);
                            },
                            nullptr, nullptr});
    headless::run(entry);
    return screens;
}

}  // namespace capture_test
