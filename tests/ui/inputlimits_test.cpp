// What the installer enters is what the unit gets, in the main window against the simulated
// converter over a real pty: every settings box typed into, pasted into and loaded from a
// profile, and what "Save Settings" then does; a refused SMS table save; what a profile load
// says of the elements it lacked or held out of range, and how it marks them.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/defaults.h"
#include "base/forms.h"
#include "base/unitlimits.h"
#include "link/bytetap.h"
#include "link/linkhost.h"
#include "profile/profile.h"
#include "protocol/engine.h"
#include "protocol/headlessforms.h"
#include "sim/devicemodel.h"
#include "sim/ptyhost.h"
#include "support/expected.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "support/simthread.h"
#include "ui/configurator.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"
#include "ui/textcodec.h"

// Readable failure messages for the Qt values compared below.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cid::ui {
namespace {

namespace fs = std::filesystem;

// What the window writes to the port, as the link's trace would see it.
class WireRecorder : public ByteTap {
public:
    void sent(BytesView bytes) override { written.append(bytes); }
    void received(BytesView) override {}
    Bytes written;
};

// A page the unit takes as it stands: the start values.
HeadlessForms soundForms()
{
    HeadlessForms forms;
    forms.setText(SettingsBox::edt_passcode, defaultDevicePassword());
    forms.setText(SettingsBox::edt_port1, "1234");
    forms.setText(SettingsBox::edt_port2, "1234");
    return forms;
}

// A profile's document with one settings element replaced, or taken out.
Bytes withElement(Bytes document, const std::string &name, const std::optional<Bytes> &value)
{
    const std::size_t start = document.find("        <" + name);
    EXPECT_NE(start, Bytes::npos) << name;
    if (start == Bytes::npos)
        return document;
    const std::size_t end = document.find("\r\n", start) + 2;
    document.erase(start, end - start);
    if (value)
        document.insert(start, "        <" + name + ">" + *value + "</" + name + ">\r\n");
    return document;
}

// Types the text into the widget a key at a time, as a keyboard (or an input method's key events)
// would; QTest::keyClicks takes only ASCII.
void type(QWidget *widget, const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        const Qt::Key key = c >= 0x20 && c < 0x7f
                                ? static_cast<Qt::Key>(QChar(c).toUpper().unicode())
                                : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
}

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::HostOptions options;
        options.timing.latencyMs = 5;
        m_sim = std::make_unique<test::SimThread>(options);
        ASSERT_FALSE(m_sim->port().empty());

