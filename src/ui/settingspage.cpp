#include "ui/settingspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <array>
#include <functional>

#include "base/defaults.h"
#include "base/unitlimits.h"
#include "profile/profile.h"
#include "ui/mnemonics.h"
#include "ui/textcodec.h"
#include "ui/unittextvalidator.h"

namespace cid::ui {

namespace {

constexpr int kNumbers = 5;  // alarm telephone numbers
constexpr int kColumns = 8;  // event types, one flag bit each
constexpr int kAccountLength = 4;

// The fonts of the page. The page is placed to the pixel, so every text gets a pixel size and a
// family whose widths we know: DejaVu Sans is on every Linux desktop we support, and its
// condensed face takes the few texts that would not fit, or would run into their neighbours, in
// the regular one.
QFont pixelFont(int pixels, bool condensed = false)
{
    QFont font(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

// Edit1KeyPress: the account number is four hexadecimal digits without "A", which Contact ID
// uses to send the digit 0. Only typed characters are judged; keys that type none (caret and focus
// moves, Delete) pass, and Ctrl with a letter types a control character, so copy, cut and paste
// by keyboard do nothing here.
bool Edit1KeyPress(const QKeyEvent &key, const QLineEdit &box)
{
    switch (key.key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            break;
    }
    const bool control = (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    if (control && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
        return false;
    const QString typed = key.text();
    if (typed.isEmpty())
        return true;
    if (control)
        return false;
    for (const QChar c : typed) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letter = c >= QLatin1Char('B') && c <= QLatin1Char('F');
        if (!digit && !letter)
            return false;
    }
    const qsizetype kept = box.text().size() - box.selectedText().size();
    return kept + typed.size() <= kAccountLength;
}

// An edit box of the page: reports a click once the toolkit has placed the caret and a focus
// move to another control, runs a key filter when it has one, and keeps its text when a masked
// box switches to clear text for editing.
class PageBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    std::function<void()> clicked;
    std::function<void()> exited;
    std::function<bool(const QKeyEvent &, const QLineEdit &)> keyFilter;  // false: discard

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (keyFilter && !keyFilter(*event, *this)) {
            event->accept();
            return;
        }
        if (startsMaskedEdit(*event))
            unmaskKeepingText(*event);
        QLineEdit::keyPressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLineEdit::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            clicked)
            clicked();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        // Another window taking over, or the box's own context menu, leaves the box the focus
        // control of the page: that is no exit.
        const Qt::FocusReason reason = event->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && exited)
            exited();
    }

private:
    // Qt empties a PasswordEchoOnEdit box on the key that switches it to clear text; our boxes
    // hold device settings that the user edits in place, so the switch must not lose them.
    bool startsMaskedEdit(const QKeyEvent &event) const
    {
        return echoMode() == QLineEdit::PasswordEchoOnEdit && !isReadOnly() && !text().isEmpty() &&
               displayText() != text() && !event.text().isEmpty() &&
               !(event.modifiers() & Qt::ControlModifier);
    }

    void unmaskKeepingText(QKeyEvent &event)
    {
        const QString kept = text();
        const int cursor = cursorPosition();
        const int selStart = selectionStart();
        const int selLength = selectionLength();
        const QSignalBlocker quiet(this);
        QLineEdit::keyPressEvent(&event);  // switches to clear text, emptying the box
        setText(kept);
        if (selStart < 0)
            setCursorPosition(cursor);
        else if (cursor == selStart)
            setSelection(selStart + selLength, -selLength);
        else
            setSelection(selStart, selLength);
    }
};

QFrame *makePanel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(geometry);
    return panel;
}

// A text sized to itself at a pixel position, so that no font can clip it.
QLabel *makeLabel(QWidget *panel, const QString &text, const QFont &font, int x, int y,
                  Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new QLabel(panel);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setText(text);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->adjustSize();
    label->move(x, y);
    return label;
}

// A caption beside a box, centred on the box's height.
QLabel *makeCaption(QWidget *panel, const QString &text, int x, QWidget &box)
{
    QLabel *label = makeLabel(panel, text, pixelFont(13), x, 0);
    label->move(x, box.y() + (box.height() - label->height()) / 2);
    label->setBuddy(&box);
    return label;
}

}  // namespace

