#pragma once
// Writing a whole file or nothing: the bytes go to a temporary file beside the target, which replaces the target
// only once every byte is written and flushed.

#include <QByteArray>
#include <QString>

#include <string>

namespace relvo {

enum class FileAccess { Default, OwnerOnly };

// Writes bytes to path; OwnerOnly makes it 0600 whatever the umask or an earlier file allowed. Throws
// StorageError "<failure> "<path>": <why>" when it cannot (failure: "Could not write the protocol trace").
void writeFileAtomically(const QString& path, const QByteArray& bytes, const std::string& failure, FileAccess access);

} // namespace relvo
