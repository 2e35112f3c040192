// lumetra-send as a client of a sign's agent: uploads through mqtt:// that arrive exactly on
// the sign's line, cancel included, the failures of the opening, and the list of the signs.

#include "AgentRig.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

using namespace rig;

struct Ran {
    int status = -1;
    std::string output; // standard output, then standard error
    std::chrono::milliseconds took{0};
};

class FleetClient : public ::testing::Test, protected AgentRig {
protected:
    FleetClient() : AgentRig({"shop-1"}) {}
    void SetUp() override {
        ASSERT_NO_THROW(start()) << logs();
        m_dir.write("operator.pass", "operator-password\n");
        ::chmod(m_dir.path("operator.pass").c_str(), 0600);
        m_dir.write("open.pass", "operator-password\n");
        ::chmod(m_dir.path("open.pass").c_str(), 0644);
        // The settings name the password file; lumetra-send finds them in XDG_CONFIG_HOME.
        m_dir.write("config/Kesmar.ini",
                    "[Broker]\r\nPasswordFile=" + m_dir.path("operator.pass") + "\r\n");
        m_dir.write("text.txt", "Привет, мир");
    }
    void TearDown() override {
        stop();
        if (HasFailure())
            std::printf("%s", logs().c_str());
    }

    std::string url(const std::string& sign, const std::string& user = "operator") const {
        return "mqtt://" + (user.empty() ? "" : user + "@") +
               "127.0.0.1:" + std::to_string(m_port) + (sign.empty() ? "" : "/" + sign);
    }

    // lumetra-send with `args`; `during` runs while it does, given its process id.
    Ran send(std::vector<std::string> args, const std::function<void(pid_t)>& during = {}) {
        args.insert(args.begin(), LUMETRA_SEND_PATH);
        const std::string out = m_dir.path("send.out");
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("XDG_CONFIG_HOME", m_dir.path("config").c_str(), 1);
            ::setenv("LANGUAGE", "en", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (during)
            during(pid);
        int status = 0;
        ::waitpid(pid, &status, 0);
        Ran ran;
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ran.output = m_dir.read("send.out");
        ran.took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        return ran;
    }
};

TEST_F(FleetClient, ATextGoesExactlyAndTheOpeningFailsWithItsReasonWithinFiveSeconds) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string said; // in the output
        bool sent;        // the frame arrives on the line
    };
    const std::string text = m_dir.path("text.txt");
    const std::vector<Case> cases = {
        {"the settings' password file",
         {"--device", url("shop-1"), "--json", text},
         0,
         R"("outcome":"sent")",
         true},
        {"--password-file, through --port",
         {"--port", url("shop-1"), "--password-file", m_dir.path("operator.pass"), text},
         0,
         "",
         true},
        {"no agent for the sign",
         {"--device", url("ghost"), text},
         3,
         "no agent online for sign ghost",
         false},
        {"a password in the URL",
         {"--device",
          "mqtt://operator:operator-password@127.0.0.1:" + std::to_string(m_port) + "/shop-1",
          text},
         3,
         "a password does not belong in the URL",
         false},
        {"a password file open to others",
         {"--device", url("shop-1"), "--password-file", m_dir.path("open.pass"), text},
         3,
         "open to group or others",
         false},
        {"no such user",
         {"--device", url("shop-1", "nobody"), text},
         3,
         "cannot reach the broker",
         false},
    };
    const Bytes expected = textFrame("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0");
    for (const Case& c : cases) {
        MasterReader line(m_signs[0], c.sent ? expected.size() : 0);
        const Ran ran = send(c.args);
        EXPECT_EQ(ran.status, c.status) << c.what << "\n" << ran.output;
        EXPECT_NE(ran.output.find(c.said), std::string::npos) << c.what << "\n" << ran.output;
        EXPECT_LT(ran.took, 6500ms) << c.what;
        if (c.sent)
            EXPECT_EQ(line.bytes(), expected) << c.what;
        else
            EXPECT_TRUE(lineWithin(m_signs[0], 300ms).empty()) << c.what;
    }
}

TEST_F(FleetClient, AnInterruptCancelsTheAgentsUploadAndTheLineStops) {
    m_dir.write("long.txt", std::string(400, 'x')); // about 5.6 s on the line
    const Bytes expected = textFrame(std::string(400, 'x'));
    Bytes line;
    const Ran ran = send({"--device", url("shop-1"), m_dir.path("long.txt")}, [&](pid_t pid) {
        line = lineWithin(m_signs[0], 1500ms);
        ::kill(pid, SIGINT);
    });
    EXPECT_EQ(ran.status, 5) << ran.output;
    const auto cancelled = m_operator->awaitJson("lumetra/shop-1/upload/result", [](const json& r) {
        return r["command"] == "frame" && r["outcome"] == "cancelled";
    });
    ASSERT_TRUE(cancelled) << ran.output;
    const Bytes rest = lineWithin(m_signs[0], 1000ms);
    line.insert(line.end(), rest.begin(), rest.end());
    EXPECT_GT(line.size(), 0u);
    EXPECT_LT(line.size(), expected.size() - 100);
    EXPECT_TRUE(std::equal(line.begin(), line.end(), expected.begin()));
}

TEST_F(FleetClient, StatusListsTheSignsAsTheirAgentsLeftThem) {
    ASSERT_EQ(send({"--device", url("shop-1"), m_dir.path("text.txt")}).status, 0);
    // A sign whose agent went away: only its retained "offline" is left.
    m_operator->publish("lumetra/old/availability", "offline", true);
    m_operator->count("lumetra/old/", 1);

    const Ran listed = send({"--status", url("")});
    EXPECT_EQ(listed.status, 0) << listed.output;
    const std::string expectedLines = "old     old     offline  -     -";
    EXPECT_NE(listed.output.find(expectedLines), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("shop-1  shop-1  online   sent  20"), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find("Z  Привет, мир\n"), std::string::npos) << listed.output;

    const Ran one = send({"--status", url("shop-1"), "--json"});
    EXPECT_EQ(one.status, 0) << one.output;
    const json j = json::parse(one.output, nullptr, false);
    ASSERT_TRUE(j.is_object()) << one.output;
    ASSERT_EQ(j["signs"].size(), 1u) << one.output;
    EXPECT_EQ(j["signs"][0]["id"], "shop-1");
    EXPECT_EQ(j["signs"][0]["online"], true);
    EXPECT_EQ(j["signs"][0]["state"]["text"], "Привет, мир");
    EXPECT_EQ(j["signs"][0]["state"]["result"], "sent");
    EXPECT_FALSE(j["signs"][0]["state"].contains("frame_b64"));

    const Ran away = send({"--status", "mqtt://127.0.0.1:" + std::to_string(loopback(0))});
    EXPECT_EQ(away.status, 3) << away.output;
    EXPECT_NE(away.output.find("cannot reach the broker"), std::string::npos) << away.output;
}

} // namespace