        Configurator::Options o;
        o.messageBox = &m_box;
        o.extraPorts = m_sim->port();
        o.chooseFile = [this](Configurator::FileMode, const QString &, const QString &) {
            return m_chosen;
        };
        m_app = std::make_unique<Configurator>(o);
        m_app->link().setTap(&m_wire);
        QApplication::setActiveWindow(&window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    void TearDown() override
    {
        if (m_app)
            m_app->link().setTap(nullptr);
        m_app.reset();
        m_sim.reset();
    }

    MainWindow &window() { return m_app->mainWindow(); }
    SettingsPage &settings() { return window().settingsPage(); }
    SmsPage &sms() { return window().smsPage(); }

    // Waits until `count` boxes have been shown in all.
    bool boxesShown(std::size_t count)
    {
        return QTest::qWaitFor([&] { return m_box.shown.size() >= count; }, 20000);
    }
    void open()
    {
        const std::size_t before = m_box.shown.size();
        window().openButton()->click();
        ASSERT_TRUE(boxesShown(before + 1));
        ASSERT_EQ(m_box.shown.back(), "versioninf receive completes");
    }
    // "Loading Profile" with the document as the chosen file.
    void load(const Bytes &document)
    {
        const fs::path file = m_folder / "profile.xml";
        ASSERT_TRUE(test::succeeded(profile::writeFileAtomically(file.string(), document)));
        m_chosen = QString::fromStdString(file.string());
        const std::size_t before = m_box.shown.size();
        // Edits an earlier case typed are given up for the profile, as the user agrees to.
        m_box.answer = true;
        window().findChild<QAction *>("N5")->trigger();
        m_box.answer = false;
        ASSERT_EQ(m_box.shown.size(), before + 1);
        ASSERT_EQ(m_box.shown.back(), "load complete");
    }
    // Every control of the settings page that carries an input-problem mark, by name.
    std::vector<std::string> marked()
    {
        std::vector<std::string> found;
        for (QWidget *w : settings().findChildren<QWidget *>()) {
            if (hasInputProblem(*w))
                found.push_back(w->objectName().toStdString());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    test::ScratchFolder m_scratch{"cid_ui_input_"};
    const fs::path &m_folder = m_scratch.path();
    test::RecordingMessageBox m_box;
    WireRecorder m_wire;
    std::unique_ptr<test::SimThread> m_sim;
    std::unique_ptr<Configurator> m_app;
    std::optional<QString> m_chosen;
};

// Each box refuses, as it is typed or pasted, what could not become a value the unit holds, and
// never cuts a paste or a character; a profile's value stands as loaded. "Save Settings" then
// writes the page, or shows one box naming the first box that breaks its rule, puts the keys on
// that box with its text selected, and sends nothing.
TEST_F(WindowInput, EveryBoxTakesWhatFitsAndSaveNamesTheBoxThatBreaksItsRule)
{
    open();
    const QString zone = QString::fromUtf8("区");
    const QString x = QStringLiteral("x");
    const std::string port1 = "CMS Server 1 Port: a whole number from 1 to 65535";
    const std::string host =
        ": empty, or an IP address or host name of at most 32 characters: letters, digits, \"-\" "
        "and \".\"";
    const std::string text = " bytes (a Chinese character counts 2), no control characters";
    const std::string telephone = ": empty, or at most 22 characters: digits, and \"+\" in front";
    enum class Road { Typed, Pasted, Loaded };
    struct Case {
        SettingsBox box;
        QString before;  // what the box holds first; a load replaces it
        Road road;
        QString input;
        QString shown;        // what the box shows then
        std::string refusal;  // what "Save Settings" says; nothing: the page is written
    };
    const Case cases[] = {
        {SettingsBox::edt_passcode, "", Road::Typed, "12a4", "124",
         "Nexo Password: exactly 4 digits"},
        {SettingsBox::edt_passcode, "", Road::Typed, "58201", "5820", ""},
        {SettingsBox::edt_passcode, "", Road::Pasted, "58x0", "",
         "Nexo Password: exactly 4 digits"},
        {SettingsBox::edt_passcode, "", Road::Loaded, "12ab", "12ab",
         "Nexo Password: exactly 4 digits"},
        {SettingsBox::edt_oldpin, "", Road::Typed, "1234567", "123456", ""},
        {SettingsBox::edt_oldpin, "", Road::Typed, "12", "12",
         "Simcard PIN Code: empty, or 4 to 6 digits"},
        {SettingsBox::edt_newpin, "", Road::Typed, "12x34", "1234", ""},
        {SettingsBox::edt_gip1, "", Road::Typed, "cms_1.example.com", "cms1.example.com", ""},
        {SettingsBox::edt_gip1, "", Road::Typed, "a..b", "a..b", "CMS Server 1 IP/DNS" + host},
        {SettingsBox::edt_port1, "", Road::Typed, "65536", "6553", ""},
        {SettingsBox::edt_port1, "", Road::Typed, "0", "0", port1},
        {SettingsBox::edt_port1, "", Road::Loaded, "", "", port1},
        {SettingsBox::edt_gip2, "", Road::Loaded, "10.0.0.256", "10.0.0.256",
         "CMS Server 2 IP/DNS" + host},
        {SettingsBox::edt_port2, "1", Road::Pasted, "2a", "1", ""},
        {SettingsBox::edt_g_apn, "", Road::Typed, zone.repeated(8) + x, zone.repeated(8), ""},
        {SettingsBox::edt_g_apn, "cmnet", Road::Pasted, zone.repeated(6), "cmnet", ""},
        {SettingsBox::edt_g_apn, "", Road::Loaded, "cmnet.example.org", "cmnet.example.org",
         "APN: at most 16" + text},
        {SettingsBox::edt_g_usr, "", Road::Typed, "abcdefghijklmnopq", "abcdefghijklmnop", ""},
        {SettingsBox::edt_g_pwd, "", Road::Pasted, "pass\x01word", "", ""},
        {SettingsBox::edt_g_pwd, "", Road::Loaded, "secret", "secret", ""},
        {SettingsBox::edt_alrno1, "", Road::Typed, "+86 138-0013", "+861380013", ""},
        {SettingsBox::edt_alrno2, "", Road::Typed, "1+2", "12", ""},
        {SettingsBox::edt_alrno3, "", Road::Typed, QString(23, '7'), QString(22, '7'), ""},
        {SettingsBox::edt_alrno4, "", Road::Typed, "+", "+", "Tel No.4" + telephone},
        {SettingsBox::edt_alrno5, "", Road::Pasted, "13800138000", "13800138000", ""},
        {SettingsBox::edt_rname1, "", Road::Typed, zone.repeated(30) + "xyz", zone.repeated(30),
         ""},
        {SettingsBox::edt_rname1, "", Road::Loaded, zone.repeated(31), zone.repeated(31),
         "Output Name 1: at most 60" + text},
        {SettingsBox::edt_rname2, "Arm", Road::Pasted, QString(58, 'a'), "Arm", ""},
        {SettingsBox::Edit1, "", Road::Typed, "1a2b", "12", ""},
        {SettingsBox::Edit1, "12", Road::Pasted, "x-a", "12", ""},
        {SettingsBox::Edit1, "", Road::Pasted, "BCDEF", "BCDE", ""},
    };
    std::uint64_t writes = 0;
    for (const Case &c : cases) {
        QLineEdit *box = settings().box(c.box);
        SCOPED_TRACE(box->objectName().toStdString() + " \"" + c.input.toStdString() + "\"");
        HeadlessForms sound = soundForms();
        for (int b = 0; b < kSettingsBoxCount; ++b) {
            const auto id = static_cast<SettingsBox>(b);
            settings().setText(id, sound.text(id));
        }
        settings().setText(c.box, fromQt(m_app->codec(), c.before));
        switch (c.road) {
            case Road::Typed:
                box->setFocus();
                box->end(false);
                type(box, c.input);
                break;
            case Road::Pasted:
                QApplication::clipboard()->setText(c.input);
                box->setFocus();
                box->end(false);
                // The account box's key filter keeps Ctrl+V out; its context menu pastes.
                if (c.box == SettingsBox::Edit1)
                    box->paste();
                else
                    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                break;
            case Road::Loaded:
                sound.setText(c.box, fromQt(m_app->codec(), c.input));
                load(profile::saveProfile(sound, sound));
                EXPECT_EQ(hasInputProblem(*box), !c.refusal.empty());
                break;
        }
        EXPECT_EQ(box->text(), c.shown);

        const std::size_t boxes = m_box.shown.size();
        const std::size_t sent = m_wire.written.size();
        window().findChild<QPushButton *>("btn2")->click();
        if (c.refusal.empty()) {
            ASSERT_TRUE(boxesShown(boxes + 1));
            EXPECT_EQ(m_box.shown.back(), "sysinf write completes");
            ++writes;
            continue;
        }
        ASSERT_EQ(m_box.shown.size(), boxes + 1) << "one box";
        EXPECT_EQ(m_box.shown.back(), c.refusal);
        EXPECT_EQ(m_wire.written.size(), sent) << "nothing sent";
        EXPECT_EQ(m_app->engine().operation(), Operation::None);
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->selectedText(), box->text());
    }
    // The unit heard the version read and the writes let through, each with the read that
    // checks it, and nothing else.
    window().openButton()->click();
    const sim::DeviceModel &unit = m_sim->stop();
    EXPECT_EQ(unit.requestCount(), 1 + 2 * writes);
    EXPECT_FALSE(unit.hasPartialRequest());
}

// After a factory reset the port boxes are empty: one box names the first, and the keys go to
// it, on the Basic Information page whichever page was shown.
TEST_F(WindowInput, AfterAFactoryResetTheEmptyPortIsNamedOnce)
{
    open();
    m_box.answer = true;
    std::size_t boxes = m_box.shown.size();
    window().findChild<QAction *>("N3")->trigger();
    ASSERT_TRUE(boxesShown(boxes + 1));
    ASSERT_EQ(m_box.shown.back(), "恢復出廠設置成功");
    ASSERT_EQ(settings().text(SettingsBox::edt_port1), "");

    window().pages()->setCurrentIndex(1);
    boxes = m_box.shown.size();
    const std::size_t sent = m_wire.written.size();
    // A real box takes the focus while it is open; the window gets it back once it is closed.
    m_box.whileOpen = [](const std::string &text) {
        QMessageBox real(QMessageBox::Warning, QString(), QString::fromStdString(text));
        real.show();
        QApplication::setActiveWindow(&real);
        QCoreApplication::processEvents();
        real.hide();
    };
    window().btn2Click();
    ASSERT_EQ(m_box.shown.size(), boxes + 1);
    EXPECT_EQ(m_box.shown.back(), "CMS Server 1 Port: a whole number from 1 to 65535");
    EXPECT_EQ(m_wire.written.size(), sent);
    EXPECT_EQ(window().pages()->currentIndex(), 0);
    QApplication::setActiveWindow(&window());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), settings().box(SettingsBox::edt_port1));
}

