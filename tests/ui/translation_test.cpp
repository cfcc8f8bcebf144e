// The window's texts go through Qt's translation system: with a translator installed that marks
// every text of the program's contexts, each control shows the marked text, asked for under the
// context its translation file will carry, and no visible text of the windows stays unmarked.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTranslator>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/translate.h"
#include "support/recorders.h"
#include "support/scratch.h"
#include "ui/configurator.h"
#include "ui/debugpage.h"
#include "ui/mainwindow.h"
#include "ui/settingspage.h"
#include "ui/smspage.h"
#include "ui/watchwindow.h"
#include "ui/mnemonics.h"

namespace cid::ui {
namespace {

QString marked(const QString &source)
{
    return QStringLiteral("«") + source + QStringLiteral("»");
}

bool isMarked(const QString &text)
{
    return text.startsWith(QStringLiteral("«")) && text.endsWith(QStringLiteral("»"));
}

// Marks the texts of the program's own contexts and records under which context each was asked
// for. Qt's own texts (its contexts are not ours) stay as they are, so a program text looked up
// under a Qt class's context shows up unmarked.
class MarkingTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (!context || !source || !QByteArray(context).startsWith("cid::ui::"))
            return {};
        asked.emplace(context, QString::fromUtf8(source));
        return marked(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }

    mutable std::set<std::pair<QByteArray, QString>> asked;
};

class TranslatedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QCoreApplication::installTranslator(&m_translator));
        Configurator::Options options;
        options.messageBox = &m_box;
        options.extraPorts = "/dev/ttyUSB0";
        options.show = false;
        options.chooseFile = [this](Configurator::FileMode, const QString &, const QString &) {
            return std::optional<QString>(QString::fromStdString(m_scratch.pathOf("p.xml")));
        };
        m_app = std::make_unique<Configurator>(options);
    }
    void TearDown() override
    {
        m_app.reset();
        QCoreApplication::removeTranslator(&m_translator);
    }

    MainWindow &window() { return m_app->mainWindow(); }

    MarkingTranslator m_translator;
    test::ScratchFolder m_scratch{"cid_tr_"};
    test::RecordingMessageBox m_box;
    std::unique_ptr<Configurator> m_app;
};

// The caption label standing for a box (the label whose buddy it is).
QString captionOf(QWidget *root, const char *boxName)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->buddy() && label->buddy()->objectName() == QLatin1String(boxName))
            return label->text();
    }
    return QStringLiteral("(no caption for %1)").arg(QLatin1String(boxName));
}

template <typename T>
QString textOf(QObject *root, const char *name)
{
    if (auto *object = root->findChild<T *>(QLatin1String(name)))
        return object->text();
    return QStringLiteral("(no %1)").arg(QLatin1String(name));
}

