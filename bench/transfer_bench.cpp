// transfer_bench: what the event-driven engines cost beside the least a client can do. In one run, against a
// simulated unit on loopback (in its own thread): a full download and a full upload through the engines, the same
// exchanges through a minimal blocking-socket client (the floor), and the CPU time the process uses while a link
// waits 3 s on a unit that never answers. Prints figures, asserts nothing. Goals: download within 1.5x of the
// floor; under 1% CPU while waiting.
#include "model/config_sections.h"
#include "protocol/download_engine.h"
#include "protocol/section_transfer.h"
#include "protocol/unit_link.h"
#include "protocol/upload_engine.h"
#include "sim/simulated_unit.h"
#include "storage/block_cipher.h"

#include "unit_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace relvo;

namespace {

constexpr char kUnitAddress[] = "127.0.1.250";
constexpr char kSilentAddress[] = "127.0.1.251";
constexpr int kRounds = 41;
constexpr int kWaitMs = 3000;

UnitTarget target(const char* address)
{
    return {QString::fromLatin1(address), QStringLiteral("admin"), QStringLiteral("kelpo")};
}

// The floor: one blocking TCP connection, each request enciphered and written, each reply read to its length.
class BlockingClient {
public:
    explicit BlockingClient(const char* address)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kUnitPort);
        ::inet_pton(AF_INET, address, &a.sin_addr);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~BlockingClient() { ::close(fd_); }
    bool ok() const { return ok_; }

    std::vector<std::uint8_t> exchange(const TRequestBlock& block, std::size_t plainLength, std::size_t replyLength)
    {
        std::array<std::uint8_t, kRequestBlockSize> copy{};
        std::memcpy(copy.data(), &block, plainLength);
        EncryptBuffer(copy, static_cast<std::int32_t>(plainLength));
        const std::size_t wire = wireLength(plainLength);
        if (::send(fd_, copy.data(), wire, 0) != static_cast<ssize_t>(wire))
            return {};
        std::vector<std::uint8_t> reply(replyLength);
        std::size_t got = 0;
        while (got < replyLength) {
            const ssize_t n = ::recv(fd_, reply.data() + got, replyLength - got, 0);
            if (n <= 0)
                return {};
            got += static_cast<std::size_t>(n);
        }
        return reply;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

void floorDownload(TConfigRecord& rec)
{
    BlockingClient client(kUnitAddress);
    TRequestBlock block = makeRequest(kCommandGet, "admin", "kelpo", 0);
    for (const SectionInfo& s : kSections)
        for (const int index : downloadIndices(s, rec.version.userCount)) {
            block.selector = static_cast<std::uint8_t>(s.number);
            block.index = static_cast<std::uint8_t>(index);
            applySectionReply(rec, s, index, client.exchange(block, kRequestHeadSize, sectionReplySize(s)));
        }
}

void floorUpload(TConfigRecord& rec)
{
    BlockingClient client(kUnitAddress);
    const auto send = [&](int selector, int userSlot) {
        TRequestBlock block = makeRequest(kCommandSet, "admin", "kelpo", selector);
        const std::size_t length =
            packSectionRequest(block, rec, kSections[static_cast<std::size_t>(selector - 1)], userSlot);
        client.exchange(block, length, kStatusReplySize);
    };
    send(kVersionSection, 0);
    for (const int n : allUploadSections()) {
        if (n != kUsersSection) {
            send(n, 0);
            continue;
        }
        for (int i = 0; i <= std::min<int>(rec.version.userCount, kLastUserIndex); ++i) {
            rec.users[i].index = static_cast<std::uint8_t>(i);
            send(n, i);
            std::this_thread::sleep_for(std::chrono::milliseconds(kUserPacingMs + 1));
        }
    }
}

// Runs a and b alternately, rounds times each, and gives the median milliseconds of each: alternating and the
// median keep other work on the machine from favouring one side.
template <typename A, typename B> std::pair<double, double> medians(int rounds, A a, B b)
{
    std::vector<double> ta, tb;
    const auto time = [](auto& body) {
        QElapsedTimer clock;
        clock.start();
        body();
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    for (int i = 0; i < rounds; ++i) {
        ta.push_back(time(a));
        tb.push_back(time(b));
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    return {median(ta), median(tb)};
}

// CPU seconds of the whole process (who == RUSAGE_SELF) or of the calling thread (RUSAGE_THREAD).
double cpuSeconds(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SimUnitOptions normal;
    normal.address = QString::fromLatin1(kUnitAddress);
    SimUnitOptions silent;
    silent.address = QString::fromLatin1(kSilentAddress);
    silent.faults.mute = SelectorFilter::every();
    UnitThread units({normal, silent});

    TConfigRecord fromUnit = zeroRecord();
    {
        DownloadEngine engine;
        if (!engine.run(target(kUnitAddress), fromUnit).completed()) {
            std::fprintf(stderr, "transfer_bench: the simulated unit did not answer\n");
            return 1;
        }
    }

    const auto [engineDownload, blockingDownload] = medians(
        kRounds,
        [&] {
            TConfigRecord rec = zeroRecord();
            DownloadEngine engine;
            engine.run(target(kUnitAddress), rec);
        },
        [&] {
            TConfigRecord rec = zeroRecord();
            floorDownload(rec);
        });
    const int uploadRounds = 3;
    const auto [engineUpload, blockingUpload] = medians(
        uploadRounds,
        [&] {
            TConfigRecord rec = fromUnit;
            UploadEngine engine;
            engine.run(target(kUnitAddress), rec, {allUploadSections(), false});
        },
        [&] {
            TConfigRecord rec = fromUnit;
            floorUpload(rec);
        });

    // The waiting thread is the utility; the process also holds the units' thread. One request to a silent unit,
    // waited out to its limit.
    LinkTimings waitLimit;
    waitLimit.shortReplyMs = kWaitMs;
    DownloadEngine reader(waitLimit);
    TVersionBlock version{};
    const double threadBefore = cpuSeconds(RUSAGE_THREAD);
    const double processBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer waited;
    waited.start();
    reader.readVersionBlock({QString::fromLatin1(kSilentAddress), QStringLiteral("admin"), QStringLiteral("kelpo")},
                            version);
    const qint64 waitedMs = waited.elapsed();
    const double waitThreadCpu = cpuSeconds(RUSAGE_THREAD) - threadBefore;
    const double waitProcessCpu = cpuSeconds(RUSAGE_SELF) - processBefore;
    const auto percent = [waitedMs](double cpu) {
        return waitedMs > 0 ? cpu * 1000.0 * 100.0 / static_cast<double>(waitedMs) : 0.0;
    };

    std::printf("full download (median of %d): engine %.2f ms, blocking floor %.2f ms, ratio %.2f (goal <= 1.5)\n",
                kRounds, engineDownload, blockingDownload, engineDownload / blockingDownload);
    std::printf("full upload (median of %d, users paced %d ms): engine %.1f ms, blocking floor %.1f ms, ratio %.2f\n",
                uploadRounds, kUserPacingMs, engineUpload, blockingUpload, engineUpload / blockingUpload);
    std::printf("waiting %lld ms on a silent unit: waiting thread %.1f ms CPU = %.3f%%, whole process %.1f ms = "
                "%.3f%% (goal < 1%%)\n",
                static_cast<long long>(waitedMs), waitThreadCpu * 1000.0, percent(waitThreadCpu),
                waitProcessCpu * 1000.0, percent(waitProcessCpu));
    return 0;
}
