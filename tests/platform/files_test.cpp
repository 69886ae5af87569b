// WriteFileReplacing at the edges: links, long names, files and folders the
// user may not write or read, pipes, owners and permissions, hard links, a
// write or a close that fails in place. Cases that need a user without root's
// privileges run in a child process that gives them up (as "nobody") when
// the tests run as root.
//
// No Qt application here: the program has a single thread, so a forked child
// may call anything.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// Closes that report an error, as those of a file system that reports write
// errors on close (NFS, FUSE) do; no file system the tests may use does.
// While `folder` is set, the closes of descriptors open for writing to
// regular files in it are counted from 0, and those whose bit is set in
// `failing` fail with EIO after the descriptor has gone, as the system lets
// a descriptor go whatever its close reports. Set in child processes only.
struct CloseFailures {
    const char *folder;
    unsigned long failing;
    unsigned counted;
};
CloseFailures closeFailures{nullptr, 0, 0};

// Whether closing `fd` is a close that closeFailures counts.
bool CountedClose(int fd)
{
    if (!closeFailures.folder)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat info {};
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    char link[64];
    char name[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, name, sizeof name);
    const std::size_t prefix = std::strlen(closeFailures.folder);
    return length > ssize_t(prefix) && std::strncmp(name, closeFailures.folder, prefix) == 0 && name[prefix] == '/';
}

} // namespace

// The test program's close, in place of the C library's (for the code under
// test too): the system's close, failing where closeFailures says.
extern "C" int close(int fd)
{
    const int before = errno;
    const unsigned n = CountedClose(fd) ? closeFailures.counted++ : UINT_MAX;
    const bool fails = n < sizeof closeFailures.failing * CHAR_BIT && (closeFailures.failing >> n & 1) != 0;
    errno = before;
    const int result = int(::syscall(SYS_close, fd));
    if (!fails)
        return result;
    errno = EIO;
    return -1;
}

namespace {

using pultara::platform::WriteFileReplacing;

const std::string NewBytes = "\xEF\xBB\xBF" "1,\"Heating, power 20%.\",94,20,96,-1\r\n2,Pause 2 sec.,117,0,128,-1\r\n";
const std::string OldBytes = "an older file\r\n";

bool IsRoot() { return ::geteuid() == 0; }

// The user the privilege cases run as: "nobody" under root, else oneself.
struct User {
    uid_t uid;
    gid_t gid;
};
User TestUser()
{
    if (!IsRoot())
        return {::getuid(), ::getgid()};
    const passwd *nobody = ::getpwnam("nobody");
    return nobody ? User{nobody->pw_uid, nobody->pw_gid} : User{65534, 65534};
}

// Runs `body` in a child process, as TestUser() unless `asTestUser` is
// false; returns what the body returned (empty when all was as expected) or
// how the child ended.
std::string InChild(const std::function<std::string()> &body, bool asTestUser = true)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        const User user = TestUser();
        if (asTestUser && IsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0))
            result = "cannot become the test user";
        else
            result = body();
        (void)!::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            result.append(buffer, std::size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return "the child ended by signal " + std::to_string(WTERMSIG(status)) + "; " + result;
    return result;
}

// The error WriteFileReplacing throws, or nothing.
std::optional<std::string> WriteError(const std::string &path, const std::string &bytes = NewBytes)
{
    try {
        WriteFileReplacing(QString::fromLocal8Bit(path.c_str()), QByteArray::fromStdString(bytes));
    } catch (const std::runtime_error &e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// WriteError with the process's files limited to `limit` bytes (unless that
// is RLIM_INFINITY) and SIGXFSZ ignored, as the program ignores it; for a
// child process only.
std::string WriteErrorWithin(rlim_t limit, const std::string &path, const std::string &bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, RLIM_INFINITY};
    if (limit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &small) != 0)
        return "no limit";
    return WriteError(path, bytes).value_or("<no error>");
}

std::string Read(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<no file>";
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, std::size_t(got));
    ::close(fd);
    return bytes;
}