TEST_F(TranslatedWindow, ControlsShowTheirTextsAsTranslatedInTheirClassContext)
{
    MainWindow &w = window();
    WatchWindow &watch = m_app->watchWindow();
    QWidget *settings = &w.settingsPage();
    QWidget *sms = &w.smsPage();
    QWidget *debug = &w.debugPage();
    const QByteArray mainContext = MainWindow::staticMetaObject.className();
    const QByteArray settingsContext = SettingsPage::staticMetaObject.className();
    const QByteArray smsContext = SmsPage::staticMetaObject.className();
    const QByteArray debugContext = DebugPage::staticMetaObject.className();
    const QByteArray watchContext = WatchWindow::staticMetaObject.className();
    // The contexts the translation files are written against: those of tr() in each class,
    // which the marked tables and the grid headings must use as well.
    EXPECT_EQ(mainContext, "cid::ui::MainWindow");
    EXPECT_EQ(settingsContext, "cid::ui::SettingsPage");
    EXPECT_EQ(smsContext, "cid::ui::SmsPage");
    EXPECT_EQ(debugContext, "cid::ui::DebugPage");
    EXPECT_EQ(watchContext, "cid::ui::WatchWindow");

    QHeaderView *headings = w.smsPage().grid()->horizontalHeader();
    const auto heading = [headings](int column) {
        return headings->model()->headerData(column, Qt::Horizontal).toString();
    };
    const auto menuItem = [&w](const char *name) { return textOf<QAction>(w.menuBar(), name); };
    struct Case {
        const char *what;
        std::function<QString()> shown;
        QByteArray context;
        const char *source;
    };
    const Case cases[] = {
        {"main title", [&] { return w.windowTitle(); }, mainContext,
         "GSM GPRS CID Converter Configurator---NexoV1.2"},
        {"btn_opencom", [&] { return w.openButton()->text(); }, mainContext, "Open Com"},
        {"btn_rmac", [&] { return textOf<QPushButton>(&w, "btn_rmac"); }, mainContext,
         "Read Version Info"},
        {"tab 0", [&] { return w.pages()->tabText(0); }, mainContext, "Basic Information"},
        {"tab 2", [&] { return w.pages()->tabText(2); }, mainContext, "GPRS Debug"},
        {"menu N3", [&] { return menuItem("N3"); }, mainContext, "Recovery Factory Default"},
        {"menu N5", [&] { return menuItem("N5"); }, mainContext, "Loading Profile"},
        {"btn1", [&] { return textOf<QPushButton>(settings, "btn1"); }, settingsContext,
         "Read Settings"},
        {"APN caption", [&] { return captionOf(settings, "edt_g_apn"); }, settingsContext, "APN:"},
        {"server 1 caption", [&] { return captionOf(settings, "edt_gip1"); }, settingsContext,
         "Server IP/DNS :"},
        {"protocol item 0", [&] { return w.settingsPage().protocolBox()->itemText(0); },
         settingsContext, "SIA standard DC – 05 to SIA DC-07/09"},
        {"btn_area_allclr", [&] { return textOf<QPushButton>(sms, "btn_area_allclr"); }, smsContext,
         "Delete Settings"},
        {"btn_clearmmo", [&] { return textOf<QPushButton>(sms, "btn_clearmmo"); }, smsContext,
         "Clear Display"},
        {"heading 0", [&] { return heading(0); }, smsContext, "SN"},
        {"heading 11", [&] { return heading(11); }, smsContext, "SMS Text Message(max.59)"},
        {"btn_c_r", [&] { return textOf<QPushButton>(debug, "btn_c_r"); }, debugContext,
         "Clear Received Data"},
        {"btn_monitor", [&] { return textOf<QPushButton>(debug, "btn_monitor"); }, debugContext,
         "Start Debug"},
        {"lbl_rec", [&] { return textOf<QLabel>(debug, "lbl_rec"); }, debugContext,
         "GPRS Received Data:"},
        {"watch title", [&] { return watch.windowTitle(); }, watchContext, "串口接收观察"},
        {"watch btn1", [&] { return textOf<QPushButton>(&watch, "btn1"); }, watchContext, "copy"},
        {"watch btn4", [&] { return textOf<QPushButton>(&watch, "btn4"); }, watchContext,
         "clear_mmo1"},
        {"watch chk_del2", [&] { return textOf<QAbstractButton>(&watch, "chk_del2"); },
         watchContext, "hex_display"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = QString::fromUtf8(c.source);
        EXPECT_EQ(withoutMnemonic(c.shown()), marked(source));
        EXPECT_TRUE(m_translator.asked.count({c.context, source}))
            << "not asked for under " << c.context.toStdString();
    }
    // The headings stay data: the engine reads back what it wrote.
    EXPECT_EQ(w.smsPage().cell(0, 0), "SN");
    EXPECT_EQ(w.smsPage().cell(11, 0), "SMS Text Message(max.59)");
}

TEST_F(TranslatedWindow, MessagesTheWindowMakesAreTranslated)
{
    // The CSV reader's texts are translated through the hook the layers without Qt use.
    const auto markCsvTexts = [] {
        setTranslationBackend([](const char *context, const char *source) {
            return std::string(context) == "cid::CsvProblem"
                       ? "\u00AB" + std::string(source) + "\u00BB"
                       : std::string(source);
        });
    };
    const struct {
        const char *what;
        std::function<void()> act;
        std::string message;
    } cases[] = {
        // The version goes in after the translation.
        {"About", [&] { window().menuBar()->findChild<QAction *>("N2")->trigger(); },
         "«cidconf " CIDCONF_VERSION "\nConfigurator for the GSM/GPRS Contact-ID converter»"},
        {"illegal input", [&] { window().smsPage().strngrd1SetEditText(1, 1, "x"); },
         "«illegal input»"},
        {"save", [&] { m_app->saveProfile(); }, "«save complete»"},
        {"load", [&] { m_app->loadProfile(); }, "«load complete»"},
        {"SMS table export", [&] { m_app->exportSmsCsv(); }, "«export complete»"},
        {"SMS table import",
         [&] {
             markCsvTexts();
             m_app->importSmsCsv();
             setTranslationBackend({});
         },
         "«import complete: \"«Save Settings»\" on the SMS page sends the table to the "
         "device.»\n«" +
             m_scratch.pathOf("p.xml") + " read as UTF-8, comma-separated»"},
        {"SMS table refused",
         [&] {
             // The reason is the CSV reader's own text.
             markCsvTexts();
             test::writeTempFile(m_scratch.pathOf("p.xml"), "entry,partition,zone\r\n");
             m_app->importSmsCsv();
             setTranslationBackend({});
         },
         "«" + m_scratch.pathOf("p.xml") +
             " was not imported: line 1: «no column 'text'». The SMS table was left as it was.»"},
    };
    // Each file goes over the last one: replacing it is asked, in the user's language, and
    // agreed to.
    m_box.answer = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_box.shown.clear();
        c.act();
        EXPECT_EQ(m_box.shown, std::vector<std::string>{c.message});
    }
    ASSERT_FALSE(m_box.asked.empty());
    for (const std::string &question : m_box.asked)
        EXPECT_TRUE(isMarked(QString::fromStdString(question))) << question;
}

