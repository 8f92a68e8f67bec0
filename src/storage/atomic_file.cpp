#include "storage/atomic_file.h"

#include "storage/storage_error.h"

#include <QSaveFile>

namespace relvo {

void writeFileAtomically(const QString& path, const QByteArray& bytes, const std::string& failure, FileAccess access)
{
    const auto failed = [&](const char* why, const QFileDevice& file) {
        return StorageError(failure + " \"" + path.toStdString() + "\": " + why +
                            (file.errorString().isEmpty() ? std::string() : ": " + file.errorString().toStdString()));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed("cannot create it", file);
    if (access == FileAccess::OwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw failed("cannot restrict it to its owner", file);
    // Flushed and checked here: a write error that only showed while commit() closed the file would not stop it
    // from replacing the target with a cut file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw failed("writing failed", file);
    if (!file.commit())
        throw failed("writing failed", file);
}

} // namespace relvo
