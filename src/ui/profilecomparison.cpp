#include "ui/profilecomparison.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "base/translate.h"
#include "link/tcomtest.h"
#include "profile/profile.h"
#include "protocol/pageactions.h"
#include "ui/afterboxes.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"
#include "ui/textcodec.h"

namespace cid::ui {

ProfileComparison::ProfileComparison(MainWindow &window, PageActions &actions, Tcomtest &com,
                                     MessageBox &box, const Codec &codec, FileChooser chooseFile)
    : m_window(window),
      m_actions(actions),
      m_com(com),
      m_box(box),
      m_codec(codec),
      m_chooseFile(std::move(chooseFile))
{
}

ProfileComparison::~ProfileComparison() = default;

void ProfileComparison::start()
{
    if (running())
        return;
    // The unit is read first thing: with the port closed there is nothing to compare with, and
    // the user hears so as from any button that needs the unit.
    if (!m_com.iscomopen()) {
        m_box.show(translate("cid::Engine", "not open"));
        return;
    }
    const std::optional<QString> chosen = m_chooseFile();
    if (!chosen)
        return;
    const Expected<Bytes> content = profile::readProfileFile(chosen->toLocal8Bit().toStdString());
    if (!content) {
        m_box.show(content.error().message);
        return;
    }
    HeadlessForms loaded;
    if (const auto result = profile::loadProfile(*content, loaded, loaded); !result) {
        m_box.show(result.error().message);
        return;
    }
    m_profile = std::move(loaded);

    SettingsPage &settings = m_window.settingsPage();
    settings.clearDifferenceMarks();
    m_window.smsPage().clearDifferenceMarks();
    m_differences.clear();
    // A read only ever sets ticks: clear them, so that the page shows the unit's own.
    for (int n = 1; n <= 5; ++n) {
        for (int k = 1; k <= 8; ++k)
            settings.setTick(n, k, false);
    }
    m_stage = Stage::ReadingSettings;
    m_actions.readSettings();
}

// Each read ends with its own message; a read that does not complete ends the comparison, the
// engine having said why.
void ProfileComparison::ended(const Outcome &outcome)
{
    if (m_stage == Stage::ReadingSettings && outcome.operation == Operation::SettingsRead) {
        if (outcome.result != Result::Completed) {
            m_stage = Stage::Idle;
            return;
        }
        m_stage = Stage::Waiting;
        whenIdle([this] { readSms(); });
    } else if (m_stage == Stage::ReadingSms && outcome.operation == Operation::SmsRead) {
        if (outcome.result != Result::Completed) {
            m_stage = Stage::Idle;
            return;
        }
        m_stage = Stage::Waiting;
        whenIdle([this] { compare(); });
    }
}

// The engine reports the end before its message box opens, and the box runs the event loop
// while it is open: the next step waits until the user has closed it, as between two clicks.
void ProfileComparison::whenIdle(std::function<void()> step)
{
    whenNoBoxIsOpen(this, std::move(step));
}

void ProfileComparison::readSms()
{
    m_stage = Stage::ReadingSms;
    m_actions.readSmsTable();
}

void ProfileComparison::compare()
{
    m_stage = Stage::Idle;
    m_differences = compareConfigurations(m_window.settingsPage(), m_window.smsPage(), m_profile,
                                          m_profile, m_codec);
    mark();
    if (m_differences.empty()) {
        if (m_list)
            m_list->hide();
        m_box.show(tr("The unit matches the profile.").toStdString());
    } else {
        showList();
    }
    emit compared();
}

void ProfileComparison::mark()
{
    SettingsPage &settings = m_window.settingsPage();
    SmsPage &sms = m_window.smsPage();
    for (const Difference &d : m_differences) {
        switch (d.kind) {
            case FieldKind::Box:
                setDifferenceMark(*settings.box(d.box), true);
                break;
            case FieldKind::Tick:
                setDifferenceMark(*settings.tickBox(d.number, d.column), true);
                break;
            case FieldKind::Protocol:
                setDifferenceMark(*settings.protocolBox(), true);
                break;
            case FieldKind::SmsPartition:
            case FieldKind::SmsZone:
            case FieldKind::SmsText: {
                const AreaPosition at = areaPosition(d.entry);
                const int offset = d.kind == FieldKind::SmsPartition ? 0
                                   : d.kind == FieldKind::SmsZone    ? 1
                                                                     : 2;
                sms.setDifferenceMark(at.column + offset, at.row, true);
                break;
            }
        }
    }
}

// A window of its own rather than a message box: the list can run to every field of the page
// and all 64 entries, and the user may want it beside the marked page.
void ProfileComparison::showList()
{
    if (!m_list) {
        m_list = new QDialog(&m_window);
        m_list->setObjectName(QStringLiteral("profileDifferences"));
        m_list->setWindowTitle(tr("Compare with Profile"));
        auto *layout = new QVBoxLayout(m_list);
        auto *heading = new QLabel(tr("The unit differs from the profile in these fields:"));
        heading->setObjectName(QStringLiteral("profileDifferencesHeading"));
        layout->addWidget(heading);
        m_text = new QPlainTextEdit;
        m_text->setObjectName(QStringLiteral("profileDifferencesText"));
        m_text->setReadOnly(true);
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_text->setAccessibleName(tr("Differences"));
        heading->setBuddy(m_text);
        layout->addWidget(m_text);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
        connect(buttons, &QDialogButtonBox::rejected, m_list, &QDialog::hide);
        layout->addWidget(buttons);
        m_list->resize(560, 360);
    }
    QStringList lines;
    for (const Difference &d : m_differences)
        lines << tr("%1: unit \"%2\", profile \"%3\"")
                     .arg(QString::fromStdString(d.field), QString::fromStdString(d.unit),
                          QString::fromStdString(d.profile));
    m_text->setPlainText(lines.join(QLatin1Char('\n')));
    m_list->show();
    m_list->raise();
}

}  // namespace cid::ui