struct ShownText {
    QString owner;  // object name, or its parent's for an unnamed label
    QString what;
    QString text;
    bool operator<(const ShownText &other) const
    {
        return std::tie(owner, what, text) < std::tie(other.owner, other.what, other.text);
    }
};

// Every text a person sees in the window, with where it is.
void collectVisibleTexts(QWidget *root, std::set<ShownText> &texts)
{
    const auto add = [&](const QObject *owner, const QString &what, const QString &text) {
        QString name = owner->objectName();
        if (name.isEmpty() && owner->parent())
            name = owner->parent()->objectName() + QStringLiteral("/-");
        if (!text.isEmpty())
            texts.insert({name, what, text});
    };
    add(root, QStringLiteral("title"), root->windowTitle());
    const auto visible = [root](const QWidget *widget) { return widget->isVisibleTo(root); };
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (visible(button))
            add(button, QStringLiteral("caption"), button->text());
    }
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (visible(label))
            add(label, QStringLiteral("label"), label->text());
    }
    for (QGroupBox *group : root->findChildren<QGroupBox *>()) {
        if (visible(group))
            add(group, QStringLiteral("title"), group->title());
    }
    // What an edit box holds is the user's or the device's; only its hint is the program's.
    for (QLineEdit *box : root->findChildren<QLineEdit *>()) {
        if (visible(box))
            add(box, QStringLiteral("hint"), box->placeholderText());
    }
    for (QComboBox *combo : root->findChildren<QComboBox *>()) {
        for (int i = 0; visible(combo) && i < combo->count(); ++i)
            add(combo, QStringLiteral("item %1").arg(i), combo->itemText(i));
    }
    for (QAction *action : root->findChildren<QAction *>()) {
        if (action->isVisible())
            add(action, QStringLiteral("item"), action->text());
    }
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs, QStringLiteral("tab %1").arg(i), tabs->tabText(i));
    }
    for (QTableWidget *grid : root->findChildren<QTableWidget *>()) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            add(grid, QStringLiteral("heading %1").arg(column),
                grid->model()->headerData(column, Qt::Horizontal).toString());
        }
    }
}

TEST_F(TranslatedWindow, NoVisibleTextOfTheWindowsIsLeftUnmarked)
{
    MainWindow &w = window();
    // Not program texts.
    const std::set<QString> exceptions = {
        QStringLiteral("cbb_serial"),  // the port names of this machine
    };
    std::set<ShownText> texts;
    // A page's controls are visible only while it is the current page.
    for (int page = 0; page < w.pages()->count(); ++page) {
        w.pages()->setCurrentIndex(page);
        collectVisibleTexts(&w, texts);
    }
    collectVisibleTexts(&m_app->watchWindow(), texts);

    ASSERT_FALSE(texts.empty());
    for (const ShownText &shown : texts) {
        if (exceptions.count(shown.owner))
            continue;
        EXPECT_TRUE(isMarked(shown.text))
            << shown.owner.toStdString() << " " << shown.what.toStdString() << ": \""
            << shown.text.toStdString() << "\" is not translated";
    }
}

}  // namespace
}  // namespace cid::ui