void Write(const std::string &path, const std::string &bytes, mode_t mode = 0644)
{
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

std::set<std::string> Entries(const std::string &folder)
{
    std::set<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.insert(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

std::string LinkTarget(const std::string &path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    return length < 0 ? "<no link>" : std::string(buffer, std::size_t(length));
}

struct stat StatOf(const std::string &path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Pseudo-random bytes, the same for the same size.
std::string Pattern(std::size_t size)
{
    std::mt19937 random(size);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = char(random());
    return bytes;
}

// Gives the existing file at `path` the content `data` followed by a hole
// (zero bytes) up to `size`, and the permissions `mode`.
void Fill(const std::string &path, const std::string &data, off_t size, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// How the content of the file at `path` differs from `data` followed by zero
// bytes up to `size`: empty where it does not.
std::string Difference(const std::string &path, const std::string &data, off_t size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "no file";
    std::string difference;
    std::string buffer(1 << 20, '\0');
    off_t at = 0;
    ssize_t got;
    while (difference.empty() && (got = ::read(fd, buffer.data(), buffer.size())) > 0) {
        for (ssize_t i = 0; i < got; ++i, ++at) {
            const char expected = std::size_t(at) < data.size() ? data[std::size_t(at)] : '\0';
            if (buffer[std::size_t(i)] != expected) {
                difference = "byte " + std::to_string(at) + " differs";
                break;
            }
        }
    }
    ::close(fd);
    if (difference.empty() && at != size)
        difference = std::to_string(at) + " bytes instead of " + std::to_string(size);
    return difference;
}

class WriteFileReplacingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pultara-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // The test user must reach the folders below.
        ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
        folder = root + "/f";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }

    void TearDown() override
    {
        // Folders the test user may not write are opened up again first.
        ASSERT_EQ(std::system(("chmod -R u+rwx '" + root + "' && rm -rf '" + root + "'").c_str()), 0);
    }

    // The test's folder handed to the test user.
    void GiveFolderToTestUser() const
    {
        const User user = TestUser();
        ASSERT_EQ(::chown(folder.c_str(), user.uid, user.gid), 0);
    }

    void GiveToTestUser(const std::string &path) const
    {
        const User user = TestUser();
        ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0);
    }

    std::string In(const std::string &name) const { return folder + "/" + name; }

    std::string root;
    std::string folder;
};

// ---------------------------------------------------------------- links

TEST_F(WriteFileReplacingTest, AChainOfLinksIsFollowedToTheFileWhichIsReplacedAndTheLinksStay)
{
    ASSERT_EQ(::mkdir(In("sub").c_str(), 0755), 0);
    Write(In("real.csv"), OldBytes, 0640);
    ASSERT_EQ(::symlink("../real.csv", In("sub/l1").c_str()), 0);   // relative, from its own folder
    ASSERT_EQ(::symlink((folder + "/sub/l1").c_str(), In("l2").c_str()), 0); // absolute
    ASSERT_EQ(::symlink("l2", In("l3").c_str()), 0);

    EXPECT_EQ(WriteError(In("l3")), std::nullopt);
    EXPECT_EQ(Read(In("real.csv")), NewBytes);
    EXPECT_TRUE(S_ISREG(StatOf(In("real.csv")).st_mode));
    EXPECT_EQ(StatOf(In("real.csv")).st_mode & 07777, 0640u);
    EXPECT_EQ(LinkTarget(In("sub/l1")), "../real.csv");
    EXPECT_EQ(LinkTarget(In("l2")), folder + "/sub/l1");
    EXPECT_EQ(LinkTarget(In("l3")), "l2");
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"real.csv", "sub", "l2", "l3"}));
    EXPECT_EQ(Entries(In("sub")), std::set<std::string>{"l1"});
}

TEST_F(WriteFileReplacingTest, AChainOfLinksToNoFileCreatesTheFileAtItsEnd)
{
    ASSERT_EQ(::symlink("new.csv", In("l1").c_str()), 0);
    ASSERT_EQ(::symlink("l1", In("l2").c_str()), 0);
    EXPECT_EQ(WriteError(In("l2")), std::nullopt);
    EXPECT_EQ(Read(In("new.csv")), NewBytes);
    EXPECT_EQ(LinkTarget(In("l1")), "new.csv");
    EXPECT_EQ(LinkTarget(In("l2")), "l1");
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"new.csv", "l1", "l2"}));
}