// A refused SMS table save shows one box, sends nothing, and puts the grid's cursor on the cell
// it names: partition, zone and text stand in the three columns from the entry's own.
TEST_F(WindowInput, ARefusedSmsSaveGoesToTheCellItNames)
{
    open();
    const QString a = QStringLiteral("a");
    struct Case {
        const char *what;
        int entry;
        QString partition, zone, text;
        int offset;  // the named cell's column from the entry's partition
        std::string message;
    };
    const Case cases[] = {
        {"text of 73 bytes", 7, "1", "2", a.repeated(73), 2,
         "SMS entry 07, SMS Text Message: at most 72 bytes (a Chinese character counts 2; 59 "
         "characters advised), no control characters"},
        {"partition of three", 30, "123", "1", "x", 0,
         "SMS entry 30, Partition: 1 or 2 of 0-9, B-F"},
        {"zone of four", 63, "1", "1234", "x", 1, "SMS entry 63, Zone: 1 to 3 of 0-9, B-F"},
        {"no zone", 12, "1", "", "x", 1, "SMS entry 12: the zone is missing"},
        {"a line break in the text", 40, "1", "2", "a\r\nb", 2,
         "SMS entry 40: the SMS text message holds a control character; delete it"},
    };
    QTableWidget *grid = sms().grid();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AreaPosition at = areaPosition(c.entry);
        const QString cells[] = {c.partition, c.zone, c.text};
        for (int i = 0; i < 3; ++i)
            sms().setCell(at.column + i, at.row, fromQt(m_app->codec(), cells[i]));
        window().pages()->setCurrentIndex(0);
        grid->setCurrentCell(0, 0);
        const std::size_t boxes = m_box.shown.size();
        const std::size_t sent = m_wire.written.size();

        window().btn_area_wClick();
        ASSERT_EQ(m_box.shown.size(), boxes + 1);
        EXPECT_EQ(m_box.shown.back(), c.message);
        EXPECT_EQ(m_wire.written.size(), sent);
        EXPECT_EQ(window().pages()->currentIndex(), 1);
        EXPECT_EQ(grid->currentRow(), at.row - 1);
        EXPECT_EQ(grid->currentColumn(), at.column + c.offset);
        EXPECT_EQ(QApplication::focusWidget(), grid);
        for (int i = 0; i < 3; ++i)
            sms().setCell(at.column + i, at.row, "");
    }
}

