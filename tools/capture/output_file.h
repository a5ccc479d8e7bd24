// Output files that appear whole or not at all: written under a temporary name, then renamed.
#pragma once

#include <cstdio>
#include <string>

namespace capture {

// Made for each output before anything is written. The temporary file PATH.tmp-XXXXXX lies
// in the same directory, so the rename cannot cross file systems. Unless commit() succeeds,
// the destructor removes the temporary file and PATH is left as it was.
class OutputFile {
public:
    // Creates the temporary file; throws CaptureError if it cannot be made or if path is a
    // directory.
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }
    // The open temporary file, for the writers; nullptr once closed.
    std::FILE* stream() { return stream_; }
    // Flushes and closes the temporary file, throwing CaptureError on a write error.
    void close();
    // Closes if needed and renames the temporary file to path; throws CaptureError.
    void commit();

private:
    std::string path_;
    std::string temporary_path_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

}  // namespace capture
