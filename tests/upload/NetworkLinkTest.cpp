// Converters: ser2net by both URLs, a scripted RFC 2217 server, and a UART's queue beside them.

#include "upload/NetworkLink.h"
#include "frames/Frames.h"
#include "frames/LinkUrl.h"
#include "upload/Telnet.h"
#include "upload/Upload.h"

#include "FakeSerialLink.h"
#include "PseudoTerminal.h"
#include "Ser2net.h"
#include "TempDir.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <tuple>

#include <sys/ioctl.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Outcome = UploadResult::Outcome;
using Bytes = std::vector<std::uint8_t>;

namespace {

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
        ASSERT_TRUE(
            upload.open(rfc2217 ? converter->rfc2217Url() : converter->socketUrl()).opened());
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
        QueueStatus pending() override { return {queued(), {}}; }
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

// Kilobytes a field of /proc/self/status tells (VmRSS, VmHWM).
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    return -1;
}

} // namespace

// What the server answers decides whether the line settings count as taken; the frame goes
// either way, every 0xFF doubled on the wire. A cancel asks the server to drop what it still
// holds for the line (PURGE-DATA 2). A server that sends without end is read a bounded piece
// at a time and costs no more memory than a clean upload: requests are declined once each and
// notices ignored while the frame goes; a subnegotiation never closed drops the connection.
TEST(Rfc2217Protocol, AnswersDecideTheSettingsAndTheFrameGoesEscaped) {
    Bytes requests; // every option asked for, and offered
    for (int option = 0; option < 256; ++option)
        requests.insert(requests.end(), {255, 253, static_cast<std::uint8_t>(option), 255, 251,
                                         static_cast<std::uint8_t>(option)});
    Bytes notices; // modem state
    for (int i = 0; i < 600; ++i)
        notices.insert(notices.end(), {255, 250, 44, 107, 0x30, 255, 240});
    Bytes endless = {255, 250, 44, 106}; // a line state notice that never ends
    endless.resize(4096, 'x');
    const char* overlong = "malformed Telnet command (a subnegotiation over 64 bytes)";
    const char* overlongRu = "неверную команду Telnet (подсогласование длиннее 64 байт)";
    const struct {
        const char* name;
        Bytes script;
        const char* reason;  // part of the failure's reason, empty when there is none
        const char* russian; // the same part in the window's words
        bool configured;
        Outcome outcome = Outcome::Completed;
        Bytes flood = {};              // sent over and over after the script
        bool floodWhenWriting = false; // only once the frame has begun
    } cases[] = {
        {"as asked, SET-CONTROL unanswered", rfc2217Answers(), "", "", true},
        {"other baud", rfc2217Answers({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240}),
         "baud rate to 9600", "установил скорость 9600 вместо 1200", false},
        {"other stop size", rfc2217Answers({255, 250, 44, 104, 1, 255, 240}), "stop size to 1",
         "число стоповых битов 1 вместо 2", false},
        {"wrong flow control", rfc2217Answers({255, 250, 44, 105, 3, 255, 240}), "flow control",
         "управление потоком 3 вместо 1", false},
        {"no answers", {}, "did not confirm the baud rate", "не подтвердил скорость", false},
        {"option refused", rfc2217Answers({255, 254, 44}), "COM port option",
         "управлять COM-портом", false},
        {"cancelled", rfc2217Answers(), "", "", true, Outcome::Cancelled},
        {"notices before the answers", rfc2217Answers(Bytes(notices.begin(), notices.begin() + 28)),
         "", "", true},
        {"requests without end", rfc2217Answers(), "", "", true, Outcome::Completed, requests},
        {"notices without end", rfc2217Answers(), "", "", true, Outcome::Completed, notices},
        {"endless subnegotiation when opening", Bytes{}, overlong, overlongRu, false,
         Outcome::OpenFailed, endless},
        {"endless subnegotiation when writing", rfc2217Answers(), overlong, overlongRu, true,
         Outcome::WriteFailed, endless, true},
    };
    Bytes frame = {0x01, 0xFF, 0xFF, 0x02, 0xFF};
    frame.resize(60, 'A'); // paced: about 0.5 s on the line, for a flood to meet
    const Bytes escaped = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0xFF, 0xFF};
    long cleanKb = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak back to the present
        const long startKb = statusKb("VmRSS:");
        int port = 0;
        const int listener = loopbackListener(port);
        auto uploading = std::async(std::launch::async, [&] {
            NetworkLink link({5000ms, 300ms});
            Upload upload(link);
            const UploadResult opened = upload.open("rfc2217://127.0.0.1:" + std::to_string(port));
            if (c.outcome == Outcome::Cancelled)
                upload.cancel();
            return opened.opened() ? upload.send(frame) : opened;
        });
        // The server sends its script at once, whatever it is asked, then its flood until the
        // caller goes (or 64 MiB have gone), and keeps what comes.
        pollfd p{listener, POLLIN, 0};
        const int fd = ::poll(&p, 1, 5000) > 0 ? ::accept(listener, nullptr, nullptr) : -1;
        (void)!::send(fd, c.script.data(), c.script.size(), MSG_NOSIGNAL);
        Bytes wire;
        std::size_t flooded = 0;
        for (;;) {
            const bool writing =
                std::search(wire.begin(), wire.end(), escaped.begin(), escaped.end()) != wire.end();
            const bool flooding = !c.flood.empty() && flooded < (std::size_t(64) << 20) &&
                                  (writing || !c.floodWhenWriting);
            pollfd q{fd, static_cast<short>(POLLIN | (flooding ? POLLOUT : 0)), 0};
            if (::poll(&q, 1, 5000) <= 0)
                break;
            std::uint8_t buffer[4096];
            if (q.revents & POLLIN) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                wire.insert(wire.end(), buffer, buffer + n);
                continue;
            }
            const std::size_t at = flooded % c.flood.size();
            const ssize_t n =
                ::send(fd, c.flood.data() + at, c.flood.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN)
                break;
            flooded += static_cast<std::size_t>(std::max<ssize_t>(n, 0));
        }
        ::close(fd);
        ::close(listener);
        const UploadResult result = uploading.get();
        EXPECT_EQ(result.outcome, c.outcome);
        // A refusal of the settings, or else a failure of the opening or the write.
        if (c.outcome != Outcome::OpenFailed) {
            EXPECT_EQ(result.lineSettingsConfirmed(), c.configured);
        }
        const SerialLink::Failure& why = result.failure ? result.failure : result.lineSettings;
        EXPECT_NE(why.reason.find(c.reason), std::string::npos) << why.reason;
        const std::string russian = failureText(why, ReasonLanguage::Russian);
        EXPECT_NE(russian.find(c.russian), std::string::npos) << russian;
        EXPECT_EQ(std::search(wire.begin(), wire.end(), escaped.begin(), escaped.end()) !=
                      wire.end(),
                  c.outcome == Outcome::Completed || c.outcome == Outcome::WriteFailed);
        std::vector<Bytes> subnegotiations,
            asked = {
                {44, 1, 0, 0, 4, 0xB0}, {44, 2, 8}, {44, 3, 1}, {44, 4, 2}, {44, 5, 1}, {44, 5, 8}};
        if (c.outcome == Outcome::Cancelled)
            asked.push_back({44, 12, 2});
        std::multiset<int> declined;
        telnet::Reader reader;
        reader.onSubnegotiation = [&](auto b) { subnegotiations.emplace_back(b.begin(), b.end()); };
        reader.onOption = [&](std::uint8_t verb, std::uint8_t option) {
            if (verb == telnet::WONT || verb == telnet::DONT)
                declined.insert(verb << 8 | option);
        };
        reader.feed(wire);
        EXPECT_EQ(subnegotiations, asked);
        // Each request declined once, but binary transmission and the COM port option.
        EXPECT_EQ(declined.size(), c.flood == requests ? 2 * 254u : 0u);
        EXPECT_EQ(std::set<int>(declined.begin(), declined.end()).size(), declined.size());
        const long grown = statusKb("VmHWM:") - startKb;
        if (cleanKb == 0)
            cleanKb = std::max(grown, 1L);
        EXPECT_LT(grown, cleanKb + 4096) << "kB at the peak over the start";
    }
}

