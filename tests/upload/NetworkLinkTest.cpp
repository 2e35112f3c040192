// Uploads through a converter: ser2net in front of a pseudo-terminal by both URLs, and the
// RFC 2217 layer against a scripted server that answers otherwise or not at all.

#include "upload/NetworkLink.h"
#include "upload/Frames.h"
#include "upload/LinkUrl.h"
#include "upload/Telnet.h"
#include "upload/Upload.h"

#include "PseudoTerminal.h"
#include "Ser2net.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <map>
#include <mutex>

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

// Reads the master at most `perSecond` bytes a second, as a sign on a line would.
class SlowReader {
public:
    SlowReader(int master, std::size_t perSecond)
        : m_thread([this, master, perSecond](std::stop_token stop) {
              std::uint8_t buffer[512];
              while (!stop.stop_requested()) {
                  std::this_thread::sleep_for(100ms);
                  pollfd p{master, POLLIN, 0};
                  if (::poll(&p, 1, 0) > 0)
                      count += std::max<ssize_t>(0, ::read(master, buffer, perSecond / 10));
              }
          }) {}
    std::atomic<std::size_t> count{0};

private:
    std::jthread m_thread;
};

// A fresh converter for each case: ser2net stays busy with a device for a while after a
// caller has gone.
struct Converter {
    TempDir dir;
    PseudoTerminal pty;
    Ser2net server{pty.slaveName(), dir.path()};
    std::string url(bool rfc2217) const {
        return rfc2217 ? server.rfc2217Url() : server.socketUrl();
    }
};

} // namespace

