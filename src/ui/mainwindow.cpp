#include "ui/mainwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QPushButton>
#include <QStackedWidget>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

#include <algorithm>

#include "link/tcomtest.h"
#include "protocol/constants.h"
#include "protocol/describe.h"
#include "protocol/engine.h"
#include "protocol/pageactions.h"
#include "protocol/unitholds.h"
#include "ui/commandgate.h"
#include "ui/debugpage.h"
#include "ui/mnemonics.h"
#include "ui/settingspage.h"
#include "ui/skin.h"
#include "ui/smspage.h"
#include "ui/textcodec.h"

namespace cid::ui {

namespace {

constexpr int kTopBandHeight = 95;
constexpr int kPagesHeight = 465;
constexpr int kStatusHeight = 18;
// Room in the port list beside an entry's text: the item's padding and a scroll bar.
constexpr int kPortListMargin = 40;

QFont pixelFont(int px, bool bold = false)
{
    QFont f = QApplication::font();
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// The status bar's message panel: as much of its text as fits, ending in "…" where it is cut,
// the whole text in its tooltip, and a click shows the whole text in a box. Its text() stays
// the whole text.
class MessagePanel : public QLabel {
public:
    explicit MessagePanel(QWidget *parent) : QLabel(parent) {}
    std::function<void(const QString &)> clicked;

    void setMessage(const QString &text)
    {
        setText(text);
        setToolTip(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        QString oneLine = text();
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString shown = fontMetrics().elidedText(oneLine, Qt::ElideRight, room.width());
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (clicked && event->button() == Qt::LeftButton && !text().isEmpty())
            clicked(text());
    }
};

QLabel *label(QWidget *parent, const QString &text, int x, int y, int px,
              const char *name = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setFont(pixelFont(px));
    l->move(x, y);
    l->adjustSize();
    if (name)
        l->setObjectName(name);
    return l;
}

}  // namespace

struct MainWindow::Widgets {
    QGroupBox *pagesBox = nullptr;
    QFrame *portPanel = nullptr;
    QLabel *model = nullptr;
    QLabel *version = nullptr;
    QLabel *imei = nullptr;
    QLabel *lblTrue = nullptr;
    QLabel *lblTime = nullptr;
    QComboBox *ports = nullptr;
    QPushButton *open = nullptr;
    QPushButton *readVersion = nullptr;
    QStackedWidget *pictures = nullptr;
    QLabel *img1 = nullptr;
    QLabel *img2 = nullptr;
    QTabWidget *pages = nullptr;
    SettingsPage *settings = nullptr;
    SmsPage *sms = nullptr;
    DebugPage *debug = nullptr;
    QLabel *panel0 = nullptr;
    QLabel *panel1 = nullptr;
    QProgressBar *bar = nullptr;
    QPushButton *stop = nullptr;
    QAction *trace = nullptr;
    QAction *fastAnswers = nullptr;
    QAction *checkWritten = nullptr;
    QAction *saveDebugLog = nullptr;
    QAction *csvByteOrderMark = nullptr;
    QAction *boxOnCompletion = nullptr;
    QMenu *recentProfiles = nullptr;
};

MainWindow::MainWindow(const Codec &codec, MessageBox &messageBox, QWidget *parent)
    : QMainWindow(parent), m_codec(codec), m_box(messageBox), m(std::make_unique<Widgets>())
{
    ensureResources();
    setObjectName("TForm2");
    setWindowTitle(tr("GSM GPRS CID Converter Configurator---NexoV1.2"));

    auto *central = new QWidget(this);
    central->setObjectName("central");
    setCentralWidget(central);
    buildTopBand(central);

    auto *grp3 = new QGroupBox(central);
    m->pagesBox = grp3;
    grp3->setObjectName("grp3");
    grp3->setFlat(true);
    grp3->setGeometry(0, kTopBandHeight, kClientWidth, kPagesHeight);
    m->pages = new QTabWidget(grp3);
    m->pages->setObjectName("pgc1");
    m->pages->setGeometry(0, 0, kClientWidth, kPagesHeight);
    m->settings = new SettingsPage(codec);
    m->settings->setObjectName("ts1");
    m->sms = new SmsPage(codec, messageBox);
    m->sms->setObjectName("ts2");
    m->debug = new DebugPage(codec);
    m->debug->setObjectName("ts3");
    m->pages->addTab(m->settings, withMnemonic(tr("Basic Information"), 'B'));
    m->pages->addTab(m->sms, withMnemonic(tr("SMS Message"), 'M'));
    m->pages->addTab(m->debug, withMnemonic(tr("GPRS Debug"), 'G'));
    m->pages->setCurrentIndex(0);
    m_gate = std::make_unique<CommandGate>(codec, messageBox, *m->settings, *m->sms, m_edits);

    buildMenu();
    buildStatusBar();
    installDrag();
    connectPages();

    // The drawn size is the smallest; the window may grow, and be maximised.
    const int menuHeight = menuBar()->sizeHint().height();
    setMinimumSize(kClientWidth, menuHeight + kClientHeight);
    resize(minimumSize());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    const QWidget *central = centralWidget();
    const int width = std::max(central->width(), kClientWidth);
    const int pagesHeight = std::max(central->height() - kTopBandHeight, kPagesHeight);
    m->pagesBox->setGeometry(0, kTopBandHeight, width, pagesHeight);
    m->pages->setGeometry(0, 0, width, pagesHeight);
    m->portPanel->move(width - m->portPanel->width(), 0);
    const QSize more(width - kClientWidth, pagesHeight - kPagesHeight);
    m->sms->setExtraRoom(more);
    m->debug->setExtraRoom(more);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildTopBand(QWidget *central)
{
    auto *pnl6 = new QFrame(central);
    pnl6->setObjectName("pnl6");
    pnl6->setGeometry(0, 0, 625, kTopBandHeight);
    label(pnl6, tr("Model:"), 32, 16, 17);
    label(pnl6, tr("Version:"), 32, 48, 17);
    label(pnl6, tr("Module IMEI:"), 296, 16, 17);
    const auto value = [&](const char *name, int x, int y, int width) {
        auto *l = new QLabel(pnl6);
        l->setObjectName(name);
        l->setFont(pixelFont(17));
        l->setStyleSheet("color: blue;");
        // The device's own text, shown as it came: never read as markup.
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(x, y, width, 22);
        return l;
    };
    m->model = value("lbl_v_1", 120, 16, 170);
    m->version = value("lbl_V_2", 120, 48, 380);
    m->imei = value("lbl_v_3", 412, 16, 205);
    m->readVersion = new QPushButton(withMnemonic(tr("Read Version Info"), 'V'), pnl6);
    m->readVersion->setObjectName("btn_rmac");
    m->readVersion->setGeometry(510, 56, 94, 25);
    m->lblTrue = new QLabel(pnl6);
    m->lblTrue->setObjectName("lbl_true");
    m->lblTrue->setTextFormat(Qt::PlainText);
    m->lblTrue->hide();
    m->lblTime = new QLabel(pnl6);
    m->lblTime->setObjectName("lbl_time");
    m->lblTime->setTextFormat(Qt::PlainText);
    m->lblTime->hide();
    connect(m->readVersion, &QPushButton::clicked, this, &MainWindow::btn_rmacClick);

    auto *pnl7 = new QFrame(central);
    m->portPanel = pnl7;
    pnl7->setObjectName("pnl7");
    pnl7->setGeometry(kClientWidth - 277, 0, 277, kTopBandHeight);
    label(pnl7, tr("Com Port:"), 4, 27, 11);
    // Port names here are device paths (/dev/ttyUSB0), longer than COM names: the box starts
    // further left so a whole path fits without clipping.
    m->ports = new QComboBox(pnl7);
    m->ports->setObjectName("cbb_serial");
    m->ports->setEditable(true);
    m->ports->setGeometry(62, 23, 103, 21);
    // An entry picked or a text typed is the user's choice, which a change of devices keeps.
    connect(m->ports, &QComboBox::activated, this, [this] { m_portPicked = true; });
    connect(m->ports->lineEdit(), &QLineEdit::textEdited, this, [this] { m_portPicked = false; });
    // The shown entry's stable name and description, in full, where the box is too narrow.
    connect(m->ports, &QComboBox::currentIndexChanged, this, [this](int index) {
        m->ports->setToolTip(index >= 0 ? m->ports->itemData(index, Qt::ToolTipRole).toString()
                                        : QString());
    });
    m->open = new QPushButton(withMnemonic(tr("Open Com"), 'O'), pnl7);
    m->open->setObjectName("btn_opencom");
    m->open->setGeometry(168, 22, 85, 25);
    connect(m->open, &QPushButton::clicked, this, &MainWindow::btn_opencomClick);
    label(pnl7, tr("Status:"), 19, 62, 11);
    m->pictures = new QStackedWidget(pnl7);
    m->pictures->setGeometry(84, 49, 50, 40);
    m->img1 = new QLabel(m->pictures);
    m->img1->setObjectName("img1");
    m->img1->setPixmap(QPixmap(":/cidconf/link_closed.jpg"));
    m->img2 = new QLabel(m->pictures);
    m->img2->setObjectName("img2");
    m->img2->setPixmap(QPixmap(":/cidconf/link_open.jpg"));
    m->pictures->addWidget(m->img1);
    m->pictures->addWidget(m->img2);
    m->pictures->setCurrentWidget(m->img1);
}

// Every item has an access key in either language; the commands used most have the usual keys.
void MainWindow::buildMenu()
{
    QMenuBar *mm1 = menuBar();
    mm1->setObjectName("mm1");
    const auto item = [](QMenu *menu, const char *name, const QString &text, char key) {
        QAction *a = menu->addAction(withMnemonic(text, key));
        a->setObjectName(name);
        return a;
    };

    QMenu *file = mm1->addMenu(withMnemonic(tr("File"), 'F'));
    file->setObjectName("fileMenu");
    QAction *load = item(file, "N5", tr("Loading Profile"), 'L');
    load->setShortcut(QKeySequence::Open);
    connect(load, &QAction::triggered, this, &MainWindow::N5Click);
    QAction *save = item(file, "N4", tr("Save Profile"), 'S');
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &MainWindow::N4Click);
    QAction *compare = item(file, "compareWithProfile", tr("Compare with Profile…"), 'C');
    connect(compare, &QAction::triggered, this, &MainWindow::compareWithProfileClick);
    addRecentProfiles(file);
    file->addSeparator();
    QAction *exit = item(file, "N1", tr("Exit"), 'X');
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit, &QAction::triggered, this, &MainWindow::N1Click);

    // Erases the unit after a question; its key is one nobody presses for something else.
    QAction *reset = mm1->addAction(withMnemonic(tr("Recovery Factory Default"), 'Y'));
    reset->setObjectName("N3");
    connect(reset, &QAction::triggered, this, &MainWindow::N3Click);

    QMenu *tools = mm1->addMenu(withMnemonic(tr("Tools"), 'T'));
    tools->setObjectName("toolsMenu");
    addSmsCsvItems(tools);
    addLogItems(tools);
    addTransferItems(tools);

    QMenu *help = mm1->addMenu(withMnemonic(tr("Help"), 'H'));
    help->setObjectName("helpMenu");
    QAction *helpItem = item(help, "helpAction", tr("Help for This Page"), 'H');
    helpItem->setShortcut(QKeySequence::HelpContents);
    connect(helpItem, &QAction::triggered, this, &MainWindow::helpAsked);
    connect(item(help, "N2", tr("About"), 'A'), &QAction::triggered, this, &MainWindow::showAbout);

    // The current page's read and write, from anywhere in the window.
    using Click = void (MainWindow::*)();
    const auto pageAction = [this](const char *name, const QString &text, const QKeySequence &keys,
                                   Click onSettings, Click onSms) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [this, onSettings, onSms] {
            if (m->pages->currentWidget() == m->settings)
                (this->*onSettings)();
            else if (m->pages->currentWidget() == m->sms)
                (this->*onSms)();
        });
        addAction(action);
    };
    pageAction("readPageAction", tr("Read This Page"), QKeySequence(Qt::Key_F5),
               &MainWindow::btn1Click, &MainWindow::btn_area_rClick);
    pageAction("writePageAction", tr("Write This Page"), QKeySequence(Qt::CTRL | Qt::Key_W),
               &MainWindow::btn2Click, &MainWindow::btn_area_wClick);
}

