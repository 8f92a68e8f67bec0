/*
 * Builds backup file names one code point at a time and finds a unit's file again from a folder
 * index keyed by the last dash-separated word of each name. It also writes files on a thread pool
 * and posts each result back to the writer's own thread. pending_ counts the writes that have not
 * yet been reported, and allWritten fires when that count drops to zero. waitForAll blocks until
 * then.
 */
#include "cli/backup_files.h"

#include "cli/cli_text.h"
#include "protocol/download_engine.h"
#include "storage/config_file.h"
#include "storage/field_text.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace relvo::cli {

namespace {

constexpr char32_t kReplacement = U'_';

bool unsafeInFileName(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'|':
    case U'?':
    case U'*':
        return true;
    default:
        // Control, format (bidirectional overrides among them), unassigned and private-use characters.
        return !QChar::isPrint(c) && c != U' ';
    }
}

} // namespace

QString safeFileName(const QString& name)
{
    // Working in UCS-4 lets a surrogate pair be judged as one character and replaced by a single
    // '_'.
    QList<uint> codes = name.toUcs4();
    for (uint& c : codes)
        if (unsafeInFileName(static_cast<char32_t>(c)))
            c = kReplacement;
    if (codes.isEmpty())
        codes.append(kReplacement);
    if (codes.front() == U'.' || codes.front() == U'-')
        codes.front() = kReplacement;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
}

QString backupFileName(const TConfigRecord& record, const QString& host, const UnitKey& key)
{
    QString name = downloadFileName(record);
    // If the page's address is not the one the unit answers at, the extension is removed and "-"
    // plus the key in hex, or the host for a key isZeroKey accepts, goes before it. This keeps two
    // units that report the same address from sharing one file.
    if (fieldText(record.ip.ipAddress) != host) {
        const QString extension = QLatin1Char('.') + QLatin1String(kConfigFileExtension);
        name.chop(extension.size());
        name += QLatin1Char('-') + (isZeroKey(key) ? host : keyHex(key)) + extension;
    }
    return safeFileName(name);
}

BackupFolder::BackupFolder(const QString& dir)
{
    const QString extension = QLatin1Char('.') + QLatin1String(kConfigFileExtension);
    const QFileInfoList files = QDir(dir).entryInfoList({QLatin1Char('*') + extension}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        QString base = file.fileName();
        base.chop(extension.size());
        // The last '-' is taken because a device name can itself contain dashes.
        const qsizetype dash = base.lastIndexOf(QLatin1Char('-'));
        // An empty device name gives "-ADDRESS", whose leading '-' safeFileName made a '_'.
        const QString last = dash >= 0 ? base.mid(dash + 1) : base.startsWith(QLatin1Char('_')) ? base.mid(1) : base;
        byLastWord_[last].push_back({file.fileName(), file.lastModified()});
    }
}

QString BackupFolder::fileOf(const QString& host, const UnitKey& key) const
{
    std::vector<File> candidates = byLastWord_.value(host);
    if (!isZeroKey(key))
        for (const File& f : byLastWord_.value(keyHex(key)))
            candidates.push_back(f);
    // The newest file wins, and a tie is settled by name so the result does not depend on
    // directory order.
    const auto latest = std::max_element(candidates.begin(), candidates.end(), [](const File& a, const File& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.name < b.name;
    });
    return latest == candidates.end() ? QString() : latest->name;
}

namespace {

// Saves on one disk can overlap (a journal commits several syncs at once); more threads than this gain nothing.
constexpr int kWriterThreads = 4;

} // namespace

BackupWriter::BackupWriter(QObject* parent) : QObject(parent)
{
    pool_.setMaxThreadCount(kWriterThreads);
}

BackupWriter::~BackupWriter()
{
    // Ensures no pool task is still using this object after it has been destroyed.
    pool_.waitForDone();
}

void BackupWriter::write(const QString& path, const TConfigRecord& record,
                         std::function<void(const QString& error)> written)
{
    // pending_ is changed only on the caller's thread, here and in the posted callback, never on a
    // pool thread.
    ++pending_;
    pool_.start([this, path, record, written = std::move(written)] {
        QString error;
        try {
            // WriteConfigFile gets a copy, so the captured record is left untouched.
            TConfigRecord saved = record;
            WriteConfigFile(path, saved);
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        // Queued to this object's thread, so written and allWritten run from that thread's event
        // loop.
        QMetaObject::invokeMethod(
            this,
            [this, error, written = std::move(written)] {
                --pending_;
                written(error);
                if (pending_ == 0)
                    emit allWritten();
            },
            Qt::QueuedConnection);
    });
}

void BackupWriter::waitForAll()
{
    // The written callbacks of writes still under way run inside this local loop.
    if (pending_ == 0)
        return;
    QEventLoop loop;
    connect(this, &BackupWriter::allWritten, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace relvo::cli