struct SettingsPage::Widgets {
    explicit Widgets(const Codec &c) : codec(c) {}

    const Codec &codec;
    std::array<PageBox *, kSettingsBoxCount> boxes{};
    std::array<QCheckBox *, kNumbers * kColumns> ticks{};
    QComboBox *cbb1 = nullptr;
    // Set by the first click into one of the caret-rule boxes, cleared when one of them loses
    // the focus: only the first click of a visit puts the caret at the start.
    bool caretplaced = false;

    PageBox *at(SettingsBox b) const { return boxes[static_cast<std::size_t>(b)]; }
};

SettingsPage::SettingsPage(const Codec &codec, QWidget *parent)
    : QWidget(parent), m(std::make_unique<Widgets>(codec))
{
    resize(903, 437);
    setFont(pixelFont(11));

    constexpr int kBoxHeight = 21;
    Widgets *const w = m.get();

    // Makes an edit box; with caretRule, the first click of a visit puts the caret at the start
    // (edt_newpin's own rule is set below; the port boxes and Edit1 have none).
    const auto makeBox = [w](QWidget *panel, SettingsBox id, const char *name, int x, int y,
                             int width, bool caretRule) {
        auto *box = new PageBox(panel);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(x, y, width, kBoxHeight);
        if (caretRule) {
            box->clicked = [w, box] {
                if (w->caretplaced)
                    return;
                box->setCursorPosition(0);
                w->caretplaced = true;
            };
            box->exited = [w] { w->caretplaced = false; };
        }
        w->boxes[static_cast<std::size_t>(id)] = box;
        return box;
    };

    // Button strip.
    QFrame *pnl8 = makePanel(this, "pnl8", QRect(0, 0, 903, 38));
    auto *btn1 = new QPushButton(withMnemonic(tr("Read Settings"), 'R'), pnl8);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(43, 7, 85, 25);
    auto *btn2 = new QPushButton(withMnemonic(tr("Save Settings"), 'S'), pnl8);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setGeometry(153, 7, 85, 25);
    connect(btn1, &QPushButton::clicked, this, &SettingsPage::readClicked);
    connect(btn2, &QPushButton::clicked, this, &SettingsPage::saveClicked);

    // GPRS access.
    QFrame *pnl9 = makePanel(this, "pnl9", QRect(0, 38, 256, 203));
    makeLabel(pnl9, tr("*Please Contact you GSM Operator to\n get the GPRS Parameters"),
              pixelFont(11), 8, 10);
    constexpr int kGprsBoxX = 112;
    // The captions of these tables are marked for the translation tools where they are written
    // and translated where they are shown.
    const struct {
        SettingsBox id;
        const char *name;
        const char *caption;
        int y;
    } gprs[] = {
        {SettingsBox::edt_g_apn, "edt_g_apn", QT_TRANSLATE_NOOP("cid::ui::SettingsPage", "APN:"),
         64},
        {SettingsBox::edt_g_usr, "edt_g_usr",
         QT_TRANSLATE_NOOP("cid::ui::SettingsPage", "User Name:"), 104},
        {SettingsBox::edt_g_pwd, "edt_g_pwd",
         QT_TRANSLATE_NOOP("cid::ui::SettingsPage", "User Password:"), 144},
    };
    for (const auto &row : gprs) {
        PageBox *box = makeBox(pnl9, row.id, row.name, kGprsBoxX, row.y, 134, true);
        makeCaption(pnl9, tr(row.caption), 8, *box);
    }

    // Alarm numbers and their SMS event ticks.
    QFrame *pnl1 = makePanel(this, "pnl1", QRect(256, 38, 647, 203));
    makeLabel(pnl1, tr("Alarm Numbers"), pixelFont(13), 66, 4);
    constexpr std::array<int, kColumns> kTickX = {218, 268, 319, 369, 419, 469, 520, 570};
    constexpr std::array<int, kNumbers> kRowY = {24, 52, 80, 108, 136};
    const std::array<QString, kColumns> headings = {
        tr("Alarm"),  tr("Supervision"), tr("Trouble"),   tr("Open"),
        tr("Bypass"), tr("Test"),        tr("GPRS Fail"), tr("DC Loss"),
    };
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    for (int k = 0; k < kColumns; ++k) {
        QLabel *heading = makeLabel(pnl1, headings[static_cast<std::size_t>(k)],
                                    pixelFont(10, true), 0, 9, Qt::AlignHCenter);
        heading->move(kTickX[static_cast<std::size_t>(k)] + indicator / 2 - heading->width() / 2,
                      9);
    }
    for (int n = 1; n <= kNumbers; ++n) {
        const int y = kRowY[static_cast<std::size_t>(n - 1)];
        const auto id = static_cast<SettingsBox>(static_cast<int>(SettingsBox::edt_alrno1) + n - 1);
        const QByteArray name = "edt_alrno" + QByteArray::number(n);
        PageBox *box = makeBox(pnl1, id, name.constData(), 66, y, 121, true);
        makeCaption(pnl1, tr("Tel No.%1:").arg(n), 6, *box);
        for (int k = 1; k <= kColumns; ++k) {
            auto *tick = new QCheckBox(pnl1);
            tick->setObjectName(QStringLiteral("chk_del%1_%2").arg(n).arg(k));
            // A tick has no caption of its own: its row and column name it.
            const QString tickName =
                tr("Tel No.%1 — %2").arg(n).arg(headings[static_cast<std::size_t>(k - 1)]);
            tick->setAccessibleName(tickName);
            tick->setToolTip(tr("%1: an SMS goes to this number for such events").arg(tickName));
            tick->setGeometry(kTickX[static_cast<std::size_t>(k - 1)], y, indicator + 4,
                              kBoxHeight);
            m->ticks[static_cast<std::size_t>((n - 1) * kColumns + k - 1)] = tick;
        }
    }
    makeLabel(pnl1, tr("*Tick it stands for will send SMS to you once the event occurrence"),
              pixelFont(11), 66, 170);

    // The bottom row's three panels are 27 pixels wider together than the page: the access
    // and server panels keep their widths and the output panel, whose texts are the shortest,
    // gives up the difference.
    constexpr int kRowTop = 241;
    constexpr int kRowHeight = 179;

    // Access: device password, account number, SIM PINs.
    QFrame *pnl2 = makePanel(this, "pnl2", QRect(0, kRowTop, 345, kRowHeight));
    constexpr int kAccessBoxX = 134;
    PageBox *passcode =
        makeBox(pnl2, SettingsBox::edt_passcode, "edt_passcode", kAccessBoxX, 8, 120, true);
    makeCaption(pnl2, tr("Nexo Password:"), 8, *passcode);
    makeLabel(pnl2, tr("*4 digits only,Default is 5820"), pixelFont(11), 8, 32);

    PageBox *account = makeBox(pnl2, SettingsBox::Edit1, "Edit1", kAccessBoxX, 52, 120, false);
    makeCaption(pnl2, tr("Account Number:"), 8, *account);
    account->keyFilter = Edit1KeyPress;
    // Every other way in (paste, drag and drop, a text set from outside) keeps the first four
    // characters, as typing does; what a paste or a drop brings must then be characters the
    // key filter would have let through (the box's validator, below).
    account->setMaxLength(kAccountLength);
    // Input methods would type around the key filter; the account is hexadecimal digits only.
    account->setAttribute(Qt::WA_InputMethodEnabled, false);
    QLabel *accountHint =
        makeLabel(pnl2,
                  tr("*Must be set to 4 bits,if set to replace the alarm host Account Number,\n"
                     "if not set,continue to use the alarm host Account Number"),
                  pixelFont(10, true), 0, 76, Qt::AlignHCenter);
    accountHint->move((pnl2->width() - accountHint->width()) / 2, 76);

    PageBox *oldpin =
        makeBox(pnl2, SettingsBox::edt_oldpin, "edt_oldpin", kAccessBoxX, 110, 120, true);
    makeCaption(pnl2, tr("Simcard PIN Code:"), 8, *oldpin);
    makeLabel(pnl2, tr("*if disabled PIN Code,then no need to enter digits"), pixelFont(11), 8,
              134);

    // The new PIN travels with the record and the profile but is never shown.
    PageBox *newpin =
        makeBox(pnl2, SettingsBox::edt_newpin, "edt_newpin", kAccessBoxX, 152, 120, false);
    newpin->clicked = [newpin] { newpin->setCursorPosition(0); };
    newpin->exited = [w] { w->caretplaced = false; };
    makeCaption(pnl2, tr("Newpin:"), 8, *newpin)->hide();
    newpin->hide();

    // Outputs and protocol type.
    QFrame *pnl3 = makePanel(this, "pnl3", QRect(345, kRowTop, 253, kRowHeight));
    makeLabel(pnl3, tr("Output Name,e.g:Arm/Disarm."), pixelFont(13), 8, 6);
    PageBox *rname1 = makeBox(pnl3, SettingsBox::edt_rname1, "edt_rname1", 116, 27, 129, true);
    makeCaption(pnl3, tr("Output Name 1:"), 8, *rname1);
    PageBox *rname2 = makeBox(pnl3, SettingsBox::edt_rname2, "edt_rname2", 116, 52, 129, true);
    makeCaption(pnl3, tr("Output Name 2:"), 8, *rname2);
    QLabel *protocolCaption = makeLabel(pnl3, tr("Protocol Type: "), pixelFont(13), 8, 78);
    m->cbb1 = new QComboBox(pnl3);
    m->cbb1->setObjectName(QStringLiteral("cbb1"));
    m->cbb1->setGeometry(8, 96, 237, 22);
    // The list's two items are the only values: typed text neither becomes an item nor selects
    // one, and nothing reads it.
    m->cbb1->setEditable(true);
    m->cbb1->setInsertPolicy(QComboBox::NoInsert);
    m->cbb1->setCompleter(nullptr);
    // The combo box picks the item whose text matches the typed text on Return and when it loses
    // the focus; the typed text is never to choose anything.
    QObject::disconnect(m->cbb1->lineEdit(), &QLineEdit::returnPressed, m->cbb1, nullptr);
    QObject::disconnect(m->cbb1->lineEdit(), &QLineEdit::editingFinished, m->cbb1, nullptr);
    m->cbb1->addItem(tr("SIA standard DC – 05 to SIA DC-07/09"));
    m->cbb1->addItem(tr("Reserved"));
    m->cbb1->setCurrentIndex(0);
    protocolCaption->setBuddy(m->cbb1);
    makeLabel(pnl3,
              tr("*Default is:\n"
                 "Alarm Host PSTN Protocol: SIA DC-05;\n"
                 "GPRS Protocol:SIA DC-09-2007 or \n"
                 "                               SIA DC-09-2012"),
              pixelFont(11), 8, 122);

    // Monitoring servers.
    QFrame *pnl4 = makePanel(this, "pnl4", QRect(598, kRowTop, 305, kRowHeight));
    const struct {
        SettingsBox ip;
        const char *ipName;
        SettingsBox port;
        const char *portName;
        const char *heading;
        const char *caption;
        int y;
    } servers[] = {
        {SettingsBox::edt_gip1, "edt_gip1", SettingsBox::edt_port1, "edt_port1",
         QT_TRANSLATE_NOOP("cid::ui::SettingsPage", "CMS Server 1:"),
         QT_TRANSLATE_NOOP("cid::ui::SettingsPage", "Server IP/DNS :"), 6},
        {SettingsBox::edt_gip2, "edt_gip2", SettingsBox::edt_port2, "edt_port2",
         QT_TRANSLATE_NOOP("cid::ui::SettingsPage", "CMS Server 2:"),
         QT_TRANSLATE_NOOP("cid::ui::SettingsPage", "Server IP/DNS:"), 56},
    };
    for (const auto &server : servers) {
        makeLabel(pnl4, tr(server.heading), pixelFont(13), 8, server.y);
        PageBox *ip = makeBox(pnl4, server.ip, server.ipName, 112, server.y + 20, 100, true);
        makeCaption(pnl4, tr(server.caption), 8, *ip);
        PageBox *port = makeBox(pnl4, server.port, server.portName, 254, server.y + 20, 46, false);
        makeCaption(pnl4, tr("Port:"), 218, *port);
        // Both rows have the same captions: the server's heading tells them apart.
        const QString heading =
            tr(server.heading).remove(QLatin1Char(':')).remove(QChar(0xFF1A)).trimmed();
        ip->setAccessibleName(tr("%1 — Server IP/DNS").arg(heading));
        port->setAccessibleName(tr("%1 — Port").arg(heading));
    }
    makeLabel(pnl4,
              tr("*if setup both of Servers,then it will transmit data \n"
                 " to both CMS centers."),
              pixelFont(12, true), 8, 116);

    // Secrets show masked except while being edited.
    for (int b = 0; b < kSettingsBoxCount; ++b) {
        if (isSecretBox(static_cast<SettingsBox>(b)))
            m->at(static_cast<SettingsBox>(b))->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    }

    // Each box takes, typed, pasted or dropped, only what could become a value the unit holds,
    // and says in its tooltip what that is.
    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const auto id = static_cast<SettingsBox>(b);
        PageBox *box = m->at(id);
        box->setValidator(new UnitTextValidator(
            *box, codec,
            [id](BytesView bytes) {
                if (boxAccepts(id, bytes))
                    return QValidator::Acceptable;
                return boxMayBecome(id, bytes) ? QValidator::Intermediate : QValidator::Invalid;
            },
            QValidator::Intermediate));
        box->setToolTip(utf8(boxRuleText(id)));
    }

    setText(SettingsBox::edt_passcode, defaultDevicePassword());
    setText(SettingsBox::edt_port1, "1234");
    setText(SettingsBox::edt_port2, "1234");

    // A difference or input-problem mark goes when the user changes the control; a change from
    // a read or a load does not take it (those clear all the marks).
    const auto unmark = [](QWidget &control) {
        setDifferenceMark(control, false);
        setInputProblem(control, QString());
    };
    for (PageBox *box : m->boxes)
        connect(box, &QLineEdit::textEdited, box, [box, unmark] { unmark(*box); });
    for (QCheckBox *tick : m->ticks)
        connect(tick, &QCheckBox::clicked, tick, [tick, unmark] { unmark(*tick); });
    connect(m->cbb1, &QComboBox::activated, m->cbb1, [this, unmark] { unmark(*m->cbb1); });
    // The same user changes are what a write or a profile save has yet to keep.
    for (PageBox *box : m->boxes)
        connect(box, &QLineEdit::textEdited, this, &SettingsPage::edited);
    for (QCheckBox *tick : m->ticks)
        connect(tick, &QCheckBox::clicked, this, &SettingsPage::edited);
    connect(m->cbb1, &QComboBox::activated, this, &SettingsPage::edited);
}