// Both URLs, a text and a font of all 0xFF: the pseudo-terminal behind ser2net gets exactly
// the frame, and RFC 2217 leaves it at 1200 8N2 although ser2net opened it at 9600 8N1. Paced
// as an upload is: ser2net opens the device after it has answered, and drops what a caller
// that has already gone sent before that.
TEST(ThroughSer2net, FramesArriveExactlyAndRfc2217SetsTheLine) {
    std::array<std::uint8_t, FontTableSize> allFF;
    allFF.fill(0xFF);
    TxFrame font;
    font.BuildFontFrame(allFF);
    const std::pair<bool, Bytes> cases[] = {{false, textFrame(20)},
                                            {true, textFrame(20)},
                                            {true, {font.frame().begin(), font.frame().end()}}};
    for (const auto& [rfc2217, frame] : cases) {
        SCOPED_TRACE(std::string(rfc2217 ? "rfc2217 " : "socket ") + std::to_string(frame.size()));
        Converter converter;
        MasterReader reader(converter.pty, frame.size());
        NetworkLink link;
        const UploadResult result = Upload(link).run(converter.url(rfc2217), frame);
        EXPECT_EQ(result.outcome, Outcome::Completed) << result.failure.reason;
        EXPECT_TRUE(result.configured) << result.failure.reason;
        EXPECT_EQ(reader.bytes(), frame);
        const termios after = converter.pty.slaveSettings();
        EXPECT_EQ(cfgetospeed(&after) == B1200, rfc2217);
        EXPECT_EQ((after.c_cflag & CSTOPB) != 0, rfc2217);
        EXPECT_EQ(after.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
    }
}

// Over TCP nothing can be recalled once sent, so only what the engine keeps ahead may still
// arrive after a cancel: about 0.25 s of line time, well within half a second's worth.
TEST(ThroughSer2net, CancelStopsTheLineOfASlowReaderOnEveryTransport) {
    for (const bool rfc2217 : {false, true}) {
        SCOPED_TRACE(rfc2217 ? "rfc2217" : "socket");
        const Bytes frame = textFrame(3000);
        Converter converter;
        // A sign takes the bytes as fast as the line brings them, a little faster at times.
        SlowReader reader(converter.pty.master(), lineBytes(1200ms));
        NetworkLink link;
        Upload upload(link);
        ASSERT_TRUE(upload.open(converter.url(rfc2217)).opened);
        auto sending = std::async(std::launch::async, [&] { return upload.send(frame); });
        std::this_thread::sleep_for(1500ms);
        const auto cancelledAt = Clock::now();
        const std::size_t before = reader.count;
        upload.cancel();
        const UploadResult result = sending.get();
        EXPECT_LT(Clock::now() - cancelledAt, 500ms);
        EXPECT_EQ(result.outcome, Outcome::Cancelled);
        std::this_thread::sleep_for(1500ms);
        EXPECT_LE(reader.count - before, lineBytes(500ms));
        EXPECT_LE(result.written, lineBytes(1500ms) + LineAheadBytes + 5);
    }
}

// A UART shows its queue: the engine keeps no more than its lead in it, so the purge at the
// cancel drops at most that, yet never lets it run dry before the frame's end.
TEST(UploadOnUartQueue, TheQueueHoldsNoMoreThanTheLead) {
    struct Uart : SerialLink {
        std::size_t written = 0, mostQueued = 0, gaps = 0;
        Clock::time_point start = Clock::now();
        std::mutex m;
        std::size_t queued() {
            using std::chrono::milliseconds;
            const auto gone =
                lineBytes(std::chrono::duration_cast<milliseconds>(Clock::now() - start));
            return written - std::min(written, gone);
        }
        OpenStatus open(const std::string&) override { return {OpenResult::Opened, {}}; }
        WriteStatus write(std::span<const std::uint8_t> b, std::chrono::milliseconds) override {
            std::lock_guard lock(m);
            if (written == 0)
                start = Clock::now();
            else
                gaps += queued() == 0; // the line stood idle waiting for bytes
            written += b.size();
            mostQueued = std::max(mostQueued, queued());
            return {b.size(), {}};
        }
        std::optional<std::size_t> pending() override {
            std::lock_guard lock(m);
            return queued();
        }
        void discard() override {}
        void close() override {}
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

// A server that answers the COM port option as scripted and records what it got.
class ScriptedServer {
public:
    // Answers by command, a missing one unanswered; `options` are option requests sent first,
    // e.g. {IAC, DONT, 44}.
    explicit ScriptedServer(std::map<std::uint8_t, Bytes> answers, std::vector<Bytes> options = {},
                            bool telnet = true, std::size_t closeAfterData = SIZE_MAX)
        : m_answers(std::move(answers)), m_options(std::move(options)), m_telnet(telnet),
          m_closeAfterData(closeAfterData), m_listener(loopbackListener(m_port)),
          m_thread([this] { serve(); }) {}
    ~ScriptedServer() { finish(); }
    std::string url(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port);
    }
    // Waits for the caller to go; `wire` and `requests` are whole then.
    void finish() {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(std::exchange(m_listener, -1));
    }
    Bytes wire;
    std::vector<Bytes> requests;

private:
    void serve() {
        const int c = ::accept(m_listener, nullptr, nullptr);
        if (c < 0)
            return;
        for (const Bytes& o : m_options)
            (void)!::send(c, o.data(), o.size(), MSG_NOSIGNAL);
        telnet::Reader reader;
        reader.onSubnegotiation = [&](std::span<const std::uint8_t> body) {
            requests.emplace_back(body.begin(), body.end());
            const auto found = m_answers.find(body[1]);
            if (found == m_answers.end())
                return;
            Bytes out;
            telnet::appendComCommand(out, static_cast<std::uint8_t>(body[1] + 100), found->second);
            (void)!::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        };
        for (std::uint8_t buffer[4096]; wire.size() < m_closeAfterData;) {
            pollfd p{c, POLLIN, 0};
            const ssize_t n = ::poll(&p, 1, 5000) > 0 ? ::recv(c, buffer, sizeof buffer, 0) : 0;
            if (n <= 0)
                break;
            wire.insert(wire.end(), buffer, buffer + n);
            if (m_telnet)
                reader.feed(std::span(buffer, static_cast<std::size_t>(n)));
        }
        ::close(c);
    }

    std::map<std::uint8_t, Bytes> m_answers;
    std::vector<Bytes> m_options;
    bool m_telnet;
    std::size_t m_closeAfterData;
    int m_port = 0;
    int m_listener;
    std::thread m_thread;
};

const std::map<std::uint8_t, Bytes> AsAsked = {{1, {0, 0, 4, 0xB0}}, {2, {8}}, {3, {1}}, {4, {2}}};

std::map<std::uint8_t, Bytes> asAskedBut(std::uint8_t command, Bytes answer) {
    auto answers = AsAsked;
    answers[command] = std::move(answer);
    return answers;
}

} // namespace

// What the server answers decides whether the line settings count as taken; the frame goes
// either way, every 0xFF doubled on the wire.
TEST(Rfc2217Protocol, AnswersDecideTheSettingsAndTheFrameGoesEscaped) {
    const struct {
        const char* name;
        std::map<std::uint8_t, Bytes> answers;
        std::vector<Bytes> options;
        const char* refusal; // part of the reason, or null when the settings count as taken
    } cases[] = {
        {"as asked, SET-CONTROL unanswered", AsAsked, {}, nullptr},
        {"other baud", asAskedBut(1, {0, 0, 0x25, 0x80}), {}, "baud rate to 9600"},
        {"other stop size", asAskedBut(4, {1}), {}, "stop size to 1"},
        {"wrong flow control", asAskedBut(5, {3}), {}, "flow control"},
        {"no answers", {}, {}, "did not confirm the baud rate"},
        {"option refused",
         AsAsked,
         {{telnet::IAC, telnet::DONT, telnet::ComPort}},
         "COM port option"},
    };
    const Bytes frame = {0x01, 0xFF, 0xFF, 0x02, 0xFF};
    const Bytes escaped = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0xFF, 0xFF};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.answers, c.options);
        NetworkLink link({5000ms, 300ms});
        Upload::Options quick;
        quick.waitLineTime = false;
        const UploadResult result = Upload(link, quick).run(server.url("rfc2217"), frame);
        EXPECT_EQ(result.outcome, Outcome::Completed);
        EXPECT_EQ(result.configured, c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_NE(result.failure.reason.find(c.refusal), std::string::npos)
                << result.failure.reason;
        }
        server.finish();
        EXPECT_NE(
            std::search(server.wire.begin(), server.wire.end(), escaped.begin(), escaped.end()),
            server.wire.end());
        EXPECT_EQ(server.requests, (std::vector<Bytes>{{44, 1, 0, 0, 4, 0xB0},
                                                       {44, 2, 8},
                                                       {44, 3, 1},
                                                       {44, 4, 2},
                                                       {44, 5, 1},
                                                       {44, 5, 8}}));
    }
}