TEST_F(WriteFileReplacingTest, LinksInACircleAreRefusedWithTheSystemsError)
{
    ASSERT_EQ(::symlink("b", In("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", In("b").c_str()), 0);
    EXPECT_EQ(WriteError(In("a")), "Cannot create file \"" + In("a") + "\". Too many levels of symbolic links");
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"a", "b"}));
}

// ---------------------------------------------------------------- names

TEST_F(WriteFileReplacingTest, ANameOfTheSystemsLengthIsWrittenAndReplaced)
{
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GE(longest, 250);
    for (const std::size_t length : {std::size_t(250), std::size_t(longest)}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".csv";
        EXPECT_EQ(WriteError(In(name)), std::nullopt); // a new file
        EXPECT_EQ(Read(In(name)), NewBytes);
        Write(In(name), OldBytes);
        EXPECT_EQ(WriteError(In(name)), std::nullopt); // replaced
        EXPECT_EQ(Read(In(name)), NewBytes);
        EXPECT_EQ(Entries(folder), std::set<std::string>{name});
        ::unlink(In(name).c_str());
    }
}

// ---------------------------------------------------------------- permissions

TEST_F(WriteFileReplacingTest, ANewFileGetsTheUsersUsualPermissionsAndAReplacedOneKeepsItsOwn)
{
    const mode_t before = ::umask(022);
    EXPECT_EQ(WriteError(In("new.csv")), std::nullopt);
    EXPECT_EQ(StatOf(In("new.csv")).st_mode & 07777, 0644u);
    Write(In("kept.csv"), OldBytes, 0604);
    EXPECT_EQ(WriteError(In("kept.csv")), std::nullopt);
    EXPECT_EQ(StatOf(In("kept.csv")).st_mode & 07777, 0604u);
    EXPECT_EQ(Read(In("kept.csv")), NewBytes);
    ::umask(before);
}

struct Refusal {
    const char *name;
    mode_t mode;
    bool ownedByRoot; // else by the test user
};
void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

class WriteFileRefusal : public WriteFileReplacingTest, public ::testing::WithParamInterface<Refusal> {};

// A file that writing in place could not write is not replaced either: the
// system's error, and the file and its folder as they were.
TEST_P(WriteFileRefusal, WithTheSystemsErrorAndNothingChanged)
{
    const Refusal &c = GetParam();
    if (c.ownedByRoot && !IsRoot())
        GTEST_SKIP() << "a file of another user is made only by root";
    GiveFolderToTestUser();
    const std::string path = In("kept.csv");
    Write(path, OldBytes, c.mode);
    if (!c.ownedByRoot)
        GiveToTestUser(path);
    const struct stat before = StatOf(path);

    const std::string failures = InChild([&]() -> std::string {
        const std::optional<std::string> error = WriteError(path);
        const std::string expected = "Cannot create file \"" + path + "\". Permission denied";
        if (error != expected)
            return "error: " + error.value_or("<none>") + ", expected: " + expected;
        return {};
    });
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Read(path), OldBytes);
    EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
    EXPECT_EQ(StatOf(path).st_mode, before.st_mode);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.csv"});
}