namespace {

// The control's own tooltip while a problem's text stands in its place.
constexpr char kOwnToolTip[] = "ownToolTip";

void repolish(QWidget &control)
{
    // A style sheet picks up a changed property only when polished again.
    control.style()->unpolish(&control);
    control.style()->polish(&control);
    control.update();
}

}  // namespace

void setInputProblem(QWidget &control, const QString &why)
{
    const bool on = !why.isEmpty();
    const bool was = hasInputProblem(control);
    if (!was && !on)
        return;
    const QString own = was ? control.property(kOwnToolTip).toString() : control.toolTip();
    if (on) {
        control.setProperty(kOwnToolTip, own);
        control.setToolTip(own.isEmpty() ? why : why + QLatin1Char('\n') + own);
    } else {
        control.setToolTip(own);
        control.setProperty(kOwnToolTip, QVariant());
    }
    control.setProperty(kInputProblemProperty, on);
    if (was != on)
        repolish(control);
}

bool hasInputProblem(const QWidget &control)
{
    return control.property(kInputProblemProperty).toBool();
}

void SettingsPage::clearInputProblems()
{
    for (PageBox *box : m->boxes)
        setInputProblem(*box, QString());
    for (QCheckBox *tick : m->ticks)
        setInputProblem(*tick, QString());
    setInputProblem(*m->cbb1, QString());
}

