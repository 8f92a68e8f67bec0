/*
 * Builds the support trace that links and discovery report to. Each connection, request, reply or
 * datagram gets a running number, a time and its endpoint, and goes into a bounded deque that
 * drops the oldest entry first. Credentials are zeroed before anything is stored: traceRequest
 * masks a request's head and, for an "S", its section payload, and recordReply deciphers an
 * enciphered "G" reply and masks that section's fields. text() turns the deque into a heading plus
 * one formatEntry block per entry, and save() writes it out; one file-scope pointer names the
 * active trace.
 */
#include "protocol/protocol_trace.h"

#include "storage/atomic_file.h"

#include "model/config_record.h"
#include "model/config_sections.h"
#include "storage/block_cipher.h"
#include "storage/field_text.h"
#include "storage/storage_error.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace relvo {

namespace {

// The trace that active() returns, set through setActive; a trace's destructor resets it to null
// when it points at that trace.
ProtocolTrace* g_active = nullptr;

// Bytes per hexDump row; an extra space goes in after the eighth byte, half of this.
constexpr int kDumpRow = 16;

// The head's credential fields: user name (offset 1) and password (offset 22), 42 bytes together.
constexpr ByteRange kHeadCredentials{static_cast<int>(offsetof(TRequestBlock, userName)),
                                     static_cast<int>(2 * kCredentialFieldSize)};
// The mask covers user name and password as one run starting at offset 1, which only holds while
// the password field follows the user name directly; this assertion ties that layout to
// kHeadCredentials.
static_assert(offsetof(TRequestBlock, password) == offsetof(TRequestBlock, userName) + kCredentialFieldSize);

// Turns an offsetof/sizeof pair into a ByteRange counted from the start of one element.
constexpr ByteRange fieldRange(std::size_t offset, std::size_t size)
{
    return {static_cast<int>(offset), static_cast<int>(size)};
}

// Writes zero over every masked byte, so no credential byte is kept.
void blank(QByteArray& bytes, const std::vector<ByteRange>& ranges)
{
    // Both ends are clamped to the buffer, so a range past a short request or reply zeroes only
    // what exists: range {40, 10} over 45 bytes zeroes bytes 40 to 44, and one starting at 60
    // zeroes nothing because from and to both clamp to 45.
    for (const ByteRange& r : ranges) {
        const int from = std::clamp(r.from, 0, static_cast<int>(bytes.size()));
        const int to = std::clamp(r.from + r.length, from, static_cast<int>(bytes.size()));
        std::fill(bytes.begin() + from, bytes.begin() + to, '\0');
    }
}

// Takes the ranges by value, so the caller's vector stays unchanged; credentialRanges uses it to
// move element offsets past the request head.
std::vector<ByteRange> shifted(std::vector<ByteRange> ranges, int by)
{
    for (ByteRange& r : ranges)
        r.from += by;
    return ranges;
}

// A linear scan over every range for each byte dumped; the lists built in this file hold at most
// four ranges.
bool isMasked(const std::vector<ByteRange>& ranges, int at)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [at](const ByteRange& r) { return at >= r.from && at < r.from + r.length; });
}

// Default words for how a reply's wait ended; recordReply uses them when no note is given, and the
// empty return after the switch covers a value outside the enum.
QString endText(ReplyEnd end)
{
    switch (end) {
    case ReplyEnd::Complete:
        return QStringLiteral("complete");
    case ReplyEnd::Status:
        return QStringLiteral("a status");
    case ReplyEnd::Quiet:
        return QStringLiteral("ended by quiet");
    case ReplyEnd::TimedOut:
        return QStringLiteral("timed out");
    case ReplyEnd::Closed:
        return QStringLiteral("connection closed");
    case ReplyEnd::Unreachable:
        return QStringLiteral("could not connect again; the request was not sent");
    }
    return {};
}

// Printable ASCII other than space (0x21 to 0x7e) shows as its letter, so 'G' prints as G; any
// other value prints as two hex digits, e.g. 5 as 0x05.
QString commandText(std::uint8_t command)
{
    if (command >= 0x21 && command < 0x7f)
        return QString(QLatin1Char(static_cast<char>(command)));
    return QStringLiteral("0x%1").arg(command, 2, 16, QLatin1Char('0'));
}

