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
//   group and permissions. Every short or failed write is an error: the new
//   file is removed and an existing file stays as it was.
// - Where that new file cannot be made (a folder the user may not create
//   files in) or the file's owner could not be kept, or the file is no
//   regular file, the existing file is written in place, every write
//   checked; a failed write puts the old content back as far as it can.
//
// Failures throw std::runtime_error telling what failed
// ("Cannot create file "<path>". <reason>" or "Cannot write file ...").
// A write beyond a file-size limit fails with "File too large" only where
// the process ignores SIGXFSZ (the program does); otherwise the signal ends it.
void WriteFileReplacing(const QString &path, const QByteArray &bytes);

} // namespace pultara::platform