void MainWindow::addRecentProfiles(QMenu *file)
{
    m->recentProfiles = file->addMenu(withMnemonic(tr("Recent Profiles"), 'R'));
    m->recentProfiles->setObjectName("recentProfiles");
    m->recentProfiles->setEnabled(false);
}

void MainWindow::setRecentProfiles(const QStringList &paths)
{
    QMenu *menu = m->recentProfiles;
    menu->clear();
    for (const QString &path : paths) {
        // The whole path: two profiles of the same name in different folders stay apart.
        QAction *item = menu->addAction(QDir::toNativeSeparators(path));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { m_gate->loadProfileFile(path); });
    }
    menu->setEnabled(!paths.isEmpty());
}

QMenu *MainWindow::recentProfilesMenu() const
{
    return m->recentProfiles;
}

void MainWindow::addTransferItems(QMenu *tools)
{
    tools->addSeparator();
    m->fastAnswers = tools->addAction(withMnemonic(tr("Fast Answers"), 'A'));
    m->fastAnswers->setObjectName("fastAnswers");
    m->fastAnswers->setCheckable(true);
    m->fastAnswers->setToolTip(tr("Take each answer the moment it is whole rather than 100 ms "
                                  "after its first byte"));
    connect(m->fastAnswers, &QAction::toggled, this, [this](bool on) {
        if (m_transferOptions.fastAnswers)
            m_transferOptions.fastAnswers(on);
    });
    m->checkWritten = tools->addAction(withMnemonic(tr("Check What Was Written"), 'W'));
    m->checkWritten->setObjectName("checkWritten");
    m->checkWritten->setCheckable(true);
    m->checkWritten->setToolTip(
        tr("After the SMS table is written, read it back and compare it with what was written"));
    connect(m->checkWritten, &QAction::toggled, this, [this](bool on) {
        if (m_transferOptions.checkWritten)
            m_transferOptions.checkWritten(on);
    });
    tools->addSeparator();
    m->boxOnCompletion =
        tools->addAction(withMnemonic(tr("Show a Box When a Command Completes"), 'X'));
    m->boxOnCompletion->setObjectName("boxOnCompletion");
    m->boxOnCompletion->setCheckable(true);
    m->boxOnCompletion->setChecked(true);
    m->boxOnCompletion->setToolTip(
        tr("Off, a command that completes says so in the status bar alone; a failure always "
           "shows its box"));
}

