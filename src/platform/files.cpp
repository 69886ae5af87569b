#include "platform/files.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pultara::platform {

namespace {

std::runtime_error FileError(const char *what, const QString &path, const QString &reason)
{
    return std::runtime_error(QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, reason).toStdString());
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

std::runtime_error FileError(const char *what, const QString &path, int error)
{
    return FileError(what, path, SystemReason(error));
}

// Closes the descriptor it holds when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd_; }
    // Closes it now; false, with errno set, when the close reports an error.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// The name of the file that writing `name` in place would write: its
// symbolic links followed one after the other, each relative target taken
// from the folder of the link that names it, to the first name that is no
// link (which need not exist). Links in the folders on the way are left to
// the system, which follows them on every use of the name.
QByteArray FinalName(const QByteArray &name, const QString &path)
{
    QByteArray current = name;
    std::vector<char> target(PATH_MAX);
    // As many links as the system itself follows in one name.
    for (int hop = 0; hop < 40; ++hop) {
        const ssize_t length = ::readlink(current.constData(), target.data(), target.size());
        if (length < 0)
            return current; // no link: a file, a folder or no file yet
        if (std::size_t(length) >= target.size())
            throw FileError("Cannot create file", path, ENAMETOOLONG);
        const QByteArray next(target.data(), qsizetype(length));
        const qsizetype slash = current.lastIndexOf('/');
        current = next.startsWith('/') || slash < 0 ? next : current.left(slash + 1) + next;
    }
    throw FileError("Cannot create file", path, ELOOP);
}

QByteArray FolderOf(const QByteArray &name)
{
    const qsizetype slash = name.lastIndexOf('/');
    return slash < 0 ? QByteArray() : name.left(slash + 1);
}

// Opens a new file in `folder` under a short name that no file has yet; the
// name always fits, however long the name of the file it will replace.
int CreateIn(const QByteArray &folder, QByteArray &name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0;; ++attempt) {
        name = folder + ".pultara-";
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt >= 100)
            return fd;
    }
}

