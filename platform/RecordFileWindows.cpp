// Windows backend of RecordFile, on the C runtime's descriptors so that the
// errors are the errno codes the recording core names: _write() of whole
// buffers, _commit(), and the name looked at again to notice a removal.
#include "platform/RecordFile.h"

#include <cerrno>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace platform {

namespace {

class TWindowsRecordFile : public TRecordFile {
public:
    TWindowsRecordFile(int fd, std::string name, bool owned)
        : fd_(fd), name_(std::move(name)), owned_(owned) {
        struct _stat64 st {};
        regular_ = ::_fstat64(fd_, &st) == 0 && (st.st_mode & _S_IFREG) != 0;
        if (regular_)
            size_ = ::_lseeki64(fd_, 0, SEEK_END);
    }
    ~TWindowsRecordFile() override { Close(); }

    bool Write(const char* data, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            const int n = ::_write(fd_, data + done, unsigned(size - done));
            if (n <= 0) {
                error_ = n < 0 ? errno : ENOSPC;
                CutToWholeLine(data, done);
                return false;
            }
            done += std::size_t(n);
        }
        size_ += static_cast<long long>(size);
        return true;
    }

    bool Sync() override {
        // A pipe or a console cannot be committed: it counts as synced.
        if (!regular_ || ::_commit(fd_) == 0)
            return true;
        error_ = errno;
        return false;
    }

    bool StillThere() override {
        if (!owned_)
            return true;
        struct _stat64 st {};
        if (::_stat64(name_.c_str(), &st) != 0) {
            error_ = errno;
            return false;
        }
        return true;
    }

    bool Close() override {
        if (fd_ < 0)
            return true;
        const int fd = fd_;
        fd_ = -1;
        if (!owned_ || ::_close(fd) == 0)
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
        if (!regular_ || written == 0)
            return;
        const std::size_t keep = WholeLineBytes(data, written);
        size_ += static_cast<long long>(keep);
        if (keep < written && ::_chsize_s(fd_, size_) == 0)
            ::_lseeki64(fd_, size_, SEEK_SET);
    }

    int fd_;
    std::string name_;
    bool owned_;
    bool regular_ = false;
    long long size_ = 0;
    int error_ = 0;
};

} // namespace

std::unique_ptr<TRecordFile> CreateRecordFile(const std::string& path, int& error) {
    int fd = -1;
    error = ::_sopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_APPEND | _O_BINARY,
                       _SH_DENYWR, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    error = 0;
    return std::make_unique<TWindowsRecordFile>(fd, path, true);
}

std::unique_ptr<TRecordFile> RecordFileOnStream(std::FILE* stream, const std::string& name) {
    std::fflush(stream);
    ::_setmode(::_fileno(stream), _O_BINARY); // lines end in \n, as on every system
    return std::make_unique<TWindowsRecordFile>(::_fileno(stream), name, false);
}

bool MakeRecordFolder(const std::string& path, int& error) {
    if (::_mkdir(path.c_str()) == 0) {
        error = 0;
        return true;
    }
    error = errno;
    struct _stat64 st {};
    if (error == EEXIST && ::_stat64(path.c_str(), &st) == 0) {
        if (st.st_mode & _S_IFDIR) {
            error = 0;
            return true;
        }
        error = ENOTDIR;
    }
    return false;
}

std::string RecordErrorText(int error) {
    return std::strerror(error);
}

} // namespace platform