QAction *MainWindow::boxOnCompletionAction() const
{
    return m->boxOnCompletion;
}

bool MainWindow::boxOnCompletion() const
{
    return m->boxOnCompletion->isChecked();
}

void MainWindow::sayCompleted(const std::string &text, const std::string &statusText)
{
    setProgressPanel(statusText);
    if (boxOnCompletion())
        m_box.show(text);
}

QAction *MainWindow::fastAnswersAction() const
{
    return m->fastAnswers;
}

QAction *MainWindow::checkWrittenAction() const
{
    return m->checkWritten;
}

// The SMS grid as a CSV file: the same file cidctl's "sms export" writes and "sms import" reads.
void MainWindow::addSmsCsvItems(QMenu *tools)
{
    QAction *exportItem = tools->addAction(withMnemonic(tr("Export SMS Table to CSV…"), 'E'));
    exportItem->setObjectName("smsCsvExport");
    connect(exportItem, &QAction::triggered, this, [this] { m_gate->exportSmsCsv(); });
    QAction *importItem = tools->addAction(withMnemonic(tr("Import SMS Table from CSV…"), 'I'));
    importItem->setObjectName("smsCsvImport");
    connect(importItem, &QAction::triggered, this, [this] { m_gate->importSmsCsv(); });
    // Excel takes a CSV file without a byte order mark for the system's legacy code page.
    m->csvByteOrderMark = tools->addAction(
        withMnemonic(tr("Add a Byte Order Mark to Exported CSV (for Excel)"), 'B'));
    m->csvByteOrderMark->setObjectName("csvByteOrderMark");
    m->csvByteOrderMark->setCheckable(true);
    m->csvByteOrderMark->setChecked(true);
}

