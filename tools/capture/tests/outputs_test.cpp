// Where outputs go: straight into FIFOs and standard output, through links to their targets,
// never over a file the user may not write.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "helpers.h"

namespace {

using namespace capture_test;

// Reads a FIFO from its own thread until the tool has finished and the FIFO is drained.
class FifoReader {
public:
    // O_NONBLOCK lets the open return before there is a writer. A blocking open would wait here
    // for ever, as the tool is started after the reader is built.
    explicit FifoReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
        thread_ = std::thread([this] {
            char buffer[65536];
            for (;;) {
                pollfd wait{fd_, POLLIN, 0};
                // The 50 ms limit brings the loop round to look at finished_ again even when
                // nothing arrives.
                poll(&wait, 1, 50);
                const ssize_t count = read(fd_, buffer, sizeof buffer);
                // A count of 0 means that no writer has the FIFO open, which is also so before the
                // tool opens it, so it ends the loop only once finished_ is set. A count of -1, as
                // when a writer is there but has sent nothing yet, goes round again.
                if (count > 0) data_.append(buffer, std::size_t(count));
                else if (count == 0 && finished_) break;
            }
        });
    }
    // Called once the tool has exited: everything it wrote is in the FIFO or already read.
    std::string finish() {
        // The order matters: the flag lets the thread leave its loop, the join makes data_
        // complete and readable here without a lock, and the descriptor is closed when the thread
        // no longer uses it. Call this once, before the reader is destroyed, since destroying a
        // std::thread that is still joinable ends the process.
        finished_ = true;
        thread_.join();
        close(fd_);
        return data_;
    }

private:
    int fd_;
    std::atomic<bool> finished_ = false;
    std::string data_;
    std::thread thread_;
};

TEST(Outputs, AFifoAndStandardOutputAreWrittenStraightInto) {
    ScratchFolder folder;
    ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0666), 0);
    FifoReader reader(folder.file("fifo"));
    const ToolResult result =
        run_tool({"--program", "tiletest", "--still", "1:fifo", "--still", "1:a.png", "--palette-log", "-"}, folder.path());
    // This comes before the assertion on the exit code, which could leave the test with the
    // reader's thread still running.
    const std::string from_fifo = reader.finish();
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    // Both stills are of frame 1, so the ordinary file serves as the reference for the bytes sent
    // through the FIFO.
    EXPECT_EQ(from_fifo, read_file(folder.file("a.png")));
    EXPECT_EQ(result.standard_output.rfind("# advert-capture palette log: program tiletest", 0), 0u);
    struct stat status {};
    ASSERT_EQ(lstat(folder.file("fifo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is still a FIFO";
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.png", "fifo"}));
}

TEST(Outputs, ALinkIsFollowedItsTargetReplacedAndTheLinkKept) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir(folder.file("sub").c_str(), 0777), 0);
    { std::ofstream(folder.file("sub/real.png")) << "old contents"; }
    // An explicit chmod sets the mode whatever the umask is, and 0640 differs from the 0644 a new
    // file commonly gets.
    ASSERT_EQ(chmod(folder.file("sub/real.png").c_str(), 0640), 0);
    ASSERT_EQ(symlink("sub/real.png", folder.file("link.png").c_str()), 0);
    ASSERT_EQ(symlink("link.png", folder.file("link-to-link.png").c_str()), 0);
    const ToolResult result =
        run_tool({"--program", "tiletest", "--still", "1:link-to-link.png", "--still", "1:a.png"}, folder.path());
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(read_file(folder.file("sub/real.png")), read_file(folder.file("a.png")));
    char target[64] = {};
    // readlink writes no terminating zero, so the zeroed buffer and the length of one less than
    // its size supply it.
    ASSERT_GT(readlink(folder.file("link.png").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "sub/real.png");
    struct stat status {};
    ASSERT_EQ(stat(folder.file("sub/real.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.png", "link-to-link.png", "link.png", "sub"}));
    // Bytes 1 to 3 of a PNG file spell its name, which rules out two files that are equal but hold
    // no picture.
    EXPECT_EQ(read_file(folder.file("sub/real.png")).substr(1, 3), "PNG");
}

TEST(Outputs, AFileOrFolderTheUserMayNotWriteIsRefused) {
    // Root may write anything; the refusal is shown by the user nobody, running a copy of the
    // tool that it can reach, over files it owns.
    ScratchFolder folder;
    // The other user must be able to make files here, so that each refusal comes from the file or
    // folder under test.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    std::vector<std::string> command = {ADVERT_CAPTURE};
    const bool root = geteuid() == 0;
    if (root) {
        // The temporary stream is closed at the end of this statement, so the copy is complete
        // before it is run.
        std::ofstream(folder.file("advert-capture"), std::ios::binary) << read_file(ADVERT_CAPTURE);
        ASSERT_EQ(chmod(folder.file("advert-capture").c_str(), 0755), 0);
        command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", folder.file("advert-capture")};
    }
    { std::ofstream(folder.file("read-only.png")) << "old contents"; }
    ASSERT_EQ(chmod(folder.file("read-only.png").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(folder.file("read-only").c_str(), 0555), 0);
    // A file the user owns and may write, in a folder it may not write (as root's 755 is).
    ASSERT_EQ(mkdir(folder.file("locked").c_str(), 0755), 0);
    { std::ofstream(folder.file("locked/mine.png")) << "old contents"; }
    if (root) {
        ASSERT_EQ(chown(folder.file("locked/mine.png").c_str(), 65534, 65534), 0);
    }
    // Write permission is taken away last, because an ordinary user could not create mine.png in a
    // 0555 folder.
    ASSERT_EQ(chmod(folder.file("locked").c_str(), 0555), 0);
    const struct {
        const char* still;
        const char* error;
    } cases[] = {
        {"1:read-only.png", "cannot write read-only.png: Permission denied\n"},
        {"1:read-only/new.png",
         "cannot write read-only/new.png: cannot make files in the folder read-only: Permission denied\n"},
        {"1:locked/mine.png",
         "cannot write locked/mine.png: cannot make files in the folder locked (the file is replaced "
         "through a temporary file there): Permission denied\n"},
    };
    for (const auto& c : cases) {
        const ToolResult result = run_tool({"--program", "tiletest", "--still", c.still}, folder.path(), command);
        EXPECT_EQ(result.exit_code, 1) << c.still;
        EXPECT_NE(result.standard_error.find(c.error), std::string::npos) << result.standard_error;
    }
    EXPECT_EQ(read_file(folder.file("read-only.png")), "old contents");
    EXPECT_EQ(read_file(folder.file("locked/mine.png")), "old contents");
    // rmdir fails on a folder with entries, so success shows that no new file or temporary file
    // was left in it.
    EXPECT_EQ(rmdir(folder.file("read-only").c_str()), 0) << "the folder stayed empty";
    // Without write permission back on this folder, an ordinary user could not delete mine.png
    // when the scratch folder is cleaned up.
    ASSERT_EQ(chmod(folder.file("locked").c_str(), 0755), 0);
}

}  // namespace