INSTANTIATE_TEST_SUITE_P(Files, WriteFileRefusal,
                         ::testing::Values(Refusal{"ReadOnlyFileOfTheUser", 0444, false},
                                           Refusal{"FileOfAnotherUserWritableByHimOnly", 0644, true},
                                           Refusal{"FileOfAnotherUserReadOnlyForAll", 0444, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WriteFileReplacingTest, RootReplacesAReadOnlyFileAsWritingItInPlaceWould)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root may write a file of mode 0444";
    Write(In("kept.csv"), OldBytes, 0444);
    EXPECT_EQ(WriteError(In("kept.csv")), std::nullopt);
    EXPECT_EQ(Read(In("kept.csv")), NewBytes);
    EXPECT_EQ(StatOf(In("kept.csv")).st_mode & 07777, 0444u);
}

TEST_F(WriteFileReplacingTest, AFileOfAnotherUserKeepsItsOwnerAndGroup)
{
    if (!IsRoot())
        GTEST_SKIP() << "a file of another owner is made only by root";
    const User user = TestUser();
    Write(In("kept.csv"), OldBytes, 0640);
    GiveToTestUser(In("kept.csv"));
    EXPECT_EQ(WriteError(In("kept.csv")), std::nullopt);
    EXPECT_EQ(Read(In("kept.csv")), NewBytes);
    EXPECT_EQ(StatOf(In("kept.csv")).st_uid, user.uid);
    EXPECT_EQ(StatOf(In("kept.csv")).st_gid, user.gid);
    EXPECT_EQ(StatOf(In("kept.csv")).st_mode & 07777, 0640u);
}

// A file of root's that the test user may write (mode 0666) cannot be
// replaced by one of root's: it is written in place and keeps its owner.
TEST_F(WriteFileReplacingTest, AWritableFileOfAnotherUserIsWrittenInPlace)
{
    if (!IsRoot())
        GTEST_SKIP() << "a file of another owner is made only by root";
    GiveFolderToTestUser();
    const std::string path = In("shared.csv");
    Write(path, OldBytes, 0666);
    const struct stat before = StatOf(path);
    EXPECT_EQ(InChild([&] { return WriteError(path).value_or(""); }), "");
    EXPECT_EQ(Read(path), NewBytes);
    EXPECT_EQ(StatOf(path).st_ino, before.st_ino);
    EXPECT_EQ(StatOf(path).st_uid, 0u);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"shared.csv"});
}

// ---------------------------------------------------------------- a folder the user may not create files in

class WriteFileInClosedFolder : public WriteFileReplacingTest {
protected:
    void SetUp() override
    {
        WriteFileReplacingTest::SetUp();
        path = In("kept.csv");
        GiveFolderToTestUser();
        Write(path, OldBytes, 0640);
        GiveToTestUser(path);
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }

    std::string path;
};

TEST_F(WriteFileInClosedFolder, AWritableFileIsWrittenInPlace)
{
    // Longer and shorter than the old content: nothing of it stays.
    for (const std::string &bytes : {NewBytes, std::string("1,x\r\n")}) {
        EXPECT_EQ(InChild([&] { return WriteError(path, bytes).value_or(""); }), "");
        EXPECT_EQ(Read(path), bytes);
    }
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.csv"});
}

TEST_F(WriteFileInClosedFolder, ANewFileIsRefusedWithTheSystemsError)
{
    const std::string fresh = In("new.csv");
    EXPECT_EQ(InChild([&] { return WriteError(fresh).value_or("<no error>"); }),
              "Cannot create file \"" + fresh + "\". Permission denied");
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.csv"});
}

TEST_F(WriteFileInClosedFolder, AWriteInPlaceThatFailsPutsTheOldContentBack)
{
    const std::string longer(4096, 'x');
    const std::string failure = InChild([&] { return WriteErrorWithin(100, path, longer); });
    EXPECT_EQ(failure, "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(Read(path), OldBytes);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.csv"});
}

// A file that can only be written in place is written only where its whole
// old content could be put back: one that cannot be read, or is too large to
// keep, is refused untouched; a large one whose write fails gets its old
// content back byte for byte.
struct KeptContent {
    const char *name;
    mode_t mode;
    std::size_t data;    // pseudo-random bytes at the file's start
    off_t size;          // then zero bytes up to this size
    std::size_t written; // the bytes saved over it
    rlim_t limit;        // the largest file the save may write
    const char *reason;  // of the error
    bool refused;        // before any write
};
void PrintTo(const KeptContent &c, std::ostream *os) { *os << c.name; }

class WriteFileKeepingTheOld : public WriteFileInClosedFolder, public ::testing::WithParamInterface<KeptContent> {};

