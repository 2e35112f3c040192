#include "fleet/FleetForm.h"
#include "fleet/Digest.h"
#include "fleet/MosquittoBroker.h"
#include "sign/SignReplay.h"

#include "TestFrames.h"

#ifdef LUMETRA_FLEET_RIG
#include "AgentRig.h"
#endif

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <thread>

using fleet::FleetForm;
using nlohmann::json;

namespace {

// Tells its events from a thread of its own, as the real connection does.
class FakeBroker : public fleet::Broker {
public:
    void start(Events e) override { events = std::move(e); }
    void publish(const std::string&, std::string_view, int, bool) override {}
    void subscribe(const std::string& pattern, int) override { patterns.push_back(pattern); }
    void stop(std::chrono::milliseconds) override {}
    void onItsThread(const std::function<void()>& tell) { std::thread(tell).join(); }

    Events events;
    std::vector<std::string> patterns;
};

const QDateTime Now = QDateTime(QDate(2026, 12, 9), QTime(8, 0, 12, 340), Qt::UTC);

std::array<std::uint8_t, FontTableSize> fontOf(std::uint8_t seed) {
    std::array<std::uint8_t, FontTableSize> font{};
    for (std::size_t i = 256; i < font.size(); ++i)
        font[i] = static_cast<std::uint8_t>(i * 13 + seed) | 1;
    return font;
}

std::string b64(const std::vector<std::uint8_t>& bytes) {
    return fleet::toBase64(bytes);
}

// A retained state as the agent publishes it: `text` sent at 08:00:00 UTC.
json sentState(const std::string& name, const std::string& text) {
    return {{"name", name},
            {"text", text},
            {"result", "sent"},
            {"error", ""},
            {"uploaded_at", "2026-12-09T08:00:00Z"},
            {"frame_b64", b64(textFrame(text))}};
}

json with(json state, const char* key, const std::string& value) {
    state[key] = value;
    return state;
}

#ifdef LUMETRA_FLEET_RIG
struct Rig : rig::AgentRig {
    using AgentRig::AgentRig;
    int port() const { return m_port; }
};
#endif

} // namespace

class FleetFormTest : public QObject {
    Q_OBJECT

    const std::array<std::uint8_t, FontTableSize> m_memory = fontOf(0);
    FakeBroker* m_broker = nullptr;
    fleet::BrokerSettings m_settings;
    std::unique_ptr<FleetForm> m_form;

    void open(const QString& address = QStringLiteral("mqtt://shop@10.0.0.5:1884")) {
        m_form = std::make_unique<FleetForm>(
            m_memory, 64,
            [this](const fleet::BrokerSettings& s) {
                m_settings = s;
                auto broker = std::make_unique<FakeBroker>();
                m_broker = broker.get();
                return broker;
            },
            [] { return Now; });
        m_form->setAddress(address);
        m_form->connectBroker();
    }
    void tell(const std::string& topic, const std::string& payload) {
        m_broker->onItsThread([&] {
            m_broker->events.message({topic, payload, payload.size(), true});
        });
        QCoreApplication::processEvents(); // the hop to this thread
    }
    QStringList row(int r) const {
        QStringList cells;
        for (int c = 0; c < FleetForm::ColumnCount; ++c)
            cells << m_form->table()->item(r, c)->text();
        return cells;
    }

private slots:
    void cleanup() { m_form.reset(); }

    void connectsWhereTheAddressSays() {
        open(QStringLiteral("mqtt://shop@[::1]:1884/shop-1"));
        QCOMPARE(m_settings.host, "::1");
        QCOMPARE(m_settings.port, 1884);
        QCOMPARE(m_settings.user, "shop");
        QVERIFY(m_settings.retained);
        QCOMPARE(m_broker->patterns,
                 (std::vector<std::string>{"lumetra/shop-1/availability", "lumetra/shop-1/state"}));
        QVERIFY(m_form->brokerLabel()->text().contains("[::1]:1884"));

        struct Case {
            const char* address;
            const char* shown; // in the broker line
        };
        const std::vector<Case> cases = {
            {"tcp://host", "не понят"},
            {"mqtt://user:secret@host", "password"},
            {"mqtt://host:0", "port"},
            {"mqtt://:1883", "no host"},
            {"mqtt://host/a/b", "one topic level"},
        };
        for (const auto& c : cases) {
            m_form->setAddress(c.address);
            m_form->connectBroker();
            QVERIFY2(m_form->brokerLabel()->text().contains(c.shown), c.address);
        }
    }

