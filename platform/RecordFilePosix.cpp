// POSIX backend of RecordFile: write() of whole buffers, fsync(), and stat()
// against fstat() to notice a file removed under the recording.
#include "platform/RecordFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// New record files are rw-r--r-- and folders rwxr-xr-x, before the umask takes its share.
constexpr mode_t kRecordFileMode = 0644;
constexpr mode_t kRecordFolderMode = 0755;

// Wraps a descriptor; owned_ decides whether Close closes it and whether StillThere looks at the
// name at all.
class TPosixRecordFile : public TRecordFile {
public:
    TPosixRecordFile(int fd, std::string name, bool owned)
        : fd_(fd), name_(std::move(name)), owned_(owned) {
        // The device and inode kept here are what StillThere compares the name against; if fstat
        // fails, the file is treated as not regular.
        struct stat st {};
        if (::fstat(fd_, &st) == 0) {
            regular_ = S_ISREG(st.st_mode);
            device_ = st.st_dev;
            inode_ = st.st_ino;
        }
        // size_ is where the last whole line ends, starting at the file's current end, so a failed
        // write can be cut back to it.
        if (regular_)
            size_ = ::lseek(fd_, 0, SEEK_END);
    }
    ~TPosixRecordFile() override { Close(); }

    bool Write(const char* data, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            // An interrupted write is retried rather than reported.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that moves nothing without setting errno is reported as ENOSPC.
                error_ = n < 0 ? errno : ENOSPC;
                CutToWholeLine(data, done);
                return false;
            }
            done += std::size_t(n);
        }
        // size_ advances only after the whole buffer is in.
        size_ += off_t(size);
        return true;
    }

    bool Sync() override {
        // EINVAL, EROFS and ENOTSUP mean the descriptor cannot be synced at all, and such a
        // descriptor counts as synced.
        if (::fsync(fd_) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP)
            return true;
        error_ = errno;
        return false;
    }

    bool StillThere() override {
        if (!owned_)
            return true;
        struct stat st {};
        // Once the name is gone, stat's error is kept.
        if (::stat(name_.c_str(), &st) != 0) {
            error_ = errno;
            return false;
        }
        if (st.st_dev != device_ || st.st_ino != inode_) {
            error_ = ENOENT; // the name now leads to another file
            return false;
        }
        return true;
    }

    bool Close() override {
        if (fd_ < 0)
            return true;
        // fd_ is cleared before closing, so a second Close, as from the destructor, returns true
        // and closes nothing twice.
        const int fd = fd_;
        fd_ = -1;
        if (!owned_ || ::close(fd) == 0)
            return true;
        error_ = errno;
        return false;
    }

    int LastError() const override { return error_; }
    const std::string& Name() const override { return name_; }

private:
    // A line cut short by a failed write is taken off again, so the file
    // stays a file of whole lines.
    void CutToWholeLine(const char* data, std::size_t written) {
        // Only a regular file can be truncated, and with nothing written there is no part line to
        // take off.
        if (!regular_ || written == 0)
            return;
        const std::size_t keep = WholeLineBytes(data, written);
        // With size_ at 100 and 7 of "ab\ncdef" written, keep is 3. size_ becomes 103, and the
        // file is cut there with its position moved back to it.
        size_ += off_t(keep);
        if (keep < written && ::ftruncate(fd_, size_) == 0)
            ::lseek(fd_, size_, SEEK_SET);
    }

    int fd_;
    std::string name_;
    bool owned_;
    bool regular_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    int error_ = 0;
};

} // namespace

std::unique_ptr<TRecordFile> CreateRecordFile(const std::string& path, int& error) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_APPEND, kRecordFileMode);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    return std::make_unique<TPosixRecordFile>(fd, path, true);
}

std::unique_ptr<TRecordFile> RecordFileOnStream(std::FILE* stream, const std::string& name) {
    // Bytes still in the stream's buffer are flushed first, so they land before anything written
    // straight to the descriptor.
    std::fflush(stream);
    // Not owned: Close leaves the descriptor open for the stream's owner.
    return std::make_unique<TPosixRecordFile>(::fileno(stream), name, false);
}

bool MakeRecordFolder(const std::string& path, int& error) {
    if (::mkdir(path.c_str(), kRecordFolderMode) == 0) {
        error = 0;
        return true;
    }
    error = errno;
    struct stat st {};
    // EEXIST from mkdir counts as success only when what stands there is a folder; anything else
    // there is reported as ENOTDIR.
    if (error == EEXIST && ::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = 0;
            return true;
        }
        error = ENOTDIR;
    }
    return false;
}

std::string RecordErrorText(int error) {
    // The system's text is copied into the returned string at once.
    return std::strerror(error);
}

} // namespace platform