// "G selector 4 (users) index 2".
QString requestName(const TraceEntry& e)
{
    // The section key is added only for "G" and "S", since a control request's selector is a
    // sub-command rather than a section number.
    QString name = commandText(e.command) + QStringLiteral(" selector %1").arg(e.selector);
    if (e.command != kCommandControl)
        if (const SectionInfo* s = sectionByNumber(e.selector))
            name += QStringLiteral(" (%1)").arg(QLatin1String(s->key.data(), static_cast<qsizetype>(s->key.size())));
    return name + QStringLiteral(" index %1").arg(e.index);
}

// An entry of a request's exchange, with the request's head fields.
TraceEntry exchangeEntry(TraceKind kind, TraceDirection direction, const TracedRequest& request)
{
    // The exchange number is copied as well, so a reply entry carries the number recordRequest
    // gave its request, or 0 when the request was never recorded.
    TraceEntry e;
    e.kind = kind;
    e.direction = direction;
    e.exchange = request.exchange;
    e.command = request.command;
    e.selector = request.selector;
    e.index = request.index;
    return e;
}

QString endpoint(const TraceEntry& e)
{
    return QStringLiteral("%1:%2").arg(e.host).arg(e.port);
}

} // namespace

// Offsets count from the start of one element. Every other section yields no ranges, and
// recordReply takes an empty list to mean the raw wire bytes may be kept.
std::vector<ByteRange> sectionCredentialRanges(int section)
{
    switch (section) {
    case kUsersSection:
        return {fieldRange(offsetof(TUserRecord, name), sizeof(TUserRecord::name)),
                fieldRange(offsetof(TUserRecord, password), sizeof(TUserRecord::password)),
                fieldRange(offsetof(TUserRecord, pin), sizeof(TUserRecord::pin))};
    case kSnmpSection:
        return {fieldRange(offsetof(TSNMPSettings, readCommunity), sizeof(TSNMPSettings::readCommunity)),
                fieldRange(offsetof(TSNMPSettings, writeCommunity), sizeof(TSNMPSettings::writeCommunity))};
    case kEmailSection:
        return {fieldRange(offsetof(TEmailSettings, userName), sizeof(TEmailSettings::userName)),
                fieldRange(offsetof(TEmailSettings, password), sizeof(TEmailSettings::password))};
    default:
        return {};
    }
}

std::vector<ByteRange> credentialRanges(std::uint8_t command, int selector)
{
    // The head range is always present, since every request carries the login. For an "S", the
    // element offsets move past the head, so a field at element offset n lands at 45 + n; Users
    // gets one element's offsets, matching one user per request.
    std::vector<ByteRange> ranges{kHeadCredentials};
    // An "S" of a section carries the section's bytes (one user for the Users section) after the head.
    if (command == kCommandSet)
        for (const ByteRange& r : shifted(sectionCredentialRanges(selector), static_cast<int>(kRequestHeadSize)))
            ranges.push_back(r);
    return ranges;
}

// Copies at most the whole block even when plainLength is larger, then zeroes the credential
// ranges in that copy; the block passed in is left as it was. wireLength is the plain length
// rounded up to whole cipher blocks.
TracedRequest traceRequest(const TRequestBlock& block, std::size_t plainLength)
{
    TracedRequest r;
    r.command = block.command;
    r.selector = block.selector;
    r.index = block.index;
    r.plainLength = static_cast<int>(plainLength);
    r.wireLength = static_cast<int>(wireLength(plainLength));
    r.masked = credentialRanges(block.command, block.selector);
    r.plain =
        QByteArray(reinterpret_cast<const char*>(&block), static_cast<qsizetype>(std::min(plainLength, sizeof block)));
    blank(r.plain, r.masked);
    return r;
}