QStringList SettingsPage::markLoadProblems(const std::vector<std::string> &missing,
                                           const std::vector<std::string> &outOfRange)
{
    clearInputProblems();
    const auto mark = [this](const std::string &name, const QString &why) {
        const profile::ProfileElement element = profile::profileElement(name);
        if (element.box)
            setInputProblem(*m->at(*element.box), why);
        for (int k = 1; element.tickNumber > 0 && k <= kColumns; ++k)
            setInputProblem(*tickBox(element.tickNumber, k), why);
        if (element.protocol)
            setInputProblem(*m->cbb1, why);
    };
    for (const std::string &name : missing)
        mark(name, tr("The profile has no <%1>.").arg(QString::fromStdString(name)));
    for (const std::string &name : outOfRange)
        mark(name, tr("The profile's <%1> is out of range.").arg(QString::fromStdString(name)));

    // A profile holds no account number and never sets the new PIN: those boxes show what they
    // showed before.
    QStringList breaking;
    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const auto id = static_cast<SettingsBox>(b);
        PageBox *box = m->at(id);
        if (id == SettingsBox::Edit1 || id == SettingsBox::edt_newpin || hasInputProblem(*box) ||
            boxAccepts(id, text(id)))
            continue;
        setInputProblem(*box, tr("The profile's value breaks this box's rule."));
        breaking << utf8(boxCaptionText(id));
    }
    return breaking;
}