void MainWindow::addLogItems(QMenu *tools)
{
    m->trace = tools->addAction(withMnemonic(tr("Trace to File…"), 'T'));
    m->trace->setObjectName("traceToFile");
    m->trace->setCheckable(true);
    connect(m->trace, &QAction::triggered, this, [this](bool on) {
        const bool running = m_logCommands.traceToFile && m_logCommands.traceToFile(on);
        // A cancelled dialog or a file that would not open leaves it unticked.
        const QSignalBlocker quiet(m->trace);
        m->trace->setChecked(running);
    });
    m->saveDebugLog = tools->addAction(withMnemonic(tr("Save Debug Log…"), 'D'));
    m->saveDebugLog->setObjectName("saveDebugLog");
    connect(m->saveDebugLog, &QAction::triggered, this, [this] {
        if (m_logCommands.saveDebugLog)
            m_logCommands.saveDebugLog();
    });
}

QAction *MainWindow::csvByteOrderMarkAction() const
{
    return m->csvByteOrderMark;
}

QAction *MainWindow::traceAction() const
{
    return m->trace;
}

QAction *MainWindow::saveDebugLogAction() const
{
    return m->saveDebugLog;
}

void MainWindow::buildStatusBar()
{
    QStatusBar *stat1 = statusBar();
    stat1->setObjectName("stat1");
    stat1->setSizeGripEnabled(false);
    stat1->setFixedHeight(kStatusHeight);
    auto *panel0 = new MessagePanel(stat1);
    panel0->clicked = [this](const QString &whole) { m_box.show(whole.toStdString()); };
    m->panel0 = panel0;
    m->panel0->setObjectName("stat1_panel0");
    m->panel0->setFixedWidth(450);
    m->panel1 = new QLabel(stat1);
    m->panel1->setObjectName("stat1_panel1");
    m->panel1->setMinimumWidth(50);
    // Both panels show what the device sent (a reply, an entry's text) as it came.
    m->panel0->setTextFormat(Qt::PlainText);
    m->panel1->setTextFormat(Qt::PlainText);
    // The transfer bar stands beside the panels and never changes their texts.
    m->bar = new QProgressBar(stat1);
    m->bar->setObjectName("transferBar");
    m->bar->setRange(0, proto::kAreaEntries);
    m->bar->setFixedWidth(120);
    m->bar->setTextVisible(true);
    m->bar->setFormat("%v/%m");
    m->bar->hide();
    // Stops whatever command runs; shown only then, so Esc stops nothing else.
    m->stop = new QPushButton(withMnemonic(tr("Stop"), 'P'), stat1);
    m->stop->setObjectName("btn_stop");
    m->stop->setShortcut(QKeySequence(Qt::Key_Escape));
    m->stop->setFixedSize(64, kStatusHeight);
    m->stop->setFocusPolicy(Qt::NoFocus);
    m->stop->hide();
    connect(m->stop, &QPushButton::clicked, this, &MainWindow::stopClick);
    stat1->addWidget(m->panel0);
    stat1->addWidget(m->panel1, 1);
    stat1->addPermanentWidget(m->bar);
    stat1->addPermanentWidget(m->stop);
}

