// make_video_output through the video module: libavformat, libavcodec and libswscale are
// loaded only by a run that writes a video, so that --help, stills, GIFs and the rest start
// without them.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "errors.h"
#include "video_output.h"

namespace capture {
namespace {

// The folder of the running program, from /proc/self/exe (links resolved).
std::string program_folder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string program(path, std::size_t(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

using MakeVideoOutput = Output* (*)(const VideoRequest&);

// Beside the program in the build tree; where it is installed, in its own folder of the
// library directory, reached from the program's folder.
MakeVideoOutput load_video_module() {
    const std::string folder = program_folder();
    const std::string candidates[] = {folder + "/" + video_module_name,
                                      folder + "/" + video_module_from_program + "/" + video_module_name};
    std::string why;
    for (const std::string& path : candidates) {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            if (access(path.c_str(), F_OK) == 0 || why.empty()) why = dlerror();
            continue;
        }
        if (auto* make = reinterpret_cast<MakeVideoOutput>(dlsym(module, video_module_entry))) return make;
        why = dlerror();
        dlclose(module);
    }
    throw CaptureError(std::string("--video: cannot load the video module: ") + why);
}

}  // namespace

std::unique_ptr<Output> make_video_output(const VideoRequest& request) {
    static const MakeVideoOutput make = load_video_module();
    return std::unique_ptr<Output>(make(request));
}

}  // namespace capture