void setDifferenceMark(QWidget &control, bool on)
{
    if (hasDifferenceMark(control) == on)
        return;
    control.setProperty(kDifferenceProperty, on);
    repolish(control);
}

bool hasDifferenceMark(const QWidget &control)
{
    return control.property(kDifferenceProperty).toBool();
}

void SettingsPage::clearDifferenceMarks()
{
    for (PageBox *box : m->boxes)
        setDifferenceMark(*box, false);
    for (QCheckBox *tick : m->ticks)
        setDifferenceMark(*tick, false);
    setDifferenceMark(*m->cbb1, false);
}

SettingsPage::~SettingsPage()
{
    // The boxes outlive the page's own state by a moment; they must not report into it then.
    for (PageBox *box : m->boxes) {
        box->clicked = nullptr;
        box->exited = nullptr;
    }
}

Bytes SettingsPage::text(SettingsBox b) const
{
    return fromQt(m->codec, m->at(b)->text());
}

void SettingsPage::setText(SettingsBox b, BytesView text)
{
    QLineEdit *box = m->at(b);
    box->setText(toQt(m->codec, text));
    // Show the start of a text longer than the box, as a freshly filled box does.
    box->setCursorPosition(0);
}

bool SettingsPage::tick(int number, int column) const
{
    const QCheckBox *box = tickBox(number, column);
    return box != nullptr && box->isChecked();
}

