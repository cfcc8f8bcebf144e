/*
 * Builds the rich-text help for each page of the main window and shows it in a dialog holding one
 * text browser. HelpWindow::html picks one of three builders. Each builder joins a heading and
 * paragraphs; the settings and SMS builders add a three-column table whose rule column comes from
 * boxRuleText or smsCellRuleText. Buttons and menu items are named through
 * QCoreApplication::translate under their own classes' contexts, so the help quotes the captions
 * the window shows in the installed language. showPage rebuilds the text on every call.
 */
#include "ui/helpwindow.h"

#include <QCoreApplication>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <array>
#include <vector>

#include "base/forms.h"
#include "base/unitlimits.h"

namespace cid::ui {

namespace {

// Rule and caption texts come as std::string; escaping makes any '<' or '&' in them show as text,
// not markup.
QString escaped(const std::string &text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

// The text is escaped after any .arg() has been filled in, so quoted captions are escaped with it,
// and a translation holding markup shows it literally.
QString paragraph(const QString &text)
{
    return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// What a box of the settings page is for.
QString meaning(SettingsBox box)
{
    // Boxes that share a meaning, such as the five alarm numbers, fall through to one text.
    switch (box) {
        case SettingsBox::edt_g_apn:
            return HelpWindow::tr(
                "The access point name of the SIM card's GPRS service, from "
                "the GSM operator.");
        case SettingsBox::edt_g_usr:
        case SettingsBox::edt_g_pwd:
            return HelpWindow::tr("The GPRS login, where the operator asks for one.");
        case SettingsBox::edt_alrno1:
        case SettingsBox::edt_alrno2:
        case SettingsBox::edt_alrno3:
        case SettingsBox::edt_alrno4:
        case SettingsBox::edt_alrno5:
            return HelpWindow::tr(
                "A telephone number that gets an SMS for each kind of event "
                "ticked in its row.");
        case SettingsBox::edt_passcode:
            return HelpWindow::tr("The unit's password.");
        case SettingsBox::Edit1:
            return HelpWindow::tr(
                "Replaces the alarm panel's account number in what the unit "
                "passes on; empty keeps the panel's own.");
        case SettingsBox::edt_oldpin:
            return HelpWindow::tr("The SIM card's PIN; empty when the SIM card asks for none.");
        case SettingsBox::edt_newpin:
            return {};
        case SettingsBox::edt_rname1:
        case SettingsBox::edt_rname2:
            return HelpWindow::tr("The name of one of the unit's two outputs, such as Arm/Disarm.");
        case SettingsBox::edt_gip1:
        case SettingsBox::edt_gip2:
            return HelpWindow::tr(
                "The address of a monitoring station (CMS); with both set, "
                "every event goes to both.");
        case SettingsBox::edt_port1:
        case SettingsBox::edt_port2:
            return HelpWindow::tr("The port the monitoring station listens on.");
    }
    // Reached only when box holds a value that no case names; that box gets an empty meaning.
    return {};
}

// The boxes in the order the page shows them.
constexpr SettingsBox kShownBoxes[] = {
    SettingsBox::edt_g_apn,  SettingsBox::edt_g_usr,  SettingsBox::edt_g_pwd,
    SettingsBox::edt_alrno1, SettingsBox::edt_alrno2, SettingsBox::edt_alrno3,
    SettingsBox::edt_alrno4, SettingsBox::edt_alrno5, SettingsBox::edt_passcode,
    SettingsBox::Edit1,      SettingsBox::edt_oldpin, SettingsBox::edt_rname1,
    SettingsBox::edt_rname2, SettingsBox::edt_gip1,   SettingsBox::edt_port1,
    SettingsBox::edt_gip2,   SettingsBox::edt_port2,
};

// Cells go in as given, unescaped, so each caller escapes what could hold markup. The header row
// always comes first, and an empty rows vector gives a table with the header alone.
QString table(const std::vector<std::array<QString, 3>> &rows)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
    html += QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th></tr>")
                .arg(HelpWindow::tr("Box"), HelpWindow::tr("What it is"),
                     HelpWindow::tr("What the unit takes"));
    for (const auto &row : rows) {
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(row[0], row[1], row[2]);
    }
    return html + QStringLiteral("</table>");
}

// A control's caption as the window shows it, quoted: the help names the buttons and menu items
// by the very words on them.
QString shown(const char *context, const char *caption)
{
    // The context must be the class whose tr() made the caption. Under another context the lookup
    // finds no translation and returns the English text, so the help would name a button the user
    // cannot find. Example: shown("cid::ui::SmsPage", "Read Settings") gives the SMS page button's
    // text between curly quotes.
    return QStringLiteral("\u201c%1\u201d").arg(QCoreApplication::translate(context, caption));
}

QString mainWindow(const char *caption)
{
    // Menu items are created by MainWindow's tr(), hence its context.
    return shown("cid::ui::MainWindow", caption);
}

// The help's title: the page's name on its tab.
QString heading(const char *page)
{
    // Tab captions are translated from the bare page name before the mnemonic is added, so the
    // same key finds them here.
    return QStringLiteral("<h2>%1</h2>")
        .arg(QCoreApplication::translate("cid::ui::MainWindow", page));
}

// The window's keys, the same on both pages that read and write.
QString keysHelp()
{
    return paragraph(HelpWindow::tr(
        "F5 reads the page in view from the unit and Ctrl+W writes it to the unit; Ctrl+O loads "
        "a profile and Ctrl+S saves one; Ctrl+Q quits. Alt and a button's or menu's underlined "
        "letter press it."));
}

QString settingsHelp()
{
    // The Read and Save captions are looked up under SettingsPage's context, the profile items
    // under the main window's.
    QString html = heading("Basic Information");
    html += paragraph(HelpWindow::tr("The page holds the unit's settings. %1 reads them from the "
                                     "unit, %2 writes the page to it. A box whose text the unit "
                                     "cannot take is marked, and its tooltip says why; nothing "
                                     "is written until every box can be taken as it stands.")
                          .arg(shown("cid::ui::SettingsPage", "Read Settings"),
                               shown("cid::ui::SettingsPage", "Save Settings")));
    html += paragraph(HelpWindow::tr("The ticks of a telephone number choose the kinds of event "
                                     "it gets an SMS for. %1 and %2 keep the settings and the "
                                     "SMS table in a file; %3 reads the unit and lists what "
                                     "differs from a file.")
                          .arg(mainWindow("Loading Profile"), mainWindow("Save Profile"),
                               mainWindow("Compare with Profile…")));
    std::vector<std::array<QString, 3>> rows;
    // One row per box, in kShownBoxes order: caption, meaning and the rule text the unit takes.
    // All three are escaped because table() does not escape.
    for (SettingsBox box : kShownBoxes)
        rows.push_back({escaped(boxCaptionText(box)), meaning(box).toHtmlEscaped(),
                        escaped(boxRuleText(box))});
    return html + table(rows) + keysHelp();
}

QString smsHelp()
{
    // The SMS page's buttons share captions with the settings page but have their own context, so
    // each is looked up under SmsPage, where a translation may word them differently.
    QString html = heading("SMS Message");
    html += paragraph(
        HelpWindow::tr("The unit holds 64 SMS entries, 00 to 63. An entry sends its text when the "
                       "alarm panel reports an event of its partition and zone. %1 reads the "
                       "whole table from the unit and %2 writes it; %3 empties the unit's table, "
                       "%4 only the grid. An entry is written when its partition, zone and text "
                       "are all filled in.")
            .arg(shown("cid::ui::SmsPage", "Read Settings"),
                 shown("cid::ui::SmsPage", "Save Settings"),
                 shown("cid::ui::SmsPage", "Delete Settings"),
                 shown("cid::ui::SmsPage", "Clear Display")));
    html += paragraph(
        HelpWindow::tr("%1 and %2 keep the table in a file a spreadsheet opens: "
                       "the columns entry, partition, zone and text.")
            .arg(mainWindow("Export SMS Table to CSV…"), mainWindow("Import SMS Table from CSV…")));
    // Column headers are the grid's own header texts, looked up under SmsPage so they match what
    // the grid shows.
    const std::vector<std::array<QString, 3>> rows = {
        {QCoreApplication::translate("cid::ui::SmsPage", "Partition"),
         HelpWindow::tr("The alarm panel's partition."),
         escaped(smsCellRuleText(SmsCell::Partition))},
        {QCoreApplication::translate("cid::ui::SmsPage", "Zone"),
         HelpWindow::tr("The zone, or the user, of the event."),
         escaped(smsCellRuleText(SmsCell::Zone))},
        {QCoreApplication::translate("cid::ui::SmsPage", "SMS Text Message(max.59)"),
         HelpWindow::tr("The text the SMS carries."), escaped(smsCellRuleText(SmsCell::Text))},
    };
    html += table(rows);
    html += paragraph(HelpWindow::tr(
        "In the grid, Tab goes to the next cell and passes over the entry numbers, which the "
        "table keeps; a full partition or zone moves on by itself. Delete empties the selected "
        "cells; Ctrl+C and Ctrl+V copy and paste cells as tab-separated text, so a block from a "
        "spreadsheet pastes, whole or not at all; Ctrl+Z undoes the last edits."));
    return html + keysHelp();
}

QString debugHelp()
{
    // Unlike the other two pages, this help adds neither a table nor the keys paragraph.
    QString html = heading("GPRS Debug");
    html += paragraph(
        HelpWindow::tr("While a port is open, the unit reports what it sends to the monitoring "
                       "station over GPRS and what the station answers; the page shows each line "
                       "as it comes, received on the left, sent on the right. Nothing is sent to "
                       "the unit for this. %1 stops showing the lines, %2 shows them again; %3 "
                       "and %4 empty the lists.")
            .arg(shown("cid::Engine", "Stop Debug"), shown("cid::Engine", "Start Debug"),
                 shown("cid::ui::DebugPage", "Clear Received Data"),
                 shown("cid::ui::DebugPage", "Clear Sent Data")));
    html += paragraph(HelpWindow::tr("%1 saves both lists to a file; %2 records every byte the "
                                     "window and the unit exchange, for support. The unit's "
                                     "passwords and PINs are masked in both.")
                          .arg(mainWindow("Save Debug Log…"), mainWindow("Trace to File…")));
    return html;
}

}  // namespace

// The text is filled in only by showPage.
HelpWindow::HelpWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("helpWindow"));
    resize(640, 520);
    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("helpText"));
    // With link opening off, a clicked anchor does not replace the help with the link's target.
    m_text->setOpenLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
}

// Needs no window, being static. A Page value outside the three cases gives an empty string.
QString HelpWindow::html(Page page)
{
    switch (page) {
        case Page::Settings:
            return settingsHelp();
        case Page::Sms:
            return smsHelp();
        case Page::Debug:
            return debugHelp();
    }
    return {};
}

void HelpWindow::showPage(Page page)
{
    // The title is set on every call, so it follows the language installed at that moment.
    setWindowTitle(tr("Help"));
    // The whole text is rebuilt on each call from the current translations and rule texts.
    m_text->setHtml(html(page));
    // raise and activateWindow bring an already open help window in front of the main window and
    // give it the keys.
    show();
    raise();
    activateWindow();
}

}  // namespace cid::ui
