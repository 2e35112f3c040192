// Converters: ser2net by both URLs, a scripted RFC 2217 server, and a UART's queue beside them.

#include "upload/NetworkLink.h"
#include "upload/Frames.h"
#include "upload/LinkUrl.h"
#include "upload/Telnet.h"
#include "upload/Upload.h"

#include "FakeSerialLink.h"
#include "PseudoTerminal.h"
#include "Ser2net.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>

#include <sys/ioctl.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Outcome = UploadResult::Outcome;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes textFrame(std::size_t letters) {
    TxFrame tx;
    tx.BuildTextFrame(Bytes(letters, 'A'));
    return {tx.frame().begin(), tx.frame().end()};
}

// `first`, then the answers of a server that takes the line settings as asked, each IAC SB
// COM-PORT-OPTION <command + 100> <value> IAC SE. SET-CONTROL goes unanswered, as ser2net
// leaves it on a pseudo-terminal.
Bytes asAsked(Bytes first = {}) {
    first.insert(first.end(),
                 {255, 250, 44,  101, 0,   0, 4,   0xB0, 255, 240, 255, 250, 44, 102, 8,  255,
                  240, 255, 250, 44,  103, 1, 255, 240,  255, 250, 44,  104, 2,  255, 240});
    return first;
}

} // namespace

// Over TCP only what the engine keeps ahead (about 0.25 s of line time) may still arrive after
// a cancel; a converter gone mid-frame fails the write. A fresh ser2net for each: it stays
// busy with a device for a while after a caller has gone.
TEST(ThroughSer2net, CancelStopsTheLineAndAConverterGoneFailsTheWrite) {
    const std::pair<bool, bool> cases[] = {
        {false, true}, {true, true}, {false, false}, {true, false}};
    for (const auto& [rfc2217, cancel] : cases) {
        SCOPED_TRACE(std::string(rfc2217 ? "rfc2217" : "socket") + (cancel ? " cancel" : " gone"));
        TempDir dir;
        PseudoTerminal pty; // nobody reads it: what arrives waits there
        std::optional<Ser2net> converter(std::in_place, pty.slaveName(), dir.path());
        const auto arrived = [&pty] {
            int n = 0;
            ::ioctl(pty.master(), FIONREAD, &n);
            return static_cast<std::size_t>(n);
        };
        NetworkLink link;
        Upload upload(link);
        ASSERT_TRUE(upload.open(rfc2217 ? converter->rfc2217Url() : converter->socketUrl()).opened);
        auto sending = std::async(std::launch::async, [&] { return upload.send(textFrame(3000)); });
        std::this_thread::sleep_for(1500ms);
        const auto cancelledAt = Clock::now();
        const std::size_t before = arrived();
        cancel ? upload.cancel() : converter.reset();
        const UploadResult result = sending.get();
        EXPECT_LE(result.written, lineBytes(1500ms) + LineAheadBytes + 5);
        if (!cancel) {
            EXPECT_EQ(result.outcome, Outcome::WriteFailed);
            EXPECT_FALSE(result.failure.reason.empty());
            continue;
        }
        EXPECT_LT(Clock::now() - cancelledAt, 500ms);
        EXPECT_EQ(result.outcome, Outcome::Cancelled);
        std::this_thread::sleep_for(1500ms);
        EXPECT_LE(arrived() - before, lineBytes(500ms));
    }
}

// A UART shows its queue: the engine keeps no more than its lead in it, so the purge at the
// cancel drops at most that, yet never lets it run dry before the frame's end.
TEST(UploadOnUartQueue, TheQueueHoldsNoMoreThanTheLead) {
    struct Uart : FakeSerialLink { // written to and asked on the upload's thread alone
        std::size_t written = 0, mostQueued = 0, gaps = 0;
        Clock::time_point start;
        std::size_t queued() { // what the line has not yet carried away
            const auto gone =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            return written - std::min(written, lineBytes(gone));
        }
        WriteStatus write(std::span<const std::uint8_t> b, std::chrono::milliseconds) override {
            if (written == 0)
                start = Clock::now();
            else
                gaps += queued() == 0; // the line stood idle waiting for bytes
            written += b.size();
            mostQueued = std::max(mostQueued, queued());
            return {b.size(), {}};
        }
        std::optional<std::size_t> pending() override { return queued(); }
    } uart;
    Upload upload(uart);
    upload.open("COM1");
    auto sending = std::async(std::launch::async, [&] { return upload.send(textFrame(1000)); });
    std::this_thread::sleep_for(1000ms);
    const auto cancelledAt = Clock::now();
    upload.cancel();
    EXPECT_EQ(sending.get().outcome, Outcome::Cancelled);
    EXPECT_LT(Clock::now() - cancelledAt, 200ms);
    EXPECT_LE(uart.mostQueued, LineAheadBytes);
    EXPECT_EQ(uart.gaps, 0u);
    EXPECT_GE(uart.written, lineBytes(900ms));
}

