#include "platform/files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pultara::platform {

namespace {

std::runtime_error FileError(const char *what, const QString &path, int error)
{
    return std::runtime_error(
        QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error)))
            .toStdString());
}

// Opens a new file next to `target` under a name that no file has yet.
int CreateBeside(const QByteArray &target, QByteArray &name)
{
    for (int attempt = 0;; ++attempt) {
        name = target + '.' + QByteArray::number(qint64(getpid())) + '.' + QByteArray::number(attempt) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt >= 100)
            return fd;
    }
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

void WriteFileReplacing(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    const QByteArray targetName = QFile::encodeName(target);

    QByteArray temporary;
    const int fd = CreateBeside(targetName, temporary);
    if (fd < 0)
        throw FileError("Cannot create file", path, errno);

    struct stat existing {};
    bool ok = true;
    int error = 0;
    if (::stat(targetName.constData(), &existing) == 0 && ::fchmod(fd, existing.st_mode & 07777) != 0)
        ok = false;
    if (ok && (!WriteAll(fd, bytes) || ::fsync(fd) != 0))
        ok = false;
    if (!ok)
        error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), targetName.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        throw FileError("Cannot write file", path, error);
    }
}

} // namespace pultara::platform
