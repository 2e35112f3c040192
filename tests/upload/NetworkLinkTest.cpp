// Uploads through a converter: ser2net in front of a pseudo-terminal by both URLs, and the
// RFC 2217 layer against a scripted server that answers otherwise or not at all.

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

} // namespace

// Over TCP nothing can be recalled once sent, so only what the engine keeps ahead may still
// arrive after a cancel: about 0.25 s of line time, well within half a second's worth. A fresh
// ser2net for each: it stays busy with a device for a while after a caller has gone.
TEST(ThroughSer2net, CancelStopsTheLineOnEveryTransport) {
    for (const bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217 ? "rfc2217" : "socket");
        TempDir dir;
        PseudoTerminal pty; // nobody reads it: what arrives waits there
        Ser2net converter(pty.slaveName(), dir.path());
        const auto arrived = [&pty] {
            int n = 0;
            ::ioctl(pty.master(), FIONREAD, &n);
            return static_cast<std::size_t>(n);
        };
        NetworkLink link;
        Upload upload(link);
        ASSERT_TRUE(upload.open(rfc2217 ? converter.rfc2217Url() : converter.socketUrl()).opened);
        auto sending = std::async(std::launch::async, [&] { return upload.send(textFrame(3000)); });
        std::this_thread::sleep_for(1500ms);
        const auto cancelledAt = Clock::now();
        const std::size_t before = arrived();
        upload.cancel();
        const UploadResult result = sending.get();
        EXPECT_LT(Clock::now() - cancelledAt, 500ms);
        EXPECT_EQ(result.outcome, Outcome::Cancelled);
        std::this_thread::sleep_for(1500ms);
        EXPECT_LE(arrived() - before, lineBytes(500ms));
        EXPECT_LE(result.written, lineBytes(1500ms) + LineAheadBytes + 5);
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

namespace {

// A server on the loopback that sends its script at once, whatever it is asked, then keeps
// what comes until the caller goes or `closeAfter` bytes have come.
struct ScriptedServer {
    explicit ScriptedServer(Bytes s, std::size_t after = SIZE_MAX) : script(s), closeAfter(after) {}
    Bytes script;
    std::size_t closeAfter;
    Bytes wire;
    int port = 0;
    int listener = loopbackListener(port);
    std::thread thread{[this] {
        const int c = ::accept(listener, nullptr, nullptr);
        (void)!::send(c, script.data(), script.size(), MSG_NOSIGNAL);
        for (std::uint8_t buffer[4096]; c >= 0 && wire.size() < closeAfter;) {
            pollfd p{c, POLLIN, 0};
            const ssize_t n = ::poll(&p, 1, 5000) > 0 ? ::recv(c, buffer, sizeof buffer, 0) : 0;
            if (n <= 0)
                break;
            wire.insert(wire.end(), buffer, buffer + n);
        }
        ::close(c);
    }};
    ~ScriptedServer() { finish(); }
    std::string url(bool rfc2217 = true) const {
        return (rfc2217 ? "rfc2217://127.0.0.1:" : "socket://127.0.0.1:") + std::to_string(port);
    }
    // Waits for the caller to go; `wire` is whole then.
    void finish() {
        ::shutdown(listener, SHUT_RDWR);
        if (thread.joinable())
            thread.join();
        ::close(std::exchange(listener, -1));
    }
    // The COM port option's requests among what came.
    std::vector<Bytes> requests() const {
        std::vector<Bytes> got;
        telnet::Reader reader;
        reader.onSubnegotiation = [&](auto body) { got.emplace_back(body.begin(), body.end()); };
        reader.feed(wire);
        return got;
    }
};

// The server's answer to a COM port option command.
Bytes answer(std::uint8_t command, Bytes value) {
    Bytes out;
    telnet::appendComCommand(out, command + telnet::ServerAnswer, value);
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The line settings taken as asked; SET-CONTROL unanswered, as ser2net leaves it on a
// pseudo-terminal.
const Bytes AsAsked =
    join({answer(1, {0, 0, 4, 0xB0}), answer(2, {8}), answer(3, {1}), answer(4, {2})});

} // namespace

// What the server answers decides whether the line settings count as taken; the frame goes
// either way, every 0xFF doubled on the wire. A cancel asks the server to drop what it still
// holds for the line (PURGE-DATA 2).
TEST(Rfc2217Protocol, AnswersDecideTheSettingsAndTheFrameGoesEscaped) {
    const struct {
        const char* name;
        Bytes script;
        const char* refusal; // part of the reason, empty when the settings count as taken
        bool cancel = false;
    } cases[] = {
        {"as asked, SET-CONTROL unanswered", AsAsked, ""},
        {"other baud", join({answer(1, {0, 0, 0x25, 0x80}), AsAsked}), "baud rate to 9600"},
        {"other stop size", join({answer(4, {1}), AsAsked}), "stop size to 1"},
        {"wrong flow control", join({answer(5, {3}), AsAsked}), "flow control"},
        {"no answers", {}, "did not confirm the baud rate"},
        {"option refused", join({{telnet::IAC, telnet::DONT, telnet::ComPort}, AsAsked}),
         "COM port option"},
        {"cancelled", AsAsked, "", true},
    };
    const Bytes frame = {0x01, 0xFF, 0xFF, 0x02, 0xFF};
    const Bytes escaped = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0xFF, 0xFF};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        NetworkLink link({5000ms, 300ms});
        Upload::Options quick;
        quick.waitLineTime = false;
        Upload upload(link, quick);
        upload.open(server.url());
        if (c.cancel)
            upload.cancel();
        const UploadResult result = upload.send(frame);
        EXPECT_EQ(result.outcome, c.cancel ? Outcome::Cancelled : Outcome::Completed);
        EXPECT_EQ(result.configured, *c.refusal == '\0');
        EXPECT_NE(result.failure.reason.find(c.refusal), std::string::npos)
            << result.failure.reason;
        server.finish();
        EXPECT_EQ(std::search(server.wire.begin(), server.wire.end(), escaped.begin(),
                              escaped.end()) != server.wire.end(),
                  !c.cancel);
        std::vector<Bytes> asked = {
            {44, 1, 0, 0, 4, 0xB0}, {44, 2, 8}, {44, 3, 1}, {44, 4, 2}, {44, 5, 1}, {44, 5, 8}};
        if (c.cancel)
            asked.push_back({44, 12, 2});
        EXPECT_EQ(server.requests(), asked);
    }
}

// A server that goes away mid-frame is a failed write, by either URL.
TEST(Rfc2217Protocol, ServerClosingMidFrameFailsTheWrite) {
    for (const bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217);
        ScriptedServer server(AsAsked, 150);
        NetworkLink link;
        const UploadResult result = Upload(link).run(server.url(rfc2217), textFrame(100));
        EXPECT_EQ(result.outcome, Outcome::WriteFailed);
        EXPECT_LT(result.written, 309u);
        EXPECT_FALSE(result.failure.reason.empty());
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
        {"/dev/ttyUSB0", "not a URL"},
        {"COM7", "not a URL"},
    };
    for (const auto& [device, expected] : cases) {
        std::string why;
        const auto url = parseLinkUrl(device, &why);
        EXPECT_EQ(url ? url->address() : why, expected) << device;
    }
}