// What the server answers decides whether the line settings count as taken; the frame goes
// either way, every 0xFF doubled on the wire. A cancel asks the server to drop what it still
// holds for the line (PURGE-DATA 2).
TEST(Rfc2217Protocol, AnswersDecideTheSettingsAndTheFrameGoesEscaped) {
    const struct {
        const char* name;
        Bytes script;
        const char* refusal; // part of the reason, empty when the settings count as taken
        const char* russian; // the same part in the window's words
        bool cancel = false;
    } cases[] = {
        {"as asked, SET-CONTROL unanswered", asAsked(), "", ""},
        {"other baud", asAsked({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240}),
         "baud rate to 9600", "установил скорость 9600 вместо 1200"},
        {"other stop size", asAsked({255, 250, 44, 104, 1, 255, 240}), "stop size to 1",
         "число стоповых битов 1 вместо 2"},
        {"wrong flow control", asAsked({255, 250, 44, 105, 3, 255, 240}), "flow control",
         "управление потоком 3 вместо 1"},
        {"no answers", {}, "did not confirm the baud rate", "не подтвердил скорость"},
        {"option refused", asAsked({255, 254, 44}), "COM port option", "управлять COM-портом"},
        {"cancelled", asAsked(), "", "", true},
    };
    const Bytes frame = {0x01, 0xFF, 0xFF, 0x02, 0xFF};
    const Bytes escaped = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0xFF, 0xFF};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int port = 0;
        const int listener = loopbackListener(port);
        auto uploading = std::async(std::launch::async, [&] {
            NetworkLink link({5000ms, 300ms});
            Upload::Options quick;
            quick.waitLineTime = false;
            Upload upload(link, quick);
            upload.open("rfc2217://127.0.0.1:" + std::to_string(port));
            if (c.cancel)
                upload.cancel();
            return upload.send(frame);
        });
        // The server sends its script at once, whatever it is asked, and keeps what comes
        // until the caller goes.
        pollfd p{listener, POLLIN, 0};
        p.fd = ::poll(&p, 1, 5000) > 0 ? ::accept(listener, nullptr, nullptr) : -1;
        (void)!::send(p.fd, c.script.data(), c.script.size(), MSG_NOSIGNAL);
        Bytes wire;
        for (std::uint8_t buffer[4096]; ::poll(&p, 1, 5000) > 0;) {
            const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            wire.insert(wire.end(), buffer, buffer + n);
        }
        ::close(p.fd);
        ::close(listener);
        const UploadResult result = uploading.get();
        EXPECT_EQ(result.outcome, c.cancel ? Outcome::Cancelled : Outcome::Completed);
        EXPECT_EQ(result.configured, *c.refusal == '\0');
        EXPECT_NE(result.failure.reason.find(c.refusal), std::string::npos)
            << result.failure.reason;
        const std::string russian = failureText(result.failure, ReasonLanguage::Russian);
        EXPECT_NE(russian.find(c.russian), std::string::npos) << russian;
        EXPECT_EQ(std::search(wire.begin(), wire.end(), escaped.begin(), escaped.end()) !=
                      wire.end(),
                  !c.cancel);
        std::vector<Bytes> requests,
            asked = {
                {44, 1, 0, 0, 4, 0xB0}, {44, 2, 8}, {44, 3, 1}, {44, 4, 2}, {44, 5, 1}, {44, 5, 8}};
        if (c.cancel)
            asked.push_back({44, 12, 2});
        telnet::Reader reader;
        reader.onSubnegotiation = [&](auto b) { requests.emplace_back(b.begin(), b.end()); };
        reader.feed(wire);
        EXPECT_EQ(requests, asked);
    }
}

// What a device string names: a converter's URL, parsed, or refused with the reason.
TEST(LinkUrlParsing, UrlsAreTakenOrRefusedWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"rfc2217://192.168.1.50:2217", "192.168.1.50:2217"},
        {"SOCKET://sign.local:4001/?logging=debug", "sign.local:4001"},
        {"socket://[::1]:04001", "[::1]:4001"},
        {"socket://sign.local", "the port number is missing: expected host:port"},
        {"socket://sign.local:70000", "the port number must be 1 to 65535"},
        {"rfc2217://admin:secret@sign.local:2217",
         "a user name or password does not belong in the URL"},
        {"telnet://sign.local:23", "only socket:// and rfc2217:// are known"},
        {"socket://:4001", "the host name is empty or has characters a host name cannot have"},
    };
    for (const auto& [device, expected] : cases) {
        std::string why;
        const auto url = parseLinkUrl(device, &why);
        EXPECT_EQ(url ? url->address() : why, expected) << device;
    }
}
