#include "cli/list_support.h"

#include "storage/field_text.h"

#include <QFileInfo>

#include <exception>

namespace relvo::cli {

namespace {

// The longest user name or password a request block and a list entry can carry.
constexpr qsizetype kMaxCredentialLength = sizeof(TDeviceEntry::loginName) - 1;
static_assert(sizeof(TDeviceEntry::loginName) == sizeof(TDeviceEntry::loginPassword));

} // namespace

std::optional<QString> takeListFile(QStringList& args, CliIo& io, const char* command)
{
    std::optional<QString> file;
    if (!takeOptionValue(args, {"--list"}, file, io, command))
        return std::nullopt;
    if (file && file->isEmpty()) {
        optionError(io, command, QStringLiteral("the device list file name is empty"));
        return std::nullopt;
    }
    if (file)
        return file;
    if (!io.listFile.isEmpty())
        return io.listFile;
    return defaultDeviceListPath();
}

std::unique_ptr<DeviceListStore> openDeviceList(const QString& path, CliIo& io, const char* command)
{
    auto list = std::make_unique<DeviceListStore>(path);
    try {
        if (list->LoadDeviceList()) {
            // Said here, where every command opens its list once, so a damaged list is reported once per run.
            if (!list->damageNote().isEmpty())
                note(io, QStringLiteral("%1: %2").arg(QLatin1String(command), list->damageNote()));
            return list;
        }
        fail(io, QStringLiteral("%1: %2 (%3)")
                     .arg(QLatin1String(command), QLatin1String(kDeviceListOpenFailedText), list->lastError()));
    } catch (const std::exception& e) {
        fail(io, QStringLiteral("%1: %2 (%3)")
                     .arg(QLatin1String(command), QLatin1String(kDeviceListOpenFailedText),
                          QString::fromStdString(e.what())));
    }
    return nullptr;
}

bool openListIfPresent(const QString& path, std::unique_ptr<DeviceListStore>& list, CliIo& io, const char* command)
{
    list.reset();
    if (!QFileInfo::exists(path))
        return true;
    list = openDeviceList(path, io, command);
    return list != nullptr;
}

bool takeCredentialOptions(QStringList& args, CredentialOptions& options, CliIo& io, const char* command)
{
    return takeOptionValue(args, {"-u", "--user"}, options.loginName, io, command) &&
           takeOptionValue(args, {"-p", "--password"}, options.loginPassword, io, command);
}

std::optional<Credentials> resolveCredentials(const CredentialOptions& given, const DeviceListStore* list,
                                              const QString& host, CliIo& io, const char* command)
{
    std::optional<QString> savedName;
    std::optional<QString> savedPassword;
    if (list) {
        const int index = findEntryByAddress(*list, host);
        if (index >= 0) {
            const TDeviceEntry& entry = list->at(index);
            const QString name = fieldText(entry.loginName);
            if (!name.isEmpty()) {
                savedName = name;
                savedPassword = fieldText(entry.loginPassword);
            }
        }
    }
    Credentials chosen;
    if (given.loginName)
        chosen.loginName = *given.loginName;
    else if (savedName)
        chosen.loginName = *savedName;
    else {
        unitFail(io, command, host,
                 QStringLiteral("no user name: give -u NAME -p PASSWORD or save them in the device list"));
        return std::nullopt;
    }
    if (given.loginPassword)
        chosen.loginPassword = *given.loginPassword;
    else if (savedName && chosen.loginName == *savedName)
        chosen.loginPassword = *savedPassword;
    else {
        unitFail(io, command, host,
                 QStringLiteral("no saved password for user \"%1\": give -p PASSWORD").arg(chosen.loginName));
        return std::nullopt;
    }
    if (chosen.loginName.isEmpty()) {
        unitFail(io, command, host, QStringLiteral("the user name is empty"));
        return std::nullopt;
    }
    if (chosen.loginName.toUtf8().size() > kMaxCredentialLength ||
        chosen.loginPassword.toUtf8().size() > kMaxCredentialLength) {
        unitFail(io, command, host,
                 QStringLiteral("a user name or password holds at most %1 characters").arg(kMaxCredentialLength));
        return std::nullopt;
    }
    return chosen;
}

int runGuarded(CliIo& io, const char* command, const std::function<int()>& body, int failStatus)
{
    try {
        return body();
    } catch (const std::exception& e) {
        return fail(io, QStringLiteral("%1: %2").arg(QLatin1String(command), QString::fromStdString(e.what())),
                    failStatus);
    }
}

} // namespace relvo::cli