// A capacity of 0 becomes 1, so add() always keeps at least the entry just added.
ProtocolTrace::ProtocolTrace(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {}

ProtocolTrace::~ProtocolTrace()
{
    // Clears the active pointer only when it names this trace; another active trace is left in
    // place.
    if (g_active == this)
        g_active = nullptr;
}

ProtocolTrace* ProtocolTrace::active()
{
    return g_active;
}

ProtocolTrace* ProtocolTrace::setActive(ProtocolTrace* trace)
{
    return std::exchange(g_active, trace);
}

TraceEntry& ProtocolTrace::add(TraceEntry entry, const QString& host, std::uint16_t port)
{
    // recorded_ keeps counting through drops and through clear(), so numbers stay unique and
    // increasing. Host and port are filled in here for every kind of entry.
    entry.number = ++recorded_;
    entry.time = QDateTime::currentDateTime();
    entry.host = host;
    entry.port = port;
    // Drops from the front until there is room for one more, counting each drop; with the default
    // capacity of 12000, adding entry #12001 drops entry #1.
    while (entries_.size() >= capacity_) {
        entries_.pop_front();
        ++dropped_;
    }
    entries_.push_back(std::move(entry));
    return entries_.back();
}

void ProtocolTrace::clear()
{
    // Resets the dropped count, but not recorded_ or exchanges_, so numbering carries on after a
    // clear.
    entries_.clear();
    dropped_ = 0;
}

void ProtocolTrace::recordConnection(const QString& host, std::uint16_t port, bool ok, const QString& note)
{
    TraceEntry e;
    e.kind = TraceKind::Connection;
    e.ok = ok;
    e.note = note;
    add(std::move(e), host, port);
}

void ProtocolTrace::recordRequest(const QString& host, std::uint16_t port, TracedRequest& request)
{
    // The exchange number is written back into the caller's TracedRequest. The link must pass that
    // same object to recordReply, or the reply will not pair with this request.
    request.exchange = ++exchanges_;
    TraceEntry e = exchangeEntry(TraceKind::Request, TraceDirection::Out, request);
    e.plainLength = request.plainLength;
    e.wireLength = request.wireLength;
    e.enciphered = true;
    e.plain = request.plain;
    e.masked = request.masked;
    add(std::move(e), host, port);
}

void ProtocolTrace::recordReply(const QString& host, std::uint16_t port, const TracedRequest& request,
                                const LinkReply& reply, const QString& note)
{
    TraceEntry e = exchangeEntry(TraceKind::Reply, TraceDirection::In, request);
    // ok only when bytes arrived and the wait ended in one of the three normal ways; a timeout, a
    // close or an unreachable end is false even when some bytes came.
    e.ok = reply.arrived() &&
           (reply.end == ReplyEnd::Complete || reply.end == ReplyEnd::Status || reply.end == ReplyEnd::Quiet);
    e.note = note.isEmpty() ? endText(reply.end) : note;
    e.elapsedMs = reply.elapsedMs;
    e.wireLength = static_cast<int>(reply.bytes.size());
    // Section replies to "G" are enciphered; a status (2 bytes), control and "S" replies are plain.
    e.enciphered = request.command == kCommandGet && reply.bytes.size() > static_cast<qsizetype>(kStatusReplySize);
    if (e.enciphered) {
        e.plain = decipherBlock(reply.bytes);
        // The request's selector serves as the section number, and the offsets count from the
        // first deciphered byte.
        e.masked = sectionCredentialRanges(request.selector);
        blank(e.plain, e.masked);
        // The key is built into every copy of the program, so enciphered credentials are as good as plain ones.
        if (e.masked.empty())
            e.wire = reply.bytes;
    } else {
        e.plain = reply.bytes;
    }
    // For an enciphered reply this is the deciphered size, which formatEntry prints beside the
    // wire size.
    e.plainLength = static_cast<int>(e.plain.size());
    add(std::move(e), host, port);
}

void ProtocolTrace::recordDatagram(TraceDirection direction, const QString& host, std::uint16_t port,
                                   const QByteArray& bytes, const QString& note)
{
    TraceEntry e;
    e.kind = TraceKind::Datagram;
    e.direction = direction;
    e.plain = bytes;
    e.plainLength = static_cast<int>(bytes.size());
    e.wireLength = e.plainLength;
    e.note = note;
    add(std::move(e), host, port);
}

// Gives the time a fixed offset equal to its own local one, so the ISO text ends with that offset,
// e.g. +02:00.
QString timestampText(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Each row holds a four-digit hex offset, sixteen byte slots with an extra space after the eighth,
// and the ASCII column between bars. A short last row pads each missing hex slot with three
// spaces, so every row's ASCII column starts at the same place. Bytes that are not printable show
// as '.', and empty input gives an empty string.
QString hexDump(const QByteArray& bytes, const std::vector<ByteRange>& masked)
{
    QString out;
    for (int row = 0; row < bytes.size(); row += kDumpRow) {
        QString hex;
        QString ascii;
        for (int i = row; i < row + kDumpRow; ++i) {
            if (i - row == kDumpRow / 2)
                hex += QLatin1Char(' ');
            if (i >= bytes.size()) {
                hex += QStringLiteral("   ");
                continue;
            }
            const auto byte = static_cast<std::uint8_t>(bytes[i]);
            if (isMasked(masked, i)) {
                hex += QStringLiteral("** ");
                ascii += QLatin1Char('*');
            } else {
                hex += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0'));
                ascii += byte >= 0x20 && byte < 0x7f ? QLatin1Char(static_cast<char>(byte)) : QLatin1Char('.');
            }
        }
        // The second row's offset prints as 0010.
        out += QStringLiteral("    %1  %2 |%3|\n").arg(row, 4, 16, QLatin1Char('0')).arg(hex, ascii);
    }
    return out;
}

QString formatEntry(const TraceEntry& e)
{
    // Every entry starts with "#number time". Connections get only a heading; requests, replies
    // and datagrams also get a hex body.
    QString head = QStringLiteral("#%1 %2 ").arg(e.number).arg(timestampText(e.time));
    QString body;
    switch (e.kind) {
    case TraceKind::Connection:
        head += endpoint(e) + (e.ok ? QStringLiteral(" connected") : QStringLiteral(" not connected"));
        if (!e.note.isEmpty())
            head += QStringLiteral(": ") + e.note;
        break;
    case TraceKind::Request:
        head += QStringLiteral("%1 -> request %2: %3, %4 bytes plain, %5 on the wire enciphered")
                    .arg(endpoint(e))
                    .arg(e.exchange)
                    .arg(requestName(e))
                    .arg(e.plainLength)
                    .arg(e.wireLength);
        body = hexDump(e.plain, e.masked);
        break;
    case TraceKind::Reply: {
        head += QStringLiteral("%1 <- reply %2 to %3: %4 after %5 ms, ")
                    .arg(endpoint(e), e.exchange ? QString::number(e.exchange) : QStringLiteral("(request not sent)"),
                         requestName(e), e.note)
                    .arg(e.elapsedMs);
        if (e.wireLength == 0) {
            head += QStringLiteral("nothing received");
        } else if (e.enciphered) {
            head +=
                QStringLiteral("%1 bytes on the wire enciphered, %2 deciphered").arg(e.wireLength).arg(e.plainLength);
            // A wire length that is not a whole number of cipher blocks means the last block came
            // in partly, and the heading says it was completed with zero bytes.
            if (e.wireLength % static_cast<int>(kCipherBlock) != 0)
                head += QStringLiteral(" (the last block was cut short: completed with zero bytes)");
            if (!e.wire.isEmpty())
                body = QStringLiteral("  as received:\n") + hexDump(e.wire);
            else
                body = QStringLiteral("  as received: not written, the section holds credentials\n");
            body += QStringLiteral("  deciphered:\n") + hexDump(e.plain, e.masked);
        } else {
            head += QStringLiteral("%1 bytes plain").arg(e.wireLength);
            // Two plain bytes read as a number with the low byte first: bytes 01 02 print as
            // status 513.
            if (e.plain.size() == static_cast<qsizetype>(kStatusReplySize))
                head += QStringLiteral(", status %1")
                            .arg(static_cast<std::uint8_t>(e.plain[0]) | static_cast<std::uint8_t>(e.plain[1]) << 8);
            body = hexDump(e.plain, e.masked);
        }
        break;
    }
    case TraceKind::Datagram:
        head += e.direction == TraceDirection::Out
                    ? QStringLiteral("datagram to %1, %2 bytes").arg(endpoint(e)).arg(e.plainLength)
                    : QStringLiteral("datagram from %1, %2 bytes").arg(endpoint(e)).arg(e.plainLength);
        if (!e.note.isEmpty())
            head += QStringLiteral(", ") + e.note;
        body = hexDump(e.plain, e.masked);
        break;
    }
    return head + QLatin1Char('\n') + body;
}

// A heading with the time of writing, the entry count and any drops, a note on masking, then the
// entries oldest first, each after a blank line.
QString ProtocolTrace::text() const
{
    QString out =
        QStringLiteral("Relvo Setup protocol trace, written %1\n").arg(timestampText(QDateTime::currentDateTime()));
    out += QStringLiteral("%1 entries").arg(entries_.size());
    if (dropped_ > 0)
        out += QStringLiteral("; %1 older entries were dropped (the trace keeps the last %2)")
                   .arg(dropped_)
                   .arg(capacity_);
    out += QStringLiteral(".\nCredentials are masked (** in hex, * in text): the user name and password of every "
                          "request, and the user names, passwords, PINs, SNMP communities and mail login of section "
                          "data. Requests go enciphered; their wire bytes are not written, nor those of replies "
                          "that hold credentials.\n");
    for (const TraceEntry& e : entries_)
        out += QLatin1Char('\n') + formatEntry(e);
    return out;
}

void ProtocolTrace::save(const QString& path) const
{
    // A trace names units, addresses and their settings: owner only.
    writeFileAtomically(path, text().toUtf8(), "Could not write the protocol trace", FileAccess::OwnerOnly);
}

} // namespace relvo