// A subnegotiation body (all after IAC SB, an escaped 0xFF counting one) of up to 64 bytes is
// taken; one byte more makes the command malformed, and nothing after it is read.
TEST(TelnetReader, TakesABodyUpToItsLimit) {
    const std::tuple<std::size_t, std::size_t, bool> cases[] = {
        {63, 0, false}, {61, 2, false}, {64, 0, true}, {62, 2, true}}; // letters, escaped 0xFF
    for (const auto& [letters, escapes, malformed] : cases) {
        Bytes wire = {255, 250, 44};
        wire.resize(wire.size() + letters, 'x');
        for (std::size_t i = 0; i < escapes; ++i)
            wire.insert(wire.end(), {255, 255});
        wire.insert(wire.end(), {255, 240, 255, 253, 3});
        std::vector<std::size_t> bodies;
        int options = 0;
        telnet::Reader reader;
        reader.onSubnegotiation = [&](auto body) { bodies.push_back(body.size()); };
        reader.onOption = [&](std::uint8_t, std::uint8_t) { ++options; };
        reader.feed(wire);
        EXPECT_EQ(reader.malformed(), malformed) << letters << " " << escapes;
        EXPECT_EQ(bodies, malformed ? std::vector<std::size_t>{}
                                    : std::vector<std::size_t>{1 + letters + escapes});
        EXPECT_EQ(options, malformed ? 0 : 1);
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
        {"telnet://sign.local:23", "only socket://, rfc2217://, mqtt:// and mqtts:// are known"},
        {"socket://:4001", "the host name is empty or has characters a host name cannot have"},
        // A broker's sign: "address user sign prefix".
        {"mqtt://broker/shop-1", "broker:1883 - shop-1 lumetra"},
        {"MQTTS://ops@broker:9883/shop-1/?prefix=chain/north",
         "broker:9883 ops shop-1 chain/north"},
        {"mqtts://[::1]/s", "[::1]:8883 - s lumetra"},
        {"mqtt://ops:secret@broker/s",
         "a password does not belong in the URL; the settings name a password file ([Broker] "
         "PasswordFile)"},
        {"mqtt://broker", "the URL names no sign: expected mqtt://host/SIGN"},
        {"mqtt://broker/a/b", "the sign is one topic level, without /, + or #"},
        {"mqtt://broker/s+", "the sign is one topic level, without /, + or #"},
        {"mqtt://broker/s?prefix=a/#", "the prefix is empty or has +, # or an empty level"},
        {"mqtt://broker/s?qos=2", "the only query a broker's URL takes is ?prefix=PREFIX"},
        {"mqtt://@broker/s", "the user name is empty or has an @"},
    };
    for (const auto& [device, expected] : cases) {
        std::string why;
        const auto url = parseLinkUrl(device, &why);
        const std::string parts =
            !url || !url->broker() ? (url ? url->address() : why)
                                   : url->address() + " " + (url->user.empty() ? "-" : url->user) +
                                         " " + url->sign + " " + url->prefix;
        EXPECT_EQ(parts, expected) << device;
    }
    // Listing a broker's signs needs no sign, and only a broker will do.
    EXPECT_EQ(parseBrokerUrl("mqtt://broker")->sign, "");
    EXPECT_EQ(parseBrokerUrl("mqtt://broker/s")->sign, "s");
    std::string why;
    EXPECT_FALSE(parseBrokerUrl("socket://h:1", &why));
    EXPECT_EQ(why, "expected mqtt:// or mqtts://");
}
