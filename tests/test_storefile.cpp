// The settings file: layout, short and odd files, range repair, safe saving.
#include "TempWorkDir.h"
#include "settings/ReceiveSettings.h"
#include "settings/StoreFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Splits each field into four bytes, lowest first, going through uint32_t so negative values keep
// their two's complement bits: 3 gives 3, 0, 0, 0 and -1 gives 255 four times.
std::vector<uint8_t> LittleEndian(const std::vector<int32_t>& fields) {
    std::vector<uint8_t> bytes;
    for (int32_t v : fields)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return bytes;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // Truncation makes the file hold exactly these bytes even where a longer file stood; a missing
    // file is created.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened the range is empty, so a missing file compares as no bytes.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<int32_t> Fields(const TReceiveSettings& s) {
    // Flattens the struct in file order (period index, port index, channel count, then the channel
    // parameters) so it compares against one of the 18-value lists below.
    std::vector<int32_t> f{s.PeriodIndex, s.PortIndex, s.ChannelCount};
    f.insert(f.end(), s.ChannelParam, s.ChannelParam + MaxChannels);
    return f;
}

std::vector<int32_t> Defaults() {
    // Each out-of-range field in the load cases is expected to come back as the value at its own
    // position here.
    return {8, 0, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
}

// A full file with some choices, as the original program writes it.
std::vector<int32_t> Sample() {
    // Every value loads unchanged, so a case that alters one field shows that field's repair
    // alone; the 49 at index 3 stays while a 50 there becomes 0.
    return {3, 2, 4, 49, 0, 17, 33, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 48};
}

// When exists is false no file is written and content is ignored.
struct LoadCase {
    const char* name;
    bool exists;
    std::vector<uint8_t> content;
    std::vector<int32_t> expected;
};

// Takes the list by value, so the shared lists are never altered; With(With(...)) sets two fields.
std::vector<int32_t> With(std::vector<int32_t> f, size_t i, int32_t v) {
    f[i] = v;
    return f;
}

// Keeps the first n bytes: 12 bytes are three whole fields, 6 bytes one field and half the next.
std::vector<uint8_t> Truncated(std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
}

std::vector<uint8_t> Extended(std::vector<uint8_t> b) {
    // Puts 28 bytes past a full file, to show that bytes beyond the known fields are not read.
    b.insert(b.end(), 28, 0x7F);
    return b;
}

std::vector<int32_t> Zeros() {
    // A zero-initialised TReceiveSettings flattens to this; the empty-file case expects it rather
    // than Defaults(), so an existing file with no bytes leaves the struct untouched.
    return std::vector<int32_t>(18, 0);
}

// Folders made one inside the other from the current one, entered one by
// one, until the current folder's path has the length asked for: longer
// than the system takes in one call, if need be. Removed when it goes.
class DeepFolder {
public:
    // Each part name is at most 200 'd' characters, and path_ grows by "/" plus the name, so the
    // loop runs while at least a slash and one character still fit. The string starts from the
    // given path and matches the real folder only if that path names the current folder.
    DeepFolder(std::string path, std::size_t length) : path_(std::move(path)) {
        constexpr std::size_t PartLength = 200;
        while (path_.size() + 1 < length) {
            std::size_t n = std::min(PartLength, length - path_.size() - 1);
            // If one character would be left after this part, that is room for a slash alone, so
            // this part gives one up. Example: path_ 100 long, length 302: n would be 200 leaving
            // 1, so n becomes 199, path_ reaches 300, and a last part of one character brings it
            // to 302.
            if (length - path_.size() - 1 - n == 1) // no room for one more part
                --n;
            const std::string name(n, 'd');
            // Relative mkdir and chdir each take one short name, so no call grows with path_. On
            // failure the loop stops short, which the test's length assertion reports.
            if (::mkdir(name.c_str(), 0700) != 0 || ::chdir(name.c_str()) != 0)
                break;
            names_.push_back(name);
            path_ += "/" + name;
        }
    }
    // Runs in the deepest folder, so the two files go by name there; then each folder made is left
    // and removed, deepest first, stopping at the first failure.
    ~DeepFolder() {
        ::unlink(StoreFileName);
        ::unlink("qb_store.new");
        for (auto name = names_.rbegin(); name != names_.rend(); ++name)
            if (::chdir("..") != 0 || ::rmdir(name->c_str()) != 0)
                break;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    // Only the folders actually made, so the destructor removes no more than were created.
    std::vector<std::string> names_;
};

} // namespace

TEST(StoreFile, LoadsTheFileOrTheDefaults) {
    const auto sample = LittleEndian(Sample());
    // Each out-of-range field takes its own value from Defaults(): period 12 or -1 gives 8, port 6
    // gives 0, a channel count of 16 or INT_MIN gives 15, 50 at index 3 gives 0 and -7 at index 17
    // gives 14. An explicit zero channel count is kept.
    const std::vector<LoadCase> cases = {
        {"missing", false, {}, Defaults()},
        {"empty", true, {}, Zeros()},
        {"full", true, sample, Sample()},
        {"longer than 72 bytes", true, Extended(sample), Sample()},
        {"three fields",
         true,
         Truncated(sample, 12),
         {3, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // The partial field takes the two bytes that are there.
        {"cut inside a field", true, Truncated(LittleEndian({3, 5}), 6),
         With(With(Zeros(), 0, 3), 1, 5)},
        {"explicit zero channels", true, LittleEndian(With(Sample(), 2, 0)), With(Sample(), 2, 0)},
        {"period out of range", true, LittleEndian(With(Sample(), 0, 12)), With(Sample(), 0, 8)},
        {"negative period", true, LittleEndian(With(Sample(), 0, -1)), With(Sample(), 0, 8)},
        {"port out of range", true, LittleEndian(With(Sample(), 1, 6)), With(Sample(), 1, 0)},
        {"too many channels", true, LittleEndian(With(Sample(), 2, 16)), With(Sample(), 2, 15)},
        {"negative channels", true, LittleEndian(With(Sample(), 2, INT_MIN)),
         With(Sample(), 2, 15)},
        {"row 50", true, LittleEndian(With(Sample(), 3, 50)), With(Sample(), 3, 0)},
        {"unused row out of range", true, LittleEndian(With(Sample(), 17, -7)),
         With(Sample(), 17, 14)},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so no file from an earlier case is seen.
        TempWorkDir dir;
        const fs::path path = dir.file(StoreFileName);
        if (c.exists)
            WriteBytes(path, c.content);
        TReceiveSettings s; // all zero, as at program start
        LoadSettings(path, s);
        EXPECT_EQ(Fields(s), c.expected);
    }
}

TEST(StoreFile, UnreadableFileGivesTheDefaults) {
    TempWorkDir dir;
    // The load finds something by that name but no settings in it, and is expected to act as for a
    // missing file.
    fs::create_directory(dir.file(StoreFileName)); // opens, but cannot be read
    TReceiveSettings s;
    LoadSettings(dir.file(StoreFileName), s);
    EXPECT_EQ(Fields(s), Defaults());
}

TEST(StoreFile, RoundTripIsByteForByte) {
    TempWorkDir dir;
    const fs::path path = dir.file(StoreFileName);
    const auto original = LittleEndian(Sample());
    WriteBytes(path, original);
    TReceiveSettings s;
    // Reading and writing back must reproduce every byte, leave the file at StoreFileSize and
    // leave no temporary file.
    ASSERT_TRUE(ReadStoreFile(path, s));
    ASSERT_TRUE(WriteStoreFile(path, s));
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(fs::file_size(path), StoreFileSize);
    EXPECT_FALSE(fs::exists(dir.file("qb_store.new")));
}

// Each case leaves something under the temporary name before saving; the save must still succeed,
// leave qb_store a regular file with the new bytes, remove whatever held the temporary name and
// leave any file a planted link leads to as it was.
TEST(StoreFile, SaveReplacesWhateverHoldsTheTemporaryNameWithoutFollowingIt) {
    struct Case {
        const char* name;
        std::function<void(const TempWorkDir&)> plant;
        bool victimExists; // the file a planted link leads to, before and after
    };
    const Case cases[] = {
        {"a file left by an earlier crash",
         [](const TempWorkDir& d) {
             WriteBytes(d.file("qb_store.new"), {1, 2, 3});
         },
         false},
        {"a link to another file",
         [](const TempWorkDir& d) {
             WriteBytes(d.file("victim"), {1, 2, 3});
             fs::create_symlink(d.file("victim"), d.file("qb_store.new"));
         },
         true},
        {"a link to no file",
         [](const TempWorkDir& d) { fs::create_symlink(d.file("victim"), d.file("qb_store.new")); },
         false},
    };
    TReceiveSettings s;
    SetDefaultSettings(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        WriteBytes(dir.file(StoreFileName), LittleEndian(Sample()));
        c.plant(dir);
        ASSERT_TRUE(WriteStoreFile(dir.file(StoreFileName), s));
        EXPECT_EQ(ReadBytes(dir.file(StoreFileName)), LittleEndian(Defaults()));
        EXPECT_FALSE(fs::is_symlink(dir.file(StoreFileName)));
        EXPECT_TRUE(fs::is_regular_file(dir.file(StoreFileName)));
        // symlink_status is needed because exists follows a dangling link and reports false while
        // the link is still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.file("qb_store.new"))));
        EXPECT_EQ(fs::exists(dir.file("victim")), c.victimExists);
        if (c.victimExists) {
            EXPECT_EQ(ReadBytes(dir.file("victim")), (std::vector<uint8_t>{1, 2, 3}));
        }
    }
}

TEST(StoreFile, SavedFileTakesItsPermissionsFromTheUmaskOrTheFileItReplaces) {
    struct Case {
        const char* name;
        mode_t umask;
        mode_t old; // 0: no file before
        mode_t expected;
    };
    const Case cases[] = {
        {"new file, umask 022", 022, 0, 0644},
        {"new file, umask 077", 077, 0, 0600},
        {"new file, umask 002", 002, 0, 0664},
        {"permissions of the old file kept", 077, 0640, 0640},
        {"setuid not copied", 022, 04755, 0755},
        {"setgid and sticky not copied", 022, 03664, 0664},
    };
    TReceiveSettings s;
    SetDefaultSettings(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        const std::string path = dir.file(StoreFileName);
        if (c.old != 0) {
            WriteBytes(path, LittleEndian(Sample()));
            ASSERT_EQ(::chmod(path.c_str(), c.old), 0);
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            // Checks that chmod kept every bit asked for, so the case tests the mode it names.
            ASSERT_EQ(before.st_mode & 07777, c.old) << "the system took away bits of the fixture";
        }
        // The umask is restored before any assertion, so a failed save leaves no changed umask for
        // later cases. New files are expected to get 0666 less the umask (022 gives 0644); an old
        // file's bits win over the umask, without setuid, setgid or sticky (04755 gives 0755).
        const mode_t previous = ::umask(c.umask);
        const bool saved = WriteStoreFile(path, s);
        ::umask(previous);
        ASSERT_TRUE(saved);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.expected) << std::oct << (after.st_mode & 07777);
    }
}

TEST(StoreFile, SavesAndReadsInAFolderWithAVeryLongPath) {
    struct Case {
        const char* name;
        std::size_t length; // of the folder's path
    };
    // PATH_MAX counts the terminating null, so the file's full path fits one call at PATH_MAX - 1
    // characters; the folder gets that less "/qb_store". With a PATH_MAX of 4096 the folder is
    // 4086 long and the file's path 4095.
    const std::size_t storeFits = PATH_MAX - 1 - std::string("/qb_store").size();
    const Case cases[] = {
        {"the store file's path just fits in one call", storeFits},
        {"longer than one call takes", PATH_MAX + 300},
    };
    const auto sample = LittleEndian(Sample());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        DeepFolder deep(dir.path(), c.length);
        // DeepFolder stops silently when a call fails, so this assertion reports a shorter folder.
        ASSERT_EQ(deep.path().size(), c.length);
        const fs::path path = fs::path(deep.path()) / StoreFileName; // as the program names it

        WriteBytes(StoreFileName, sample); // by its name in the current folder

        TReceiveSettings s;
        // In the second case the full path is longer than PATH_MAX, yet loading and saving must
        // still reach the file; the checks after use the short name in the current folder.
        LoadSettings(path, s);
        EXPECT_EQ(Fields(s), Sample());
        SetDefaultSettings(s);
        EXPECT_TRUE(WriteStoreFile(path, s));
        EXPECT_EQ(ReadBytes(StoreFileName), LittleEndian(Defaults()));
        EXPECT_FALSE(fs::exists("qb_store.new"));
    }
}

TEST(StoreFile, FailedSaveKeepsTheOldFile) {
    const auto old = LittleEndian(Sample());
    TReceiveSettings other;
    SetDefaultSettings(other);

    {
        SCOPED_TRACE("read-only file");
        TempWorkDir dir;
        const fs::path path = dir.file(StoreFileName);
        WriteBytes(path, old);
        // The file has no write bit while its folder stays writable, and the save is still
        // expected to fail and keep the old bytes.
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
        EXPECT_FALSE(WriteStoreFile(path, other));
        EXPECT_EQ(ReadBytes(path), old);
    }
    {
        SCOPED_TRACE("new file cannot be created beside the old one");
        TempWorkDir dir;
        const fs::path path = dir.file(StoreFileName);
        WriteBytes(path, old);
        fs::create_directory(dir.file("qb_store.new"));
        EXPECT_FALSE(WriteStoreFile(path, other));
        EXPECT_EQ(ReadBytes(path), old);
    }
    {
        SCOPED_TRACE("folder gone");
        TempWorkDir dir;
        EXPECT_FALSE(WriteStoreFile(dir.file("gone/qb_store"), other));
    }
    // Root ignores permission bits, so this case runs only for other users.
    if (::geteuid() != 0) {
        SCOPED_TRACE("read-only folder");
        TempWorkDir dir;
        const fs::path path = dir.file(StoreFileName);
        WriteBytes(path, old);
        // Read and execute only: the folder can be entered but no file created, removed or renamed
        // in it.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(WriteStoreFile(path, other));
        EXPECT_EQ(ReadBytes(path), old);
    }
}

// A FIFO opened for reading blocks until a writer comes, so the load runs on another thread and is
// given up to two seconds (200 waits of 10 ms).
TEST(StoreFile, AnythingButARegularFileGivesTheDefaultsWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void(const TempWorkDir&)> make;
    };
    const Case cases[] = {
        {"fifo", [](const TempWorkDir& d) { ::mkfifo(d.file(StoreFileName).c_str(), 0644); }},
        {"link to a fifo",
         [](const TempWorkDir& d) {
             ::mkfifo(d.file("pipe").c_str(), 0644);
             // The relative text "pipe" resolves against the link's own folder, naming the FIFO
             // beside it.
             fs::create_symlink("pipe", d.file(StoreFileName));
         }},
        {"link to a device",
         [](const TempWorkDir& d) { fs::create_symlink("/dev/null", d.file(StoreFileName)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        c.make(dir);
        const fs::path path = dir.file(StoreFileName);
        TReceiveSettings s;
        // Atomic because the reader thread sets it while this thread polls it.
        std::atomic<bool> done{false};
        std::thread reader([&] {
            LoadSettings(path, s);
            done = true;
        });
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done) << "the start waits on the file";
        if (!done) // a writer lets a reader stuck in open() go
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        reader.join();
        EXPECT_EQ(Fields(s), Defaults());
    }
}

TEST(StoreFile, SavingThroughASymbolicLinkUpdatesItsTargetAndKeepsTheLink) {
    struct Case {
        const char* name;
        std::string link;   // what qb_store points at
        std::string hop;    // a second link on the way, if any: shared/hop -> its text
        std::string target; // the file that must get the bytes, from the folder
        bool exists;        // the target is there before saving
    };
    // The "link to a link" case goes qb_store to shared/hop, whose text qb_store resolves inside
    // shared to shared/qb_store; the dangling case has no target before saving, so the save must
    // create it.
    const Case cases[] = {
        {"relative", "shared/qb_store", "", "shared/qb_store", true},
        {"absolute", "", "", "shared/qb_store", true},
        {"link to a link", "shared/hop", "qb_store", "shared/qb_store", true},
        {"dangling", "shared/qb_store", "", "shared/qb_store", false},
    };
    TReceiveSettings s;
    SetDefaultSettings(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        fs::create_directory(dir.file("shared"));
        if (c.exists)
            WriteBytes(dir.file(c.target), LittleEndian(Sample()));
        if (!c.hop.empty())
            fs::create_symlink(c.hop, dir.file("shared/hop"));
        // An empty link field stands for the target's absolute path.
        const std::string linkText = c.link.empty() ? dir.file(c.target) : c.link;
        fs::create_symlink(linkText, dir.file(StoreFileName));

        ASSERT_TRUE(WriteStoreFile(dir.file(StoreFileName), s));
        EXPECT_TRUE(fs::is_symlink(dir.file(StoreFileName)));
        // Unchanged link text shows the save wrote through to the final target instead of
        // replacing the link with a file.
        EXPECT_EQ(fs::read_symlink(dir.file(StoreFileName)).string(), linkText);
        if (!c.hop.empty()) {
            EXPECT_TRUE(fs::is_symlink(dir.file("shared/hop")));
        }
        EXPECT_EQ(ReadBytes(dir.file(c.target)), LittleEndian(Defaults()));
        // No temporary file may be left either beside the link or beside the final target.
        EXPECT_FALSE(fs::exists(dir.file("qb_store.new")));
        EXPECT_FALSE(fs::exists(dir.file("shared/qb_store.new")));
    }
}
