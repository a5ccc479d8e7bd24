// Output files that appear whole or not at all, and outputs that are written straight into.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace files {

// The file an output lands in: the device and inode of the file itself, or for a name that
// does not exist yet those of its directory and the name. Two outputs with equal identities
// would write the same file, however their paths are spelt.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    auto operator<=>(const FileIdentity&) const = default;
};

// One output. A regular file, or a name that does not exist yet, is written as a temporary file
// PATH.tmp-XXXXXX in the same directory (so the rename cannot cross file systems) and renamed
// over PATH by commit(); unless commit() succeeds, the destructor removes it and PATH is left
// as it was. A symbolic link is followed: its target is replaced and the link kept. Anything
// else that exists (a device, a FIFO, a terminal) is written straight into and never
// replaced, and "-" is standard output.
class OutputFile {
public:
    // Called for every output before the run. Throws FileError for a directory, a link to
    // nothing, a file the user may not write, or a folder the user may not make the temporary
    // file in (naming the folder). Creates nothing.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }  // as given
    const FileIdentity& identity() const { return identity_; }

    // Opens the temporary file, or the file itself when it is written straight into, and
    // returns the stream for the writers. Throws FileError.
    std::FILE* open();
    // Written straight into (no temporary file, no rename), and so perhaps not seekable.
    bool straight() const { return straight_; }
    // The file open() made, for a library that opens files by name; empty when straight.
    const std::string& temporary() const { return temporary_; }
    // The open stream; nullptr before open() and once closed.
    std::FILE* stream() { return stream_; }
    // Flushes and closes the stream, throwing FileError on a write error.
    void close();
    // Closes if needed and renames the temporary file to its target; throws FileError.
    void commit();
    // Called by a writer whose library gave up: throws FileError with the stream's own
    // write error where it has one (errno says why), else with the library's reason.
    [[noreturn]] void fail_writing(const std::string& library_reason) const;

private:
    std::string path_;
    FileIdentity identity_;
    bool straight_ = false;         // written straight into: "-", a device, a FIFO, a terminal
    std::string target_;            // the regular file to replace: path_, or a link's target
    bool target_exists_ = false;
    mode_t mode_ = 0;               // the finished file's permissions
    uid_t owner_ = 0;
    gid_t group_ = 0;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

}  // namespace files