// A cancel asks the server to drop what it still holds for the line (PURGE-DATA 2); a server
// that goes away mid-frame, and one that is not there, are the engine's usual failures.
TEST(Rfc2217Protocol, CancelPurgesAndFailuresAreReported) {
    {
        ScriptedServer server(AsAsked);
        NetworkLink link;
        Upload upload(link);
        ASSERT_TRUE(upload.open(server.url("rfc2217")).configured);
        auto sending = std::async(std::launch::async, [&] { return upload.send(textFrame(500)); });
        std::this_thread::sleep_for(300ms);
        upload.cancel();
        EXPECT_EQ(sending.get().outcome, Outcome::Cancelled);
        server.finish();
        ASSERT_FALSE(server.requests.empty());
        EXPECT_EQ(server.requests.back(), (Bytes{44, 12, 2}));
    }
    for (const bool telnet : {false, true}) {
        SCOPED_TRACE(telnet);
        ScriptedServer server(AsAsked, {}, telnet, 150);
        NetworkLink link;
        const UploadResult result =
            Upload(link).run(server.url(telnet ? "rfc2217" : "socket"), textFrame(100));
        EXPECT_EQ(result.outcome, Outcome::WriteFailed);
        EXPECT_LT(result.written, 309u);
        EXPECT_FALSE(result.failure.reason.empty());
    }
    {
        const int port = freeLoopbackPort();
        NetworkLink link;
        const UploadResult result =
            Upload(link).run("socket://127.0.0.1:" + std::to_string(port), textFrame(5));
        EXPECT_EQ(result.outcome, Outcome::OpenFailed);
        EXPECT_EQ(result.failure.error, ECONNREFUSED);
        EXPECT_EQ(result.failure.reason,
                  "127.0.0.1:" + std::to_string(port) + ": Connection refused");
    }
}

// What a device string names: a converter's URL, parsed, or refused with the reason.
TEST(LinkUrlParsing, UrlsAreTakenOrRefusedWithAReason) {
    const struct {
        const char* device;
        const char* address; // null when refused
        const char* why;
    } cases[] = {
        {"rfc2217://192.168.1.50:2217", "192.168.1.50:2217", ""},
        {"SOCKET://sign.local:4001/?logging=debug", "sign.local:4001", ""},
        {"socket://[::1]:04001", "[::1]:4001", ""},
        {"socket://sign.local", nullptr, "port number is missing"},
        {"socket://sign.local:70000", nullptr, "1 to 65535"},
        {"rfc2217://admin:secret@sign.local:2217", nullptr, "password"},
        {"telnet://sign.local:23", nullptr, "only socket:// and rfc2217://"},
        {"socket://:4001", nullptr, "host name"},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto url = parseLinkUrl(c.device, &why);
        EXPECT_EQ(url.has_value(), c.address != nullptr) << c.device;
        if (url) {
            EXPECT_EQ(url->address(), c.address) << c.device;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.device << ": " << why;
        }
    }
    EXPECT_FALSE(looksLikeUrl("/dev/ttyUSB0"));
    EXPECT_FALSE(looksLikeUrl("COM7"));
}
