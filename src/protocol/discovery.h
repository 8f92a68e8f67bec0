#pragma once
// Discovery: one hello datagram to the broadcast address of UDP port 19191, then every unit's answer merged into
// the device list by its key until the network has been quiet for a second.

#include "protocol/engine_run.h"
#include "storage/device_list.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QUdpSocket;

namespace relvo {

// Every unit listens for the hello on this UDP port.
inline constexpr std::uint16_t kDiscoveryPort = 19191;
// Where the hello goes unless the caller names another address.
inline constexpr char kDiscoveryBroadcast[] = "255.255.255.255";
// Discovery ends when more than this has passed since the hello or the latest answer.
inline constexpr int kDiscoveryQuietMs = 1000;
// Units that keep answering less than a second apart would otherwise keep discovery running for ever.
inline constexpr int kDiscoveryLimitMs = 30000;

inline constexpr char kHelloIdent[] = "zBX-Hello-Ident";
inline constexpr std::size_t kHelloIdentLength = sizeof kHelloIdent - 1;

#pragma pack(push, 1)

// The hello: the ident text, its zero byte and 21 zero bytes.
struct THelloDatagram {
    char ident[kHelloIdentLength + 1];
    std::uint8_t zero[21];
};

// A unit's answer.
struct TDiscoveryAnswer {
    char unitName[21];
    char addressText[16];
    std::uint8_t unitKey[kEntryKeyLength];
};

#pragma pack(pop)

inline constexpr std::size_t kHelloLength = 37;
inline constexpr std::size_t kDiscoveryAnswerLength = 43;
static_assert(sizeof(THelloDatagram) == kHelloLength);
static_assert(offsetof(THelloDatagram, ident) == 0 && offsetof(THelloDatagram, zero) == 16);
static_assert(sizeof(TDiscoveryAnswer) == kDiscoveryAnswerLength);
static_assert(offsetof(TDiscoveryAnswer, unitName) == 0 && offsetof(TDiscoveryAnswer, addressText) == 21 &&
              offsetof(TDiscoveryAnswer, unitKey) == 37);
static_assert(sizeof(TDiscoveryAnswer::unitName) == sizeof(TDeviceEntry::unitName) &&
              sizeof(TDiscoveryAnswer::addressText) == sizeof(TDeviceEntry::addressText));

// What an answer says, its texts read up to their zero byte or the end of their array.
struct DiscoveryAnswer {
    std::string unitName;
    std::string addressText;
    UnitKey unitKey{};
};

// The 37 bytes of the hello.
QByteArray helloDatagram();
// True when a datagram is a hello: it starts with the ident text (what a unit checks).
bool isHelloDatagram(std::span<const std::uint8_t> datagram);
// The 43 bytes a unit answers with; texts longer than their arrays are cut.
QByteArray discoveryAnswerDatagram(std::string_view unitName, std::string_view addressText, const UnitKey& key);
// The answer in a datagram; nothing unless it is exactly 43 bytes long.
std::optional<DiscoveryAnswer> parseDiscoveryAnswer(std::span<const std::uint8_t> datagram);

// One unit that answered, as merged into the list. A unit that answers more than once appears once, with what it
// said last.
struct DiscoveredUnit {
    QString unitName;
    QString addressText;
    UnitKey unitKey{};
    int index = -1;     // its entry in the device list
    bool added = false; // it was new to the list
    QHostAddress from;  // where the answer came from
    // Every address that answered with this key, in the order they first did: more than one is a cloned or
    // misconfigured unit (several units sharing one key), which the list can hold only once.
    QStringList addresses;
};

struct DiscoveryOptions {
    QString target = QString::fromLatin1(kDiscoveryBroadcast);
    std::uint16_t port = kDiscoveryPort;
    int quietMs = kDiscoveryQuietMs;
    int limitMs = kDiscoveryLimitMs;
};

enum class DiscoveryOutcome {
    Completed, // the network was quiet for the quiet time (or the overall limit ran out: cutShort); no answer at
               // all is a completed discovery too
    Busy,      // refused: a discovery was already running; nothing was sent
    Failed,    // the target or port was wrong, or the socket or the list file failed
    Cancelled, // cancel() ended it
};

struct DiscoveryResult {
    DiscoveryOutcome outcome = DiscoveryOutcome::Completed;
    QString message;                   // why it did not complete; empty when it did
    std::vector<DiscoveredUnit> units; // in the order they first answered, also what was merged before a failure
    int ignoredDatagrams = 0;          // datagrams that were not a 43-byte answer
    bool cutShort = false;             // answers were still coming when limitMs ran out

    bool completed() const { return outcome == DiscoveryOutcome::Completed; }
};

// Runs discoveries against one device list. The socket is opened on the first run and kept, as the program's
// discovery socket is: an ephemeral local port with broadcast sending enabled.
class DiscoveryEngine : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryEngine(DeviceListStore& list, QObject* parent = nullptr);
    ~DiscoveryEngine() override;

    // Sends the hello once and merges answers until the quiet time has passed; finished() tells what it found.
    // False, with a finished(Busy) to follow, while a discovery runs. A socket failure or a list file failure
    // ends it as Failed with the message set; no answer at all completes it with no units.
    bool start(const DiscoveryOptions& options = {});
    // Ends a running discovery at once (finished() is emitted before cancel() returns); what was merged stays.
    void cancel();
    bool isRunning() const { return busy_.isRaised(); }
    // The waiting form, for relvoctl and tests.
    DiscoveryResult run(const DiscoveryOptions& options = {});

signals:
    // Each answer as it is merged, for callers that show progress.
    void unitAnswered(const relvo::DiscoveredUnit& unit);
    void finished(const relvo::DiscoveryResult& result); // once per start, a refused one too

private:
    bool openSocket(QString& error);
    // Reads every waiting datagram; false when merging failed (result.message says why).
    bool takeAnswers(DiscoveryResult& result, bool& answered);
    void onReadable();
    void onSocketError(QAbstractSocket::SocketError error);
    void checkQuiet();
    void finish(DiscoveryOutcome outcome, const QString& message = {});

    DeviceListStore& list_;
    QUdpSocket* socket_ = nullptr;
    BusyFlag busy_;
    bool listening_ = false;
    DiscoveryOptions options_;
    DiscoveryResult result_;
    QElapsedTimer quiet_; // since the hello, then since the latest answer
    QElapsedTimer overall_;
    QTimer timer_;
};

} // namespace relvo