void MainWindow::connectPages()
{
    SettingsPage &settings = *m->settings;
    connect(&settings, &SettingsPage::readClicked, this, &MainWindow::btn1Click);
    connect(&settings, &SettingsPage::saveClicked, this, &MainWindow::btn2Click);
    SmsPage &sms = *m->sms;
    connect(&sms, &SmsPage::readClicked, this, &MainWindow::btn_area_rClick);
    connect(&sms, &SmsPage::saveClicked, this, &MainWindow::btn_area_wClick);
    connect(&sms, &SmsPage::deleteClicked, this, &MainWindow::btn_area_allclrClick);
    connect(&sms, &SmsPage::clearClicked, this, &MainWindow::btn_clearmmoClick);
    connect(&settings, &SettingsPage::edited, this, [this] { ++m_edits.settings; });
    connect(&sms, &SmsPage::edited, this, [this] { ++m_edits.sms; });
    DebugPage &debug = *m->debug;
    connect(&debug, &DebugPage::clearReceivedClicked, this, &MainWindow::btn_c_rClick);
    connect(&debug, &DebugPage::clearSentClicked, this, &MainWindow::btn_c_sClick);
    connect(&debug, &DebugPage::monitorClicked, this, &MainWindow::btn_monitorClick);
}

// The clicks go to the gate, which asks what must be asked before anything reaches the unit.
void MainWindow::btn_opencomClick() { m_gate->openOrClosePort(portName()); }
void MainWindow::btn_rmacClick() { m_gate->readVersion(); }
void MainWindow::btn1Click() { m_gate->readSettings(); }
void MainWindow::btn2Click() { m_gate->writeSettings(); }
void MainWindow::btn_area_rClick() { m_gate->readSmsTable(); }
void MainWindow::btn_area_wClick() { m_gate->writeSmsTable(); }
void MainWindow::btn_area_allclrClick() { m_gate->clearSmsTable(); }
void MainWindow::btn_clearmmoClick() { m_gate->clearSmsDisplay(); }
void MainWindow::btn_c_rClick() { m_gate->clearReceivedLog(); }
void MainWindow::btn_c_sClick() { m_gate->clearSentLog(); }
void MainWindow::btn_monitorClick() { m_gate->toggleMonitor(); }
void MainWindow::N5Click() { m_gate->loadProfile(); }
void MainWindow::compareWithProfileClick() { m_gate->compareWithProfile(); }
void MainWindow::N4Click() { m_gate->saveProfile(); }
void MainWindow::N3Click() { m_gate->factoryReset(); }
void MainWindow::N1Click() { m_gate->quit(); }
void MainWindow::stopClick() { m_gate->stop(); }

