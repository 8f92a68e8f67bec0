#pragma once
// The names relvoctl backup gives the files of a fleet: the window's name for a download, made safe as a file name,
// and never the same for two units.

#include "model/config_record.h"
#include "model/unit_key.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <vector>

namespace relvo::cli {

// name with every character a file name must not or should not hold replaced by '_': '/', '\', control and other
// invisible characters, and the ones other systems refuse (< > : " | ? *); a leading '.' or '-' too (a hidden file,
// a name read as an option), so neither "." nor ".." can come out; an empty name becomes "_".
QString safeFileName(const QString& name);

// The file of a unit reached at host (a.b.c.d) with list key: the window's name (device name, "-", the address on
// its IP Address page, ".zbxcfg") when that address is host, since no other unit answers at host; otherwise, for a
// unit whose page gives another address (DHCP, a stale page, an address translated on the way), that name with "-"
// and the unit's key before ".zbxcfg" (host for an entry without a key). Made safe with safeFileName.
QString backupFileName(const TConfigRecord& record, const QString& host, const UnitKey& key);

// The files backup wrote into a folder, found again for a unit through its device-list entry (the address it is
// reached at, and its key) and never through the name the unit reports now: backupFileName ends every unit's file
// name with "-" and that address, or with "-" and its key. The names are read once.
class BackupFolder {
public:
    explicit BackupFolder(const QString& dir);

    // The unit's file in the folder (its name alone): among the files ending in "-HOST.zbxcfg" or, for a unit with
    // a key, "-KEY.zbxcfg", the one written last (a renamed unit leaves its older file behind). Empty when none.
    QString fileOf(const QString& host, const UnitKey& key) const;

private:
    struct File {
        QString name;
        QDateTime modified;
    };
    // By the last "-"-separated word of the name before ".zbxcfg".
    QHash<QString, std::vector<File>> byLastWord_;
};

// Writes configuration files on threads of its own: each save waits for the disk (an atomic save syncs the file
// before it replaces the old one), and thousands of them one after another on the thread that talks to the units
// would hold every unit up meanwhile. Each write's end is reported on the thread that asked for it, from its event
// loop.
class BackupWriter : public QObject {
    Q_OBJECT
public:
    explicit BackupWriter(QObject* parent = nullptr);
    ~BackupWriter() override; // waits for the writes under way

    // Saves record as path (WriteConfigFile); written gets an empty text, or why the file could not be written.
    void write(const QString& path, const TConfigRecord& record, std::function<void(const QString& error)> written);
    // Waits, with a local event loop, until every write has ended and been reported.
    void waitForAll();

signals:
    void allWritten();

private:
    QThreadPool pool_;
    int pending_ = 0;
};

} // namespace relvo::cli