    void listsTheSignsTheRetainedMessagesTell() {
        open();
        QCOMPARE(m_settings.host, "10.0.0.5");
        json fontOnly = {{"name", "Касса"}, {"font_sha256", "ab"}, {"font_frame_b64", "x"}};
        const json failed =
            with(with(sentState("Склад", "Скидки"), "result", "failed"), "error", "port gone");
        tell("lumetra/a/availability", "online");
        tell("lumetra/a/state", sentState("Витрина", "Добро пожаловать!").dump());
        tell("lumetra/b/availability", "offline");
        tell("lumetra/c/availability", "online");
        tell("lumetra/c/state", fontOnly.dump());
        tell("lumetra/d/state", "{not json");
        tell("lumetra/e/availability", "online");
        tell("lumetra/e/state", failed.dump());
        tell("lumetra/f/availability", "online");
        tell("lumetra/f/availability", ""); // cleared: gone
        tell("other/g/availability", "online");

        const QString when = Now.addMSecs(-12340).toLocalTime().toString("dd.MM.yyyy hh:mm:ss");
        const std::vector<QStringList> rows = {
            {"Витрина", "в сети", "Добро пожаловать!", when, "передан"},
            {"b", "не в сети", "(состояние ещё не пришло)", "", ""},
            {"Касса", "в сети", "(текст не передавался)", "", "—"},
            {"d", "не в сети", "(состояние не читается)", "", ""},
            {"Склад", "в сети", "Скидки", when, "не передан: port gone"},
        };
        QCOMPARE(m_form->table()->rowCount(), int(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            QCOMPARE(row(int(r)), rows[r]);
        // A long text shows its start.
        tell("lumetra/a/state", sentState("Витрина", std::string(100, 'x')).dump());
        QCOMPARE(row(0)[FleetForm::ColumnText], QString(40, 'x') + "…");
    }

    void theChosenSignPlaysWhereItIsNow() {
        open();
        const auto sent = fontOf(9);
        const json hi = sentState("Витрина", "Hi");
        const json withFont =
            with(sentState("Витрина", "/S7Hello"), "font_frame_b64", b64(fontFrame(sent)));

        struct Case {
            const char* name;
            json state;
            const std::array<std::uint8_t, FontTableSize>* font; // nullptr: nothing plays
            const char* fontNote;
            const char* replayNote;
        };
        const std::vector<Case> cases = {
            {"memory font", sentState("Витрина", "/S5Привет"), &m_memory, "в памяти программы",
             "как на знаке сейчас"},
            {"last font", withFont, &sent, "передан на знак последним", "как на знаке"},
            {"garbled font", with(withFont, "font_frame_b64", "QUFB"), &m_memory, "не читается",
             "как на знаке"},
            {"cancelled", with(hi, "result", "cancelled"), nullptr, "", "не дошла целиком"},
            {"not base64", with(hi, "frame_b64", "***"), nullptr, "", "не base64"},
            {"no time", with(hi, "uploaded_at", "yesterday"), nullptr, "", "yesterday"},
        };
        tell("lumetra/a/availability", "online");
        for (const auto& c : cases) {
            tell("lumetra/a/state", c.state.dump());
            m_form->table()->selectRow(0);
            QCOMPARE(m_form->shownSign(), "a");
            QVERIFY2(m_form->fontLabel()->text().contains(c.fontNote), c.name);
            QVERIFY2(m_form->replayLabel()->text().contains(c.replayNote), c.name);
            const auto& p = m_form->player();
            if (!c.font) {
                QVERIFY2(p.phase() == sign::SignPlayer::Phase::Idle, c.name);
                continue;
            }
            // 12.34 s after the upload, as ticking straight through would have it.
            const std::string text = c.state["text"];
            const std::vector<std::uint8_t> bytes(text.begin(), text.end());
            sign::SignPlayer reference(64);
            reference.setFont(*c.font);
            reference.setText(bytes);
            for (int t = 0; t < 1234; ++t)
                reference.tick();
            QVERIFY2(p.columns() == reference.columns(), c.name);
            QVERIFY(std::ranges::any_of(p.columns(), [](auto col) { return col != 0; }));
            m_form->advance(57);
            for (int t = 0; t < 57; ++t)
                reference.tick();
            QVERIFY2(p.columns() == reference.columns(), c.name);
        }
    }

    void aNewStateUpdatesItsRowAndWhatPlays() {
        open();
        tell("lumetra/a/availability", "online");
        tell("lumetra/a/state", sentState("Витрина", "Old").dump());
        tell("lumetra/b/availability", "online");
        m_form->table()->selectRow(0);
        const auto before = m_form->player().items().size();
        tell("lumetra/a/state", sentState("Витрина", "A newer text").dump());
        QCOMPARE(row(0)[FleetForm::ColumnText], "A newer text");
        QCOMPARE(m_form->player().items().size(), std::size_t(12));
        QVERIFY(before != 12);
        // The agent gone: the row says so and the sign plays on.
        tell("lumetra/a/availability", "offline");
        QCOMPARE(row(0)[FleetForm::ColumnOnline], "не в сети");
        QVERIFY(m_form->replayLabel()->text().contains("Агент не в сети"));
        QCOMPARE(m_form->player().items().size(), std::size_t(12));
        QVERIFY(m_form->table()->selectionModel()->isRowSelected(0, {}));
        // Both retained messages cleared: the sign is gone and nothing plays.
        tell("lumetra/a/availability", "");
        tell("lumetra/a/state", "");
        QCOMPARE(m_form->table()->rowCount(), 1);
        QVERIFY(m_form->shownSign().empty());
        QVERIFY(m_form->player().phase() == sign::SignPlayer::Phase::Idle);
    }

    void brokerTroubleIsShownPlainly() {
        open();
        m_broker->onItsThread([&] { m_broker->events.lost("refused: not authorised"); });
        QCoreApplication::processEvents();
        QVERIFY(m_form->brokerLabel()->text().contains("Нет связи с брокером 10.0.0.5:1884"));
        QVERIFY(m_form->brokerLabel()->text().contains("refused: not authorised"));
        m_broker->onItsThread([&] { m_broker->events.connected(); });
        QCoreApplication::processEvents();
        QVERIFY(m_form->brokerLabel()->text().startsWith("Подключено к 10.0.0.5:1884"));
        // Settings the library refuses.
        FleetForm refused(m_memory, 64,
                          [](const fleet::BrokerSettings&) -> std::unique_ptr<fleet::Broker> {
                              throw std::runtime_error("TLS: no such CA file");
                          });
        refused.setAddress("mqtts://host");
        refused.connectBroker();
        QVERIFY(refused.brokerLabel()->text().contains("host:8883: TLS: no such CA file"));
        // Events of a connection given up no longer reach the window.
        FakeBroker* old = m_broker;
        m_form->connectBroker();
        QVERIFY(old != m_broker);
        tell("lumetra/z/availability", "online");
        QCOMPARE(m_form->table()->rowCount(), 1);
    }

#ifdef LUMETRA_FLEET_RIG
    // The real connection: an agent online with its sign, and a second sign whose state and
    // availability an operator left behind.
    void aRealBrokerTellsTheWindow() {
        Rig rig({"shop1"});
        rig.start();
        rig::Client op(rig.port(), "operator");
        QCOMPARE(op.connack(), 0);
        op.publish("lumetra/shop2/state", sentState("Витрина", "Скидки").dump(), true);
        op.publish("lumetra/shop2/availability", "offline", true);
        const auto connect = [&](const std::string& password) {
            m_form = std::make_unique<FleetForm>(
                m_memory, 64, [password](const fleet::BrokerSettings& s) {
                    auto with = s;
                    with.password = password;
                    return std::make_unique<fleet::MosquittoBroker>(with);
                });
            m_form->setAddress(QString("mqtt://operator@127.0.0.1:%1").arg(rig.port()));
            m_form->connectBroker();
        };
        connect("operator-password");
        QTRY_COMPARE_WITH_TIMEOUT(m_form->table()->rowCount(), 2, 10000);
        QTRY_COMPARE(row(1)[FleetForm::ColumnText], "Скидки");
        QCOMPARE(row(0)[FleetForm::ColumnOnline], "в сети");
        QCOMPARE(row(1)[FleetForm::ColumnOnline], "не в сети");
        QVERIFY(m_form->brokerLabel()->text().startsWith("Подключено"));
        connect("wrong");
        QTRY_VERIFY_WITH_TIMEOUT(m_form->brokerLabel()->text().contains("Нет связи"), 10000);
        QCOMPARE(m_form->table()->rowCount(), 0);
    }
#endif
};

QTEST_MAIN(FleetFormTest)
#include "FleetFormTest.moc"
