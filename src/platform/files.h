// Writing a whole file so that it is either replaced completely or not at all.
#pragma once

#include <QByteArray>
#include <QString>

namespace pultara::platform {

// Writes `bytes` to a new file beside `path` (same folder), flushes it to the
// disk and renames it over `path`. Every short or failed write is an error:
// the new file is removed, an existing file at `path` stays as it was, and
// std::runtime_error tells what failed ("Cannot create file "<path>". <reason>"
// or "Cannot write file ..."). A replaced file keeps its permissions; a link
// at `path` is followed, so the file it points to is replaced.
void WriteFileReplacing(const QString &path, const QByteArray &bytes);

} // namespace pultara::platform