TEST_P(WriteFileKeepingTheOld, OrRefusedUntouched)
{
    const KeptContent &c = GetParam();
    const std::string old = Pattern(c.data);
    Fill(path, old, c.size, c.mode);
    const struct stat before = StatOf(path);

    const std::string failure = InChild([&] { return WriteErrorWithin(c.limit, path, Pattern(c.written)); });
    EXPECT_EQ(failure, "Cannot write file \"" + path + "\". " + c.reason);
    EXPECT_EQ(Difference(path, old, c.size), "");
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.refused) {
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.csv"});
}

constexpr off_t MiB = 1024 * 1024;
INSTANTIATE_TEST_SUITE_P(
    Files, WriteFileKeepingTheOld,
    ::testing::Values(
        KeptContent{"UnreadableFile", 0222, 64, 64, 1000, RLIM_INFINITY,
                    "Its old content cannot be read, to keep it should the write fail: Permission denied", true},
        KeptContent{"LargeFileAndAWriteThatFails", 0640, 17 * MiB, 17 * MiB, 25 * MiB, 20 * MiB, "File too large",
                    false},
        KeptContent{"FileTooLargeToKeep", 0640, MiB, 256 * MiB + 1, 1000, RLIM_INFINITY,
                    "It is too large (over 256 MiB) to keep its old content should the write fail", true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- hard links

// Who saves a file of two names.
struct Saver {
    const char *name;
    bool asTestUser;  // else as root
    bool ownedByRoot; // else by the test user
};
void PrintTo(const Saver &s, std::ostream *os) { *os << s.name; }

// A file of two names stays one file, whoever saves it: both names show the
// new content, or after a failed save both the old.
class WriteFileOfTwoNames : public WriteFileReplacingTest, public ::testing::WithParamInterface<Saver> {
protected:
    void SetUp() override
    {
        WriteFileReplacingTest::SetUp();
        const Saver &c = GetParam();
        if ((!c.asTestUser || c.ownedByRoot) && !IsRoot())
            GTEST_SKIP() << "only root saves as root or makes a file of another user";
        first = In("first.csv");
        second = In("second.csv");
        GiveFolderToTestUser();
        Write(first, OldBytes, 0666);
        if (!c.ownedByRoot)
            GiveToTestUser(first);
        ASSERT_EQ(::link(first.c_str(), second.c_str()), 0);
        before = StatOf(first);
    }

    void ExpectOneFileOfTwoNames() const
    {
        EXPECT_EQ(StatOf(first).st_ino, before.st_ino);
        EXPECT_EQ(StatOf(first).st_nlink, 2u);
        EXPECT_EQ(StatOf(first).st_uid, before.st_uid);
        EXPECT_EQ(StatOf(first).st_mode, before.st_mode);
        EXPECT_EQ(Entries(folder), (std::set<std::string>{"first.csv", "second.csv"}));
    }

    std::string first;
    std::string second;
    struct stat before {};
};

TEST_P(WriteFileOfTwoNames, BothNamesShowTheNewContent)
{
    EXPECT_EQ(InChild([&] { return WriteError(first).value_or(""); }, GetParam().asTestUser), "");
    EXPECT_EQ(Read(first), NewBytes);
    EXPECT_EQ(Read(second), NewBytes);
    ExpectOneFileOfTwoNames();
}

TEST_P(WriteFileOfTwoNames, AFailedSaveLeavesBothNamesWithTheOldContent)
{
    const std::string failure
        = InChild([&] { return WriteErrorWithin(100, second, std::string(4096, 'x')); }, GetParam().asTestUser);
    EXPECT_EQ(failure, "Cannot write file \"" + second + "\". File too large");
    EXPECT_EQ(Read(first), OldBytes);
    EXPECT_EQ(Read(second), OldBytes);
    ExpectOneFileOfTwoNames();
}

INSTANTIATE_TEST_SUITE_P(Files, WriteFileOfTwoNames,
                         ::testing::Values(Saver{"ByRoot", false, false}, Saver{"ByItsOwner", true, false},
                                           Saver{"ByAnotherUserWhoMayWriteIt", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a close that fails

// A save that reports an error leaves the old content, one that reports none
// the new, whichever of its closes fail: written in place (in a folder the
// user may not create files in, or a file of two names) or replaced.
struct FailingClose {
    const char *name;
    enum Place { InAClosedFolder, OfTwoNames, Replaced } place;
    unsigned long failing; // the closes that fail, as bits (see CloseFailures)
    std::string bytes;
    bool fails; // the save reports an error
};
void PrintTo(const FailingClose &c, std::ostream *os) { *os << c.name; }

class WriteFileWithAFailingClose : public WriteFileReplacingTest,
                                   public ::testing::WithParamInterface<FailingClose> {};

TEST_P(WriteFileWithAFailingClose, FailsWithTheOldContentOrSucceedsWithTheNew)
{
    const FailingClose &c = GetParam();
    const std::string path = In("kept.csv");
    const std::string other = In("other.csv");
    GiveFolderToTestUser();
    Write(path, OldBytes, 0640);
    GiveToTestUser(path);
    if (c.place == FailingClose::OfTwoNames) {
        ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    }
    if (c.place == FailingClose::InAClosedFolder) {
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
    const ino_t before = StatOf(path).st_ino;

    // The folder as the system names the descriptors' files, links resolved.
    char real[PATH_MAX];
    ASSERT_NE(::realpath(folder.c_str(), real), nullptr);
    const std::string error = InChild([&] {
        closeFailures = {real, c.failing, 0};
        return WriteError(path, c.bytes).value_or("<no error>");
    });
    EXPECT_EQ(error, c.fails ? "Cannot write file \"" + path + "\". Input/output error" : "<no error>");
    const std::string expected = c.fails ? OldBytes : c.bytes;
    EXPECT_EQ(Read(path), expected);
    if (c.place == FailingClose::OfTwoNames) {
        EXPECT_EQ(Read(other), expected);
        EXPECT_EQ(Entries(folder), (std::set<std::string>{"kept.csv", "other.csv"}));
    } else {
        EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.csv"});
    }
    if (c.place != FailingClose::Replaced || c.fails) {
        EXPECT_EQ(StatOf(path).st_ino, before);
    }
}

// Written in place, the first of the counted closes is the one after the new
// bytes are on the disk; replaced, the first is that of the file (nothing
// written through it), the second that of the new file.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteFileWithAFailingClose,
    ::testing::Values(
        FailingClose{"InPlaceTheFirstFails", FailingClose::InAClosedFolder, 0b1, NewBytes, true},
        FailingClose{"InPlaceTheFirstFailsAndTheBytesAreFewer", FailingClose::InAClosedFolder, 0b1, "1,x\r\n",
                     true},
        FailingClose{"InPlaceEveryOneFails", FailingClose::InAClosedFolder, ~0ul, NewBytes, true},
        FailingClose{"InPlaceAllButTheFirstFail", FailingClose::InAClosedFolder, ~0ul << 1, NewBytes, false},
        FailingClose{"OfTwoNamesTheFirstFails", FailingClose::OfTwoNames, 0b1, NewBytes, true},
        FailingClose{"ReplacedEveryOneFails", FailingClose::Replaced, ~0ul, NewBytes, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- no regular file

TEST_F(WriteFileReplacingTest, APipeIsWrittenNotReplaced)
{
    const std::string pipe = In("pipe.csv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // No reader: refused at once instead of waiting for one.
    EXPECT_EQ(WriteError(pipe), "Cannot create file \"" + pipe + "\". No such device or address");

    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(WriteError(pipe), std::nullopt);
    std::string got(NewBytes.size() + 10, '\0');
    got.resize(std::size_t(std::max<ssize_t>(0, ::read(reader, got.data(), got.size()))));
    ::close(reader);
    EXPECT_EQ(got, NewBytes);
    EXPECT_TRUE(S_ISFIFO(StatOf(pipe).st_mode));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"pipe.csv"});
}

// A reader that takes the first bytes and goes: the rest of a write larger
// than the pipe holds finds no reader. With SIGPIPE ignored (as the program
// ignores it) that is an error, not the end of the process.
TEST_F(WriteFileReplacingTest, APipeWhoseReaderGoesFailsWithBrokenPipe)
{
    const std::string pipe = In("pipe.csv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string failure = InChild([&] {
        std::signal(SIGPIPE, SIG_IGN);
        int ready[2];
        if (::pipe(ready) != 0)
            return std::string("no pipe");
        const pid_t reader = ::fork();
        if (reader == 0) {
            // Open for writing too, so that the read waits for the bytes.
            const int fd = ::open(pipe.c_str(), O_RDWR);
            char some[16];
            (void)!::write(ready[1], "r", 1);
            (void)!::read(fd, some, sizeof some);
            ::_exit(0);
        }
        ::close(ready[1]);
        char sign;
        if (reader < 0 || ::read(ready[0], &sign, 1) != 1)
            return std::string("no reader");
        const std::string error = WriteError(pipe, std::string(std::size_t(4 * MiB), 'x')).value_or("<no error>");
        ::waitpid(reader, nullptr, 0);
        return error;
    }, false);
    EXPECT_EQ(failure, "Cannot write file \"" + pipe + "\". Broken pipe");
    EXPECT_TRUE(S_ISFIFO(StatOf(pipe).st_mode));
    EXPECT_EQ(Entries(folder), std::set<std::string>{"pipe.csv"});
}

// ---------------------------------------------------------------- failed writes

TEST_F(WriteFileReplacingTest, AWriteBeyondAFileSizeLimitLeavesTheOldFileAndNoOther)
{
    Write(In("kept.csv"), OldBytes, 0644);
    const std::string failure
        = InChild([&] { return WriteErrorWithin(100, In("kept.csv"), std::string(4096, 'x')); }, false);
    EXPECT_EQ(failure, "Cannot write file \"" + In("kept.csv") + "\". File too large");
    EXPECT_EQ(Read(In("kept.csv")), OldBytes);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.csv"});
}

TEST_F(WriteFileReplacingTest, AMissingFolderIsRefusedWithTheSystemsError)
{
    const std::string path = In("none/new.csv");
    EXPECT_EQ(WriteError(path), "Cannot create file \"" + path + "\". No such file or directory");
    EXPECT_EQ(WriteError(folder), "Cannot create file \"" + folder + "\". Is a directory");
    EXPECT_EQ(Entries(root), std::set<std::string>{"f"});
}

// ---------------------------------------------------------------- the folder flushed after the rename

// A folder the user may create files in but not read cannot be opened to be
// flushed: the file is replaced all the same.
TEST_F(WriteFileReplacingTest, AFileInAFolderTheUserMayNotReadIsReplaced)
{
    GiveFolderToTestUser();
    const std::string path = In("kept.csv");
    Write(path, OldBytes, 0644);
    GiveToTestUser(path);
    const ino_t before = StatOf(path).st_ino;
    ASSERT_EQ(::chmod(folder.c_str(), 0333), 0);
    EXPECT_EQ(InChild([&] { return WriteError(path).value_or(""); }), "");
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(Read(path), NewBytes);
    EXPECT_NE(StatOf(path).st_ino, before) << "replaced, not written in place";
    EXPECT_EQ(Entries(folder), std::set<std::string>{"kept.csv"});
}

// A name without a folder is a file of the current folder, which is the
// folder flushed.
TEST_F(WriteFileReplacingTest, ANameWithoutAFolderIsSavedInTheCurrentFolder)
{
    Write(In("kept.csv"), OldBytes);
    const std::string failures = InChild([&] {
        if (::chdir(folder.c_str()) != 0)
            return std::string("no folder");
        return WriteError("kept.csv").value_or("") + WriteError("new.csv").value_or("");
    }, false);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Read(In("kept.csv")), NewBytes);
    EXPECT_EQ(Read(In("new.csv")), NewBytes);
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"kept.csv", "new.csv"}));
}

} // namespace