// Writes the `size` bytes at `data`, at the file's position or, given an
// `offset`, from there on; false, with errno set, at the first write that
// fails.
bool WriteAll(int fd, const char *data, qsizetype size, off_t offset = -1)
{
    while (size > 0) {
        const ssize_t written = offset < 0 ? ::write(fd, data, std::size_t(size))
                                           : ::pwrite(fd, data, std::size_t(size), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
        if (offset >= 0)
            offset += written;
    }
    return true;
}

// The most of a file's old content that writing it in place keeps to put
// back: far more than any file the program writes, little enough to hold in
// memory beside the new bytes.
constexpr off_t KeptAtMost = 256 * 1024 * 1024;

// The whole old content of the regular file `name`, read to be put back
// should writing it in place fail. Refuses (with the file untouched) a file
// that cannot be read whole, has changed since `existing` was taken or is
// larger than KeptAtMost.
QByteArray KeepOld(const QByteArray &name, const struct stat &existing, const QString &path)
{
    if (existing.st_size > KeptAtMost)
        throw FileError("Cannot write file", path,
                        QStringLiteral("It is too large (over %1 MiB) to keep its old content should the write fail")
                            .arg(KeptAtMost / (1024 * 1024)));
    const auto unreadable = [&path](int error) {
        return FileError("Cannot write file", path,
                         QStringLiteral("Its old content cannot be read, to keep it should the write fail: ")
                             + SystemReason(error));
    };
    const auto changed = [&path] {
        return FileError("Cannot write file", path, QStringLiteral("It changed while its old content was read"));
    };
    Descriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0)
        throw unreadable(errno);
    if (opened.st_dev != existing.st_dev || opened.st_ino != existing.st_ino || opened.st_size != existing.st_size)
        throw changed();
    QByteArray old(qsizetype(existing.st_size), Qt::Uninitialized);
    qsizetype have = 0;
    while (have < old.size()) {
        const ssize_t got = ::pread(fd.get(), old.data() + have, std::size_t(old.size() - have), have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw unreadable(errno);
        if (got == 0)
            throw changed();
        have += got;
    }
    char extra;
    if (::pread(fd.get(), &extra, 1, have) != 0)
        throw changed();
    return old;
}

// Writes `bytes` into the open file `fd` in place. A regular file has its
// old content kept first (refused, untouched, where that cannot be), gets
// the bytes from its start, is cut to their length, flushed to the disk and
// closed; when any of that fails, the close too, the old content is written
// back as far as it can be.
void WriteInPlace(Descriptor &fd, const QByteArray &name, const struct stat &existing, const QString &path,
                  const QByteArray &bytes)
{
    // The descriptor was opened without waiting for a reader of a pipe; the
    // writes wait as writing in place would.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FileError("Cannot write file", path, errno);

    if (!S_ISREG(existing.st_mode)) {
        if (!WriteAll(fd.get(), bytes.constData(), bytes.size()))
            throw FileError("Cannot write file", path, errno);
        if (!fd.Close())
            throw FileError("Cannot write file", path, errno);
        return;
    }

    const QByteArray old = KeepOld(name, existing, path);
    // A second descriptor of the same open file puts the old content back:
    // a close that fails has let its descriptor go all the same. Once the
    // first has closed without an error, the bytes are on the disk; nothing
    // is written through the second, and its close changes nothing.
    Descriptor spare(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (spare.get() < 0)
        throw FileError("Cannot write file", path, errno);
    if (WriteAll(fd.get(), bytes.constData(), bytes.size(), 0) && ::ftruncate(fd.get(), off_t(bytes.size())) == 0
        && ::fsync(fd.get()) == 0 && fd.Close())
        return;
    const int error = errno;
    if (WriteAll(spare.get(), old.constData(), old.size(), 0) && ::ftruncate(spare.get(), off_t(old.size())) == 0)
        ::fsync(spare.get());
    throw FileError("Cannot write file", path, error);
}

bool MayCreateNoFileThere(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Flushes `folder` (the current folder where empty) to the disk, so that a
// rename in it lasts. A folder the user may write but not read cannot be
// opened for that, and some file systems cannot flush a folder (EINVAL):
// both leave it to the system. Any other failure is an error.
void SyncFolder(const QByteArray &folder, const QString &path)
{
    Descriptor fd(::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == EACCES)
            return;
        throw FileError("Cannot write file", path, errno);
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        throw FileError("Cannot write file", path, errno);
}

} // namespace

void WriteFileReplacing(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = FinalName(QFile::encodeName(path), path);

    // An existing file must be one that could be written in place. Opening
    // it for writing (without cutting it) asks the system exactly that,
    // with the system's own answer where it may not be written.
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    Descriptor inPlace(exists ? ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1);
    if (exists && inPlace.get() < 0)
        throw FileError("Cannot create file", path, errno);
    // A device or a pipe is written, not replaced by a file.
    if (exists && !S_ISREG(existing.st_mode))
        return WriteInPlace(inPlace, target, existing, path, bytes);
    // A file of several names (hard links) stays one file for all of them:
    // replacing it would leave its other names with the old content.
    if (exists && existing.st_nlink > 1)
        return WriteInPlace(inPlace, target, existing, path, bytes);

    QByteArray temporary;
    Descriptor fd(CreateIn(FolderOf(target), temporary));
    if (fd.get() < 0) {
        const int error = errno;
        if (exists && MayCreateNoFileThere(error))
            return WriteInPlace(inPlace, target, existing, path, bytes);
        throw FileError("Cannot create file", path, error);
    }

    bool ok = true;
    int error = 0;
    if (exists) {
        // The replacement keeps the file's owner and group; where it cannot
        // (a file of another user that this one may write), the file is
        // written in place instead.
        struct stat made {};
        if (::fstat(fd.get(), &made) != 0
            || ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid)
                && ::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0)) {
            fd.Close();
            ::unlink(temporary.constData());
            return WriteInPlace(inPlace, target, existing, path, bytes);
        }
        inPlace.Close();
        ok = ::fchmod(fd.get(), existing.st_mode & 07777) == 0;
    }
    if (ok)
        ok = WriteAll(fd.get(), bytes.constData(), bytes.size()) && ::fsync(fd.get()) == 0;
    if (!ok)
        error = errno;
    if (!fd.Close() && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        throw FileError("Cannot write file", path, error);
    }
    SyncFolder(FolderOf(target), path);
}

} // namespace pultara::platform
