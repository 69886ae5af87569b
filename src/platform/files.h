// Writing a whole file so that it is either replaced completely or not at all.
#pragma once

#include <QByteArray>
#include <QString>

namespace pultara::platform {

// Writes `bytes` to the file at `path`, as writing it in place would, but
// without ever leaving a half-written file:
//
// - Symbolic links at `path` are followed, link after link, to the final
//   file, which is the one written (a link to no file creates that file);
//   the links stay as they are.
// - An existing file is written only where it could be written in place: one
//   that the user may not write is refused with the file system's error.
// - The bytes go to a new file of a short name in the same folder, are
//   flushed to the disk and renamed over the file, which keeps its owner,
//   group and permissions; then the folder is flushed to the disk as well
//   (not where the user may not read it, or where its file system cannot
//   flush a folder). Every short or failed write is an error: the new file
//   is removed and an existing file stays as it was. A failed flush of the
//   folder is an error too, though the file then holds the new bytes.
// - A device or a pipe is written in place, every write checked.
// - A regular file is written in place where that new file cannot be made
//   (a folder the user may not create files in) or the file's owner could
//   not be kept, and always where it has more than one name (hard links),
//   so that all its names go on showing the same content. Its whole old
//   content is read first; a file that cannot be read whole, or is larger
//   than 256 MiB, is refused and left as it was. Then every write is
//   checked and the file flushed to the disk and closed; a failure, of the
//   close too, puts the old content back, as far as the system lets it.
//
// Failures throw std::runtime_error telling what failed
// ("Cannot create file "<path>". <reason>" or "Cannot write file ...").
// The process should ignore SIGXFSZ and SIGPIPE (the program does): then a
// write beyond a file-size limit fails with "File too large" and a write
// into a pipe whose reader has gone with "Broken pipe"; otherwise the signal
// ends the process.
void WriteFileReplacing(const QString &path, const QByteArray &bytes);

} // namespace pultara::platform
