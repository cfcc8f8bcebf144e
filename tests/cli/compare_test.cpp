// cidctl diff, write --verify and show end to end: the real cidctl program against the real
// cidsim program over a pty, a unit holding a known configuration.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "profile/profile.h"
#include "protocol/headlessforms.h"
#include "support/sampleforms.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/secrets.h"
#include "support/simprocess.h"

namespace cid {
namespace {

using test::setEntry;

using namespace std::chrono_literals;
using Env = std::map<std::string, std::optional<std::string>>;

// The exit statuses the tests expect: kDone when nothing differs, kRefused for a profile rejected
// before the port is used, kDifferent when fields differ. A write the device refuses is expected
// to exit with 1, written out in its case.
constexpr int kDone = 0, kRefused = 5, kDifferent = 6;

// Distinct secrets that occur nowhere else in the traffic or the texts.
const Bytes kPassword = "7391", kPin = "482615", kGprsPassword = "Qx7gprsPW9k2";

std::string tempPath(const std::string &name)
{
    // Callers pass only a bare name such as "unit.xml"; every scratch file of these tests goes
    // through the one prefix.
    return test::tempPath("cidctl_compare_", name);
}

// Runs the cidctl binary at CIDCTL_PATH and waits up to the given timeout. CIDCTL_PORT and
// CIDCONF_PORTS are mapped to std::nullopt in the environment handed to test::Process, and every
// test names its port explicitly with -p.
test::Finished cidctl(std::vector<std::string> args, std::chrono::milliseconds timeout = 120s)
{
    args.insert(args.begin(), CIDCTL_PATH);
    const Env env = {{"CIDCTL_PORT", std::nullopt}, {"CIDCONF_PORTS", std::nullopt}};
    test::Process process(std::move(args), env);
    return process.wait(timeout);
}

// The configuration the unit is given.
HeadlessForms unitForms()
{
    // Each secret box gets one of the three distinct constants, so findSecret can tell which one
    // leaked. SMS entries 0, 17 and 63 give the table three filled rows.
    HeadlessForms f;
    f.setText(SettingsBox::edt_g_apn, "cmnet");
    f.setText(SettingsBox::edt_g_pwd, kGprsPassword);
    f.setText(SettingsBox::edt_alrno3, "13800138000");
    f.setText(SettingsBox::edt_passcode, kPassword);
    f.setText(SettingsBox::edt_oldpin, kPin);
    f.setText(SettingsBox::edt_port1, "7001");
    f.setText(SettingsBox::edt_rname1, "\xB2\xBC\xB7\xC0");  // GBK for "arm"
    // Tick (2, 1) appears in the reports as "Tel No.2 / Alarm". The diff case that sets (2, 3)
    // instead is reported as "Tel No.2 / Trouble".
    f.setTick(2, 1, true);
    setEntry(f, 0, "01", "001", "Front door");
    setEntry(f, 17, "02", "017", "Hall");
    setEntry(f, 63, "BC", "123", "\xB7\xC0\xC7\xF8 alarm");  // GBK for "zone"
    return f;
}

std::string profileFile(const std::string &name, const HeadlessForms &forms)
{
    // Saves the forms through profile::saveProfile into a scratch file of that name and returns
    // the file's path for cidctl to read.
    return test::writeTempFile(tempPath(name), profile::saveProfile(forms, forms));
}

// A fast simulated unit (`extra` options added) that has been written unitForms().
class UnitWithProfile {
public:
    // Only starts the simulator, with latency 1 and rate 0 ahead of any extra options, and saves
    // unitForms() to unit.xml. Nothing reaches the unit until write() or a test's own cidctl write
    // runs.
    explicit UnitWithProfile(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"--latency", "1", "--rate", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_sim.emplace(args);
        file = profileFile("unit.xml", unitForms());
    }
    // Writes the saved profile quietly with account "1bc", which show later reports as "01BC". It
    // also returns the outcome, so callers can ASSERT_TRUE on it and stop early.
    bool write(const std::vector<std::string> &options = {})
    {
        std::vector<std::string> args = {"-q", "-p", port(), "write", file, "--account", "1bc"};
        args.insert(args.end(), options.begin(), options.end());
        const test::Finished written = cidctl(args);
        EXPECT_EQ(written.status, kDone) << written.err;
        return written.status == kDone;
    }
    bool ok() const { return m_sim->ok(); }
    const std::string &port() const { return m_sim->port(); }
    std::string file;

private:
    std::optional<test::SimProcess> m_sim;
};

// Writes unitForms() to one simulator once, then diffs a differently changed copy against it per
// case. Each output line reads Label: unit "..." profile "...". Secret boxes print **** on both
// sides even when their values differ.
TEST(CidctlDiff, ListsEachFieldThatDiffersAndExitsSix)
{
    UnitWithProfile unit;
    ASSERT_TRUE(unit.ok());
    ASSERT_TRUE(unit.write());

    struct Case {
        const char *what;
        std::function<void(HeadlessForms &)> change;
        std::vector<std::string> options;
        int status;
        std::string out;
    };
    // The settings alone where the SMS table is not the point: reading the table takes seconds.
    const std::vector<std::string> settingsOnly = {"--settings-only"};
    // In "several, in the page's order" the APN line comes first although the lambda changes APN
    // last, so the report follows field order rather than edit order. Entry 17 keeps "Hall", so no
    // text line is expected for it.
    const std::vector<Case> cases = {
        {"equal", [](HeadlessForms &) {}, {}, kDone, ""},
        {"a box", [](HeadlessForms &f) { f.setText(SettingsBox::edt_alrno3, "13900139000"); },
         settingsOnly, kDifferent, "Tel No.3: unit \"13800138000\" profile \"13900139000\"\n"},
        {"a port", [](HeadlessForms &f) { f.setText(SettingsBox::edt_port1, "7002"); },
         settingsOnly, kDifferent, "CMS Server 1 Port: unit \"7001\" profile \"7002\"\n"},
        {"a secret box",
         [](HeadlessForms &f) { f.setText(SettingsBox::edt_g_pwd, kGprsPassword + "x"); },
         settingsOnly, kDifferent, "User Password: unit \"****\" profile \"****\"\n"},
        {"a tick", [](HeadlessForms &f) { f.setTick(2, 3, true); }, settingsOnly, kDifferent,
         "Tel No.2 / Trouble: unit \"off\" profile \"on\"\n"},
        {"one SMS cell, a Chinese text",
         [](HeadlessForms &f) { setEntry(f, 63, "BC", "123", "\xB7\xC0\xC7\xF8 fire"); },
         {},
         kDifferent,
         "SMS 63 text: unit \"防区 alarm\" profile \"防区 fire\"\n"},
        {"several, in the page's order",
         [](HeadlessForms &f) {
             // Emptying entry 0 yields three lines, for partition, zone and text, each with
             // profile "".
             setEntry(f, 0, "", "", "");
             setEntry(f, 17, "03", "018", "Hall");
             f.setText(SettingsBox::edt_g_apn, "internet");
         },
         {},
         kDifferent,
         "APN: unit \"cmnet\" profile \"internet\"\n"
         "SMS 00 partition: unit \"01\" profile \"\"\n"
         "SMS 00 zone: unit \"001\" profile \"\"\n"
         "SMS 00 text: unit \"Front door\" profile \"\"\n"
         "SMS 17 partition: unit \"02\" profile \"03\"\n"
         "SMS 17 zone: unit \"017\" profile \"018\"\n"},
        {"the SMS table left out", [](HeadlessForms &f) { setEntry(f, 17, "02", "018", "Hall"); },
         settingsOnly, kDone, ""},
        {"only the SMS table",
         [](HeadlessForms &f) {
             // APN changes too, but --sms-only keeps it out of the report; only the zone of entry
             // 17 is listed.
             f.setText(SettingsBox::edt_g_apn, "internet");
             setEntry(f, 17, "02", "018", "Hall");
         },
         {"--sms-only"},
         kDifferent,
         "SMS 17 zone: unit \"017\" profile \"018\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh unitForms(), so one case's change never carries into the
        // next. The unit itself keeps what write() gave it.
        HeadlessForms forms = unitForms();
        c.change(forms);
        std::vector<std::string> args = {"-p", unit.port(), "diff", profileFile("diff.xml", forms)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::Finished run = cidctl(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        // *found is streamed only when the expectation fails, that is, only when found holds a
        // value.
        for (const std::string *printed : {&run.out, &run.err}) {
            const auto found = test::findSecret(*printed, {kPassword, kPin, kGprsPassword});
            EXPECT_FALSE(found) << *found;
        }
    }
}

// The port named here does not exist. Exit 5, a "refused" message and empty stdout therefore show
// the profile was checked before any port was opened. The files are unterminated XML, a
// well-formed but short profile, and a profile with a control byte.
TEST(CidctlDiff, ARefusedProfileGivesFiveBeforeThePortIsTouched)
{
    HeadlessForms controlByte = unitForms();
    // The newline inside entry 9's zone is the control byte the profile check is expected to
    // reject.
    setEntry(controlByte, 9, "01", "0\n1", "x");
    const std::vector<std::string> files = {
        test::writeTempFile(tempPath("broken.xml"), "<MyRoot><systeminf>"),
        test::writeTempFile(tempPath("short.xml"),
                            "<?xml version=\"1.0\"?><MyRoot><systeminf/><area1/></MyRoot>"),
        profileFile("control.xml", controlByte),
    };
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const test::Finished run = cidctl({"-p", "/dev/cidctl-no-such-port", "diff", file}, 30s);
        EXPECT_EQ(run.status, kRefused) << run.err;
        // rfind(prefix, 0) == 0 is a starts-with test: the message must begin with the file name
        // and "refused: ".
        EXPECT_EQ(run.err.rfind("cidctl: " + file + " refused: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// Each case gets its own simulator, so --ignore-writes applies to that case alone. A unit that
// acknowledges writes but keeps nothing reports empty boxes, "off" ticks and port "1234", and
// every field the profile sets shows up as differing.
TEST(CidctlWriteVerify, ReadsBackWhatWasWrittenAndCatchesAUnitThatKeptNothing)
{
    struct Case {
        const char *what;
        std::vector<std::string> simOptions;
        int status;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"a sound unit", {}, kDone, ""},
        {"a unit that acknowledges writes and keeps nothing",
         {"--ignore-writes"},
         kDifferent,
         "APN: unit \"\" profile \"cmnet\"\n"
         "User Password: unit \"****\" profile \"****\"\n"
         "Tel No.2 / Alarm: unit \"off\" profile \"on\"\n"
         "Tel No.3: unit \"\" profile \"13800138000\"\n"
         "Nexo Password: unit \"****\" profile \"****\"\n"
         "Simcard PIN Code: unit \"****\" profile \"****\"\n"
         "Output Name 1: unit \"\" profile \"布防\"\n"
         "CMS Server 1 Port: unit \"1234\" profile \"7001\"\n"
         "SMS 00 partition: unit \"\" profile \"01\"\n"
         "SMS 00 zone: unit \"\" profile \"001\"\n"
         "SMS 00 text: unit \"\" profile \"Front door\"\n"
         "SMS 17 partition: unit \"\" profile \"02\"\n"
         "SMS 17 zone: unit \"\" profile \"017\"\n"
         "SMS 17 text: unit \"\" profile \"Hall\"\n"
         "SMS 63 partition: unit \"\" profile \"BC\"\n"
         "SMS 63 zone: unit \"\" profile \"123\"\n"
         "SMS 63 text: unit \"\" profile \"防区 alarm\"\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UnitWithProfile unit(c.simOptions);
        ASSERT_TRUE(unit.ok());
        const test::Finished run = cidctl({"-p", unit.port(), "write", unit.file, "--verify"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        // The read-back comes after the write's own end.
        EXPECT_NE(run.err.find("SMS table written\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("SMS table read\n"), std::string::npos) << run.err;
    }
    // Only the half written is read back and compared.
    UnitWithProfile ignoring({"--ignore-writes"});
    ASSERT_TRUE(ignoring.ok());
    const test::Finished settings =
        cidctl({"-p", ignoring.port(), "write", ignoring.file, "--verify", "--settings-only"});
    EXPECT_EQ(settings.status, kDifferent) << settings.err;
    EXPECT_EQ(settings.out.find("SMS"), std::string::npos) << settings.out;
    EXPECT_EQ(settings.err.find("SMS table written"), std::string::npos) << settings.err;
    EXPECT_EQ(settings.err.find("SMS table read"), std::string::npos) << settings.err;

    // The same as a report: the list of fields, parsed back.
    const test::Finished json = cidctl(
        {"-p", ignoring.port(), "write", ignoring.file, "--verify", "--settings-only", "--json"});
    EXPECT_EQ(json.status, kDifferent) << json.err;
    // If stdout is not a JSON object, object() is empty and the checks below fail instead of
    // crashing.
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(report["command"].toString(), "write") << json.out;
    EXPECT_EQ(report["result"].toString(), "different");
    EXPECT_EQ(report["exit"].toInt(), kDifferent);
    const QJsonArray differences = report["differences"].toArray();
    // The eight entries match the eight settings lines of the text report above. Index 0 is APN
    // and index 6 is Output Name 1.
    ASSERT_EQ(differences.size(), 8) << json.out;
    EXPECT_EQ(differences[0].toObject()["field"].toString(), "APN");
    EXPECT_EQ(differences[0].toObject()["unit"].toString(), "");
    EXPECT_EQ(differences[0].toObject()["profile"].toString(), "cmnet");
    EXPECT_EQ(differences[6].toObject()["profile"].toString().toStdString(), "布防");
    // No profile value in the JSON may carry a secret in clear.
    for (const auto &d : differences)
        EXPECT_FALSE(test::findSecret(d.toObject()["profile"].toString().toStdString(),
                                      {kPassword, kPin, kGprsPassword}));
}

// Writes only the settings, then expects show to print each field in page order.
TEST(CidctlShow, PrintsTheSettingsWithTheSecretsMaskedUnlessAsked)
{
    UnitWithProfile unit;
    ASSERT_TRUE(unit.ok());
    ASSERT_TRUE(unit.write({"--settings-only"}));
    // The parameters run password, GPRS password, PIN, while the page prints the GPRS password
    // first as User Password. Keep the arguments at each call in this order.
    const auto page = [](const char *password, const char *gprsPassword, const char *pin) {
        return std::string(
                   "APN: \"cmnet\"\n"
                   "User Name: \"\"\n"
                   "User Password: \"") +
               gprsPassword +
               "\"\n"
               "Tel No.1: \"\"\n"
               "Tel No.2: \"\"\n"
               "Tel No.2 / Alarm: on\n"
               "Tel No.3: \"13800138000\"\n"
               "Tel No.4: \"\"\n"
               "Tel No.5: \"\"\n"
               "Nexo Password: \"" +
               password +
               "\"\n"
               "Account Number: \"01BC\"\n"
               "Simcard PIN Code: \"" +
               pin +
               "\"\n"
               "Output Name 1: \"布防\"\n"
               "Output Name 2: \"\"\n"
               "Protocol Type: \"SIA standard DC – 05 to SIA DC-07/09\"\n"
               "CMS Server 1 IP/DNS: \"\"\n"
               "CMS Server 1 Port: \"7001\"\n"
               "CMS Server 2 IP/DNS: \"\"\n"
               "CMS Server 2 Port: \"1234\"\n";
    };
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{}, page("****", "****", "****")},
        {{"--show-secrets"}, page("7391", "Qx7gprsPW9k2", "482615")},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-p", unit.port(), "show"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const test::Finished run = cidctl(args);
        EXPECT_EQ(run.status, kDone) << run.err;
        EXPECT_EQ(run.out, c.out);
        // Only the masked run is searched for secrets; the --show-secrets run prints them on
        // purpose.
        if (c.options.empty()) {
            EXPECT_FALSE(test::findSecret(run.out + run.err, {kPassword, kPin, kGprsPassword}));
        }
    }
}

// Written means checked: every settings write is read back, so a unit that acknowledges and
// keeps nothing is caught without --verify, and one that answers "ERROR" is said to refuse.
TEST(CidctlWriteChecked, AUnitThatKeepsNothingOrRefusesIsNamed)
{
    // Each case names text that stderr must contain after "cidctl: ". A write that fails in its
    // settings half must never go on to the SMS table.
    struct Case {
        const char *what;
        std::vector<std::string> simOptions;
        int status;
        std::vector<std::string> said;
    };
    // In this listing the fields come in another order than in diff, and the ticks are named
    // together as "the event ticks". The refusal quotes the device's answer with CR LF escaped and
    // exits with 1.
    const std::vector<Case> cases = {
        {"a unit that acknowledges writes and keeps nothing",
         {"--ignore-writes"},
         kDifferent,
         {"the device confirmed the settings write, but reading it back shows other values in: "
          "Nexo Password, Simcard PIN Code, CMS Server 1 Port, APN, User Password, Tel No.3, "
          "Output Name 1, the event ticks",
          "the unit now holds: "}},
        {"a unit that refuses every write",
         {"--refuse-writes"},
         1,
         {"the device refused the settings write: it answered \"ERROR\\r\\n\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UnitWithProfile unit(c.simOptions);
        ASSERT_TRUE(unit.ok());
        const test::Finished run = cidctl({"-p", unit.port(), "write", unit.file});
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string &line : c.said)
            EXPECT_NE(run.err.find("cidctl: " + line), std::string::npos) << run.err;
        // Guards the order: the SMS table is sent only after a settings write that succeeded.
        EXPECT_EQ(run.err.find("SMS table written"), std::string::npos)
            << "the SMS table is not written after a settings write that failed";
    }
}

}  // namespace
}  // namespace cid