void SettingsPage::setTick(int number, int column, bool on)
{
    if (QCheckBox *box = tickBox(number, column))
        box->setChecked(on);
}

int SettingsPage::protocolIndex() const
{
    return m->cbb1->currentIndex();
}

void SettingsPage::setProtocolIndex(int index)
{
    m->cbb1->setCurrentIndex(index >= 0 && index < m->cbb1->count() ? index : -1);
}

std::optional<Unencodable> SettingsPage::findUnencodable() const
{
    for (int b = 0; b < kSettingsBoxCount; ++b) {
        const PageBox *box = m->at(static_cast<SettingsBox>(b));
        const std::optional<QString> character = unencodableCharacter(m->codec, box->text());
        if (!character)
            continue;
        // The caption as the user reads it beside the box, without its colon.
        QString caption = box->objectName();
        for (const QLabel *label : findChildren<QLabel *>()) {
            if (label->buddy() == box) {
                caption = label->text().trimmed();
                while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QChar(0xFF1A)))
                    caption = caption.chopped(1).trimmed();
                break;
            }
        }
        return Unencodable{tr("the box \"%1\"").arg(caption), *character};
    }
    return std::nullopt;
}

QLineEdit *SettingsPage::box(SettingsBox b) const
{
    return m->at(b);
}

QCheckBox *SettingsPage::tickBox(int number, int column) const
{
    if (number < 1 || number > kNumbers || column < 1 || column > kColumns)
        return nullptr;
    return m->ticks[static_cast<std::size_t>((number - 1) * kColumns + column - 1)];
}

QComboBox *SettingsPage::protocolBox() const
{
    return m->cbb1;
}

}  // namespace cid::ui
