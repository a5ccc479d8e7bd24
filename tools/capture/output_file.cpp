// Temporary output files, renamed into place once complete.
#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "errors.h"

namespace capture {
namespace {

// Writers get a stdio stream on a file made by mkstemp, and a successful rename is what puts the
// data at the final path. The constructor opens the stream, close() gathers write errors, commit()
// closes before it renames, and the destructor cleans up by looking at stream_ and committed_.
std::string system_error(const std::string& what, const std::string& path) {
    return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// mkstemp makes the file readable by its owner only; the finished file gets the usual
// permissions, as if it had been created with fopen.
mode_t default_file_mode() {
    // The mask can only be read by setting it, so the second call puts it back. A mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    struct stat status {};
    if (stat(path_.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw CaptureError("cannot write " + path_ + ": it is a directory");
    // mkstemp replaces the six X's in place, so it needs a writable buffer with a closing zero.
    std::vector<char> name(path_.begin(), path_.end());
    const std::string suffix = ".tmp-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) throw CaptureError(system_error("write", path_));
    temporary_path_ = name.data();
    fchmod(fd, default_file_mode());
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        ::close(fd);
        std::remove(temporary_path_.c_str());
        throw CaptureError(system_error("write", path_));
    }
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!committed_) std::remove(temporary_path_.c_str());
}

void OutputFile::close() {
    if (!stream_) return;
    // ferror also catches an earlier failed write when this flush succeeds. errno is saved because
    // fclose may change it.
    const bool failed = std::fflush(stream_) != 0 || std::ferror(stream_) != 0;
    const int saved_errno = errno;
    const bool close_failed = std::fclose(stream_) != 0;
    stream_ = nullptr;
    if (failed || close_failed) {
        if (failed) errno = saved_errno;
        throw CaptureError(system_error("write", path_));
    }
}

void OutputFile::commit() {
    close();
    if (std::rename(temporary_path_.c_str(), path_.c_str()) != 0) throw CaptureError(system_error("write", path_));
    committed_ = true;
}

}  // namespace capture