void MainWindow::setCommands(Commands commands)
{
    m_gate->setCommands(std::move(commands));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_gate->mayExit()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool MainWindow::running() const
{
    return m_gate->running();
}

void MainWindow::pagesKept()
{
    m_edits.kept();
}

void MainWindow::clearVersionLabels()
{
    m->model->clear();
    m->version->clear();
    m->imei->clear();
}

std::string MainWindow::endText(const Outcome &outcome) const
{
    // The engine replaces a command by itself only for roads other than this window's, where a
    // box would open in the middle of the hand-over: those keep the engine's own words.
    if (outcome.result == Result::Replaced && !m_gate->replacing())
        return outcome.message;
    return earlyEndText(outcome, Words::usersLanguage()).value_or(outcome.message);
}

std::string MainWindow::boxText(const Outcome &outcome)
{
    std::string text = endText(outcome);
    if (outcome.result != Result::Completed || boxOnCompletion())
        return text;
    m_quietCompletion = std::move(text);
    return {};
}

void MainWindow::installDrag()
{
    for (const char *name : {"pnl1", "pnl2", "pnl3", "pnl4", "pnl6", "pnl7", "pnl8", "pnl9",
                             "pnl11", "pnl90", "ts2", "ts3"}) {
        if (auto *w = findChild<QWidget *>(name))
            w->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button move over a panel's bare background drags the window, as its title bar
    // would. Children of the panel (buttons, boxes, grids) get their own events first and never
    // reach here with the panel as the target.
    if (event->type() == QEvent::MouseButtonPress) {
        // Taken here, so the moves that follow come to this panel.
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    }
    if (event->type() == QEvent::MouseMove) {
        auto *me = static_cast<QMouseEvent *>(event);
        if ((me->buttons() & Qt::LeftButton) && windowHandle()) {
            windowHandle()->startSystemMove();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showAbout()
{
    // The version is put in after translation, so that one translation serves every release.
    m_box.show(tr("cidconf %1\nConfigurator for the GSM/GPRS Contact-ID converter")
                   .arg(QStringLiteral(CIDCONF_VERSION))
                   .toStdString());
}

SettingsPage &MainWindow::settingsPage() const
{
    return *m->settings;
}
SmsPage &MainWindow::smsPage() const
{
    return *m->sms;
}
DebugPage &MainWindow::debugPage() const
{
    return *m->debug;
}
QComboBox *MainWindow::portCombo() const
{
    return m->ports;
}
QPushButton *MainWindow::openButton() const
{
    return m->open;
}
QTabWidget *MainWindow::pages() const
{
    return m->pages;
}
QLabel *MainWindow::progressPanel() const
{
    return m->panel0;
}
QLabel *MainWindow::replyPanel() const
{
    return m->panel1;
}
QProgressBar *MainWindow::transferBar() const
{
    return m->bar;
}
QPushButton *MainWindow::stopButton() const
{
    return m->stop;
}
LinkPicture MainWindow::linkPicture() const
{
    return m->pictures->currentWidget() == m->img2 ? LinkPicture::Open : LinkPicture::Closed;
}

void MainWindow::setModel(BytesView text)
{
    m->model->setText(toQt(m_codec, text));
}
void MainWindow::setVersion(BytesView text)
{
    m->version->setText(toQt(m_codec, text));
}
void MainWindow::setImei(BytesView text)
{
    m->imei->setText(toQt(m_codec, text));
}

void MainWindow::setProgressPanel(const std::string &text)
{
    static_cast<MessagePanel *>(m->panel0)->setMessage(utf8(text));
}

void MainWindow::started(Operation)
{
    m_edits.started();
    m->stop->show();
}

void MainWindow::stepped(const Step &step)
{
    switch (step.operation) {
        case Operation::SmsRead:
        case Operation::SmsWrite:
        case Operation::SmsClear:
            m->bar->setRange(0, step.count);
            m->bar->setValue(step.index);
            m->bar->show();
            break;
        default:
            break;
    }
}

void MainWindow::ended(const Outcome &outcome)
{
    // A refusal of a new command ends nothing that runs.
    if (!running()) {
        m->bar->hide();
        m->stop->hide();
    }
    m_edits.ended(outcome);
    m_gate->ended(outcome);
    // Why a command went unanswered stays in the status bar after its box is closed. A hung-up
    // line has said so there already.
    const Description said = describe(outcome);
    std::string panel;
    if (outcome.result == Result::NoResponse && outcome.started &&
        outcome.operation != Operation::None && outcome.unanswered != Unanswered::LineGone)
        panel = said.text();
    // SMS texts that may have come in cut are marked, and the status bar says why.
    if (!said.caution.empty()) {
        for (int entry : outcome.debugInsideText) {
            const AreaPosition at = areaPosition(entry);
            m->sms->setDifferenceMark(at.column + 2, at.row, true);
        }
        panel += (panel.empty() ? "" : "; ") + said.caution;
    }
    // A completed command says so here, with its box or without it, after what to look out for.
    if (outcome.result == Result::Completed && outcome.started)
        panel += (panel.empty() ? "" : "; ") +
                 (outcome.message.empty() ? m_quietCompletion : outcome.message);
    m_quietCompletion.clear();
    if (!panel.empty())
        setProgressPanel(panel);
    if (outcome.result == Result::InputRefused)
        showRefusedInput(outcome.refused);
}

// The engine's message box names what was refused; the keys go to it, so the user can put it
// right at once. The box opens after this, and the focus comes back here when it closes.
void MainWindow::showRefusedInput(const RefusedInput &refused)
{
    if (refused.box) {
        QLineEdit *box = m->settings->box(*refused.box);
        m->pages->setCurrentWidget(m->settings);
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        return;
    }
    const char cell = refused.smsLimit     ? refused.smsLimit
                      : refused.smsMissing ? refused.smsMissing
                                           : refused.smsControlByte;
    const int offset = cell == 'P' ? 0 : cell == 'Z' ? 1 : cell == 'M' ? 2 : -1;
    if (refused.smsEntry < 0 || offset < 0)
        return;
    const AreaPosition at = areaPosition(refused.smsEntry);
    QTableWidget *grid = m->sms->grid();
    m->pages->setCurrentWidget(m->sms);
    grid->setCurrentCell(at.row - 1, at.column + offset);
    grid->setFocus(Qt::OtherFocusReason);
}

void MainWindow::setReplyPanel(BytesView text)
{
    // A byte that is no character of the code page, or a control byte (0x00 among them), would
    // show as a box, or cut or garble the label: each shows as a middle dot.
    const std::u32string decoded = m_codec.decode(text);
    QString shown;
    shown.reserve(static_cast<qsizetype>(decoded.size()));
    for (const char32_t c : decoded) {
        const bool reserved = c >= Codec::kReservedBase && c < Codec::kReservedBase + 256;
        if (reserved || c < 0x20 || c == 0x7f || !QChar::isPrint(c))
            shown += QChar(0x00B7);
        else
            shown += QString::fromUcs4(&c, 1);
    }
    m->panel1->setText(shown);
}

void MainWindow::setTimeLabel(const std::string &text)
{
    m->lblTime->setText(utf8(text));
}
void MainWindow::setTrueLabel(const std::string &text)
{
    m->lblTrue->setText(utf8(text));
}

void MainWindow::setOpenCaption(const std::string &caption)
{
    m->open->setText(withMnemonic(utf8(caption), 'O'));
}

void MainWindow::showLinkPicture(LinkPicture picture)
{
    m->pictures->setCurrentWidget(picture == LinkPicture::Open ? m->img2 : m->img1);
    m->debug->setMonitorAvailable(picture == LinkPicture::Open);
    if (picture == LinkPicture::Closed)
        emit linkClosed();
    else
        emit linkOpened();
}

std::string MainWindow::portName() const
{
    const int shown = shownPort();
    const QString name =
        shown >= 0 ? m->ports->itemData(shown).toString() : m->ports->currentText();
    return name.toLocal8Bit().toStdString();
}

// Entries show the system's description of the device, which is the device's own text: it
// goes into the box as plain text, and into the rich-text tooltip escaped.
void MainWindow::showPorts(const std::vector<SerialPort> &ports, int select, bool picked)
{
    const QString typed = m->ports->currentText();
    {
        const QSignalBlocker quiet(m->ports);
        m->ports->clear();
        for (const SerialPort &port : ports) {
            const QString path =
                QString::fromLocal8Bit(port.path.data(), static_cast<qsizetype>(port.path.size()));
            QString label = QString::fromStdString(port.label());
            // Its line hung up: it stays named, so the user sees which port went.
            if (port.gone)
                label = tr("%1 (gone)").arg(label);
            QString tip = label.toHtmlEscaped();
            if (label != path)
                tip += QStringLiteral("<br>") + path.toHtmlEscaped();
            if (!port.byId.empty())
                tip += QStringLiteral("<br>") + QString::fromStdString(port.byId).toHtmlEscaped();
            m->ports->addItem(label, path);
            m->ports->setItemData(
                m->ports->count() - 1,
                QStringLiteral("<p style='white-space:pre'>") + tip + QStringLiteral("</p>"),
                Qt::ToolTipRole);
        }
        // The box is narrow; its list is as wide as its longest entry, description and all.
        int widest = 0;
        for (int i = 0; i < m->ports->count(); ++i)
            widest = std::max(
                widest, m->ports->view()->fontMetrics().horizontalAdvance(m->ports->itemText(i)));
        m->ports->view()->setMinimumWidth(widest + kPortListMargin);
        m->ports->setCurrentIndex(select >= 0 ? select : -1);
        if (select == kTypedText)
            m->ports->setEditText(typed);
        else if (select < 0)
            m->ports->setEditText(QString());
    }
    const int index = m->ports->currentIndex();
    m->ports->setToolTip(index >= 0 ? m->ports->itemData(index, Qt::ToolTipRole).toString()
                                    : QString());
    m_portPicked = select >= 0 && picked;
    emit portsShown();
}

int MainWindow::shownPort() const
{
    const int index = m->ports->currentIndex();
    if (index >= 0 && m->ports->itemData(index).isValid() &&
        m->ports->currentText() == m->ports->itemText(index))
        return index;
    return m->ports->currentText().isEmpty() ? kNoPort : kTypedText;
}

bool MainWindow::portPicked() const
{
    return m_portPicked && shownPort() >= 0;
}

}  // namespace cid::ui