// A profile that lacks elements or holds them out of range still loads (a missing element
// empties its box), and the status bar says which; their controls, and the boxes it filled with
// what their rule refuses, are marked and say why, until the user changes them or the next load
// or read.
TEST_F(WindowInput, ALoadSaysWhatTheProfileLackedOrHeldOutOfRangeAndMarksIt)
{
    HeadlessForms forms = soundForms();
    forms.setText(SettingsBox::edt_g_apn, "cmnet.example.org");  // 17 bytes of 16
    forms.setText(SettingsBox::edt_g_pwd, "secret");
    Bytes document = profile::saveProfile(forms, forms);
    document = withElement(document, "edt_passcode", std::nullopt);
    document = withElement(document, "gprspwd", std::nullopt);
    document = withElement(document, "alarmtype2", "300");
    document = withElement(document, "ptltype", "7");
    load(document);

    EXPECT_EQ(window().progressPanel()->text(),
              "Loaded with missing: gprspwd, edt_passcode; out of range: alarmtype2, ptltype; "
              "breaking their rule: APN");
    EXPECT_EQ(settings().text(SettingsBox::edt_passcode), "");
    EXPECT_EQ(settings().text(SettingsBox::edt_g_pwd), "");
    EXPECT_EQ(marked(),
              (std::vector<std::string>{"cbb1", "chk_del2_1", "chk_del2_2", "chk_del2_3",
                                        "chk_del2_4", "chk_del2_5", "chk_del2_6", "chk_del2_7",
                                        "chk_del2_8", "edt_g_apn", "edt_g_pwd", "edt_passcode"}));
    QLineEdit *passcode = settings().box(SettingsBox::edt_passcode);
    EXPECT_EQ(passcode->toolTip(), "The profile has no <edt_passcode>.\nexactly 4 digits");
    EXPECT_EQ(settings().box(SettingsBox::edt_g_apn)->toolTip(),
              "The profile's value breaks this box's rule.\nat most 16 bytes (a Chinese character "
              "counts 2), no control characters");
    EXPECT_EQ(settings().protocolBox()->toolTip(), "The profile's <ptltype> is out of range.");
    EXPECT_EQ(settings().tickBox(2, 5)->toolTip(),
              "The profile's <alarmtype2> is out of range.\n"
              "Tel No.2 — Bypass: an SMS goes to this number for such events");

    // Typed into, clicked, chosen: each loses its own mark, and a box's tooltip is its rule again.
    passcode->setFocus();
    QTest::keyClicks(passcode, QStringLiteral("5"));
    QTest::mouseClick(settings().tickBox(2, 1), Qt::LeftButton);
    emit settings().protocolBox()->activated(0);
    EXPECT_EQ(marked(), (std::vector<std::string>{"chk_del2_2", "chk_del2_3", "chk_del2_4",
                                                  "chk_del2_5", "chk_del2_6", "chk_del2_7",
                                                  "chk_del2_8", "edt_g_apn", "edt_g_pwd"}));
    EXPECT_EQ(passcode->toolTip(), "exactly 4 digits");
    EXPECT_EQ(settings().protocolBox()->toolTip(), "");
    EXPECT_EQ(settings().tickBox(2, 1)->toolTip(),
              "Tel No.2 — Alarm: an SMS goes to this number for such events");

    // A sound profile takes every mark; the first one's come back with it, and a read takes them.
    load(profile::saveProfile(soundForms(), soundForms()));
    EXPECT_EQ(window().progressPanel()->text(), "Profile loaded");
    EXPECT_EQ(marked(), std::vector<std::string>{});
    EXPECT_EQ(settings().box(SettingsBox::edt_g_apn)->toolTip().toStdString(),
              boxRuleText(SettingsBox::edt_g_apn));
    load(document);
    EXPECT_EQ(marked().size(), 12u);
    window().btn1Click();
    EXPECT_EQ(marked(), std::vector<std::string>{});
}

}  // namespace
}  // namespace cid::ui
