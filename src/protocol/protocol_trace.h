#pragma once
// ProtocolTrace: a readable record of what the program said to units and what they answered, for support. Every
// UnitLink exchange and every discovery datagram goes into the active trace when one is set; the last
// kTraceCapacity entries are kept (the oldest dropped first) and can be written to a file, owner only.
// Credentials never enter it: see credentialRanges().

#include "protocol/request_block.h"
#include "protocol/unit_link.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace relvo {

// Entries a trace keeps: at least 4,000 exchanges (a control exchange takes three entries: its connection, the
// request and the reply; a download step two).
inline constexpr std::size_t kTraceCapacity = 12000;

// Bytes [from, from + length) of an entry's plain bytes.
struct ByteRange {
    int from = 0;
    int length = 0;
};

// Where credentials sit in a request of this command and selector, as a request's plain bytes count them: the
// user name and password of the head (offsets 1 to 42) always, and for an "S" of the Users, SNMP Agent or Email
// section the user name, password and PIN, the two communities, or the mail login in its payload.
std::vector<ByteRange> credentialRanges(std::uint8_t command, int selector);
// Where credentials sit in one element of a section, as a "G" reply carries it deciphered.
std::vector<ByteRange> sectionCredentialRanges(int section);

enum class TraceKind {
    Connection, // a link's connection was made, or could not be
    Request,    // a request went to a unit
    Reply,      // what came back for a request, or that nothing did
    Datagram,   // a discovery hello or answer
};

enum class TraceDirection { Out, In };

// A request as a link hands it to the trace: its head fields and its plain bytes with the credentials masked.
// The link keeps this, not the block, between handing the request over and writing it.
struct TracedRequest {
    quint64 exchange = 0; // numbered when recorded; 0 while not
    std::uint8_t command = 0;
    int selector = 0;
    int index = 0;
    int plainLength = 0;
    int wireLength = 0;
    QByteArray plain; // the plain bytes with every credential byte zeroed
    std::vector<ByteRange> masked;
};
TracedRequest traceRequest(const TRequestBlock& block, std::size_t plainLength);

struct TraceEntry {
    quint64 number = 0;   // from 1 in the order recorded; a gap at the start shows entries dropped
    quint64 exchange = 0; // pairs a request and its reply (several links may talk at once); 0 otherwise
    QDateTime time;
    TraceKind kind = TraceKind::Connection;
    TraceDirection direction = TraceDirection::Out;
    QString host;
    std::uint16_t port = 0;
    bool ok = true; // a connection was made; a reply arrived whole (or as a status)

    // Requests and replies: the request's head fields.
    std::uint8_t command = 0;
    int selector = -1;
    int index = -1;

    int plainLength = 0;     // plain bytes (a reply: as received, or deciphered)
    int wireLength = 0;      // bytes on the wire
    bool enciphered = false; // the bytes travelled enciphered
    QByteArray plain;        // plain (or deciphered) bytes; masked bytes are zero
    std::vector<ByteRange> masked;
    // A reply that travelled enciphered: the bytes as received. Empty where they would carry credentials.
    QByteArray wire;
    QString note;          // how a reply ended, why a connection failed, what a datagram was
    qint64 elapsedMs = -1; // a reply: since its request was written
};

class ProtocolTrace {
public:
    explicit ProtocolTrace(std::size_t capacity = kTraceCapacity);
    ~ProtocolTrace();
    ProtocolTrace(const ProtocolTrace&) = delete;
    ProtocolTrace& operator=(const ProtocolTrace&) = delete;

    // The trace that links and discovery report to, or null. Everything runs on one thread.
    static ProtocolTrace* active();
    // Makes trace (or null) the active one; returns the one it replaces.
    static ProtocolTrace* setActive(ProtocolTrace* trace);

    void recordConnection(const QString& host, std::uint16_t port, bool ok, const QString& note);
    // Records a request as it is written, and numbers its exchange.
    void recordRequest(const QString& host, std::uint16_t port, TracedRequest& request);
    // Records the reply to a request (exchange 0: the request never went out). A "G" reply other than a 2-byte
    // status is enciphered on the wire: it is deciphered, and written as received only when its section holds no
    // credentials. note, when given, replaces the words for how the wait ended.
    void recordReply(const QString& host, std::uint16_t port, const TracedRequest& request, const LinkReply& reply,
                     const QString& note = {});
    void recordDatagram(TraceDirection direction, const QString& host, std::uint16_t port, const QByteArray& bytes,
                        const QString& note = {});

    // Oldest first.
    const std::deque<TraceEntry>& entries() const { return entries_; }
    std::size_t capacity() const { return capacity_; }
    // Entries dropped because the trace was full.
    quint64 dropped() const { return dropped_; }
    void clear();

    // The whole trace as text: a heading, then each entry (formatEntry).
    QString text() const;
    // Writes text() to path atomically (QSaveFile), owner read and write only; StorageError naming the file.
    void save(const QString& path) const;

private:
    TraceEntry& add(TraceEntry entry, const QString& host, std::uint16_t port);

    std::size_t capacity_;
    std::deque<TraceEntry> entries_;
    quint64 recorded_ = 0;
    quint64 exchanges_ = 0;
    quint64 dropped_ = 0;
};

// Makes a trace the active one for its lifetime, then puts back the one before.
class ActiveTrace {
public:
    explicit ActiveTrace(ProtocolTrace& trace) : previous_(ProtocolTrace::setActive(&trace)) {}
    ~ActiveTrace() { ProtocolTrace::setActive(previous_); }
    ActiveTrace(const ActiveTrace&) = delete;
    ActiveTrace& operator=(const ActiveTrace&) = delete;

private:
    ProtocolTrace* previous_;
};

// One entry as the trace file shows it: a heading line, then the bytes, sixteen a row, in hex with an ASCII
// column; masked bytes show as "**" and "*".
QString formatEntry(const TraceEntry& entry);
// Rows of hex and ASCII; masked bytes as "**" and "*".
QString hexDump(const QByteArray& bytes, const std::vector<ByteRange>& masked = {});
// Local time with milliseconds and the offset from UTC, as the trace and relvoctl's watch write times.
QString timestampText(const QDateTime& time);

} // namespace relvo
