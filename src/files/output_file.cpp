// Outputs checked before the run, written through temporary files renamed into place, or
// straight into devices, FIFOs, terminals and standard output.
#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "files/errors.h"
#include "files/interruption.h"

namespace files {
namespace {

[[noreturn]] void fail(const std::string& path, int error) {
    throw FileError("cannot write " + shown(path) + ": " + std::strerror(error));
}

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw FileError("cannot write " + shown(path) + ": " + reason);
}

// A new file gets the usual permissions, as if fopen had made it (mkstemp gives 0600).
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The effective user may write (and search) path.
void check_access(const std::string& shown_path, const std::string& path, int access) {
    if (faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) != 0) fail(shown_path, errno);
}

// The effective user may make files in directory, where the output's temporary file goes; the
// refusal names the folder, since the file itself may well be writable.
void check_folder(const std::string& shown_path, const std::string& directory, bool replacing) {
    if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return;
    const int error = errno;
    fail(shown_path, "cannot make files in the folder " + shown(directory) +
                         (replacing ? " (the file is replaced through a temporary file there): " : ": ") +
                         std::strerror(error));
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), mode_(new_file_mode()) {
    struct stat status {};
    if (path_ == "-") {
        if (fstat(STDOUT_FILENO, &status) != 0) fail(path_, "standard output is closed");
        straight_ = true;
        identity_ = {status.st_dev, status.st_ino, {}};
        return;
    }
    struct stat link {};
    if (lstat(path_.c_str(), &link) != 0) {
        if (errno != ENOENT) fail(path_, errno);
        // A new file: its directory must exist and take it.
        const std::string directory = directory_of(path_);
        if (path_.back() == '/') fail(path_, ENOENT);
        if (stat(directory.c_str(), &status) != 0) fail(path_, errno);
        check_folder(path_, directory, false);
        identity_ = {status.st_dev, status.st_ino, path_.substr(path_.rfind('/') + 1)};
        target_ = path_;
        return;
    }
    if (stat(path_.c_str(), &status) != 0) {
        if (S_ISLNK(link.st_mode) && errno == ENOENT) fail(path_, "it is a symbolic link to nothing");
        fail(path_, errno);
    }
    if (S_ISDIR(status.st_mode)) fail(path_, "it is a directory");
    identity_ = {status.st_dev, status.st_ino, {}};
    if (!S_ISREG(status.st_mode)) {
        straight_ = true;
        return;
    }
    if (S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(path_.c_str(), resolved)) fail(path_, errno);
        target_ = resolved;
    } else {
        target_ = path_;
    }
    // A file the user may not write is refused as cp would refuse it; replacing it also needs
    // its directory, where the temporary file is made.
    check_access(path_, target_, W_OK);
    check_folder(path_, directory_of(target_), true);
    target_exists_ = true;
    mode_ = status.st_mode & 0777;
    owner_ = status.st_uid;
    group_ = status.st_gid;
}

OutputFile::~OutputFile() {
    if (stream_) std::fclose(stream_);
    if (!temporary_.empty() && !committed_) {
        std::remove(temporary_.c_str());
        interruption::forget(temporary_);
    }
}

std::FILE* OutputFile::open() {
    if (stream_) return stream_;
    int fd = -1;
    if (path_ == "-") {
        fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    } else if (straight_) {
        fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } else {
        temporary_ = target_ + ".tmp-XXXXXX";
        fd = interruption::make_temporary(temporary_);
        if (fd < 0) {
            const int error = errno;
            temporary_.clear();
            fail(path_, error);
        }
        fchmod(fd, mode_);
        // The replaced file keeps its owner where the user may give it (root may).
        if (target_exists_ && (owner_ != geteuid() || group_ != getegid()) && fchown(fd, owner_, group_) != 0) {
        }
    }
    if (fd < 0) fail(path_, errno);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int error = errno;
        ::close(fd);
        fail(path_, error);
    }
    return stream_;
}

void OutputFile::close() {
    if (!stream_) return;
    const bool failed = std::fflush(stream_) != 0 || std::ferror(stream_) != 0;
    const int saved_errno = errno;
    const bool close_failed = std::fclose(stream_) != 0;
    const int close_errno = errno;
    stream_ = nullptr;
    if (failed) fail(path_, saved_errno != 0 ? saved_errno : EIO);
    if (close_failed) fail(path_, close_errno);
}

void OutputFile::fail_writing(const std::string& library_reason) const {
    if (stream_ && std::ferror(stream_) && errno != 0) fail(path_, errno);
    fail(path_, library_reason);
}

void OutputFile::commit() {
    close();
    if (straight_ || committed_) return;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(path_, errno);
    committed_ = true;
    interruption::forget(temporary_);
}

}  // namespace files
