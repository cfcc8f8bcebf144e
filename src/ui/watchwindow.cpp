#include "ui/watchwindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/tailmemo.h"
#include "ui/mnemonics.h"
#include "ui/textcodec.h"

namespace cid::ui {

namespace {

constexpr int kBaseFontPx = 11;
// The longest byte sequence of one character in the code pages we offer (GB18030) is four: up
// to three bytes at the end of a batch may be a character still waiting for its last byte.
constexpr int kMaxIncomplete = 3;
// The send text and its echo hold a whole hexadecimal frame as people write one: the largest
// frame the link sends at once (kHexSendLimit bytes) as "0x41, " takes six characters a byte.
// Only that byte limit refuses a frame; the boxes never cut one short.
constexpr int kSendTextLength = 400000;

bool isReserved(QChar ch)
{
    return ch.unicode() - Codec::kReservedBase < 256u;
}

// How many characters at the end of a decoded batch may read differently once the bytes after
// them are there: a CR (a LF may follow), or the start of a character whose bytes did not all
// come yet, which decodes to reserved characters, one per byte.
qsizetype unsettledTail(const QString &text, BytesView bytes)
{
    if (!bytes.empty() && bytes.back() == '\r' && text.endsWith(u'\r'))
        return 1;
    qsizetype count = 0;
    while (count < kMaxIncomplete && count < text.size() &&
           isReserved(text[text.size() - 1 - count]))
        ++count;
    return count;
}

template <typename Widget>
Widget *place(Widget *widget, const char *name, QRect geometry)
{
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

struct WatchWindow::Widgets {
    explicit Widgets(const Codec &c) : codec(c) {}

    const Codec &codec;
    QGroupBox *grp1 = nullptr;
    QLineEdit *edt1 = nullptr;
    QLineEdit *edt2 = nullptr;
    QLineEdit *edt3 = nullptr;
    QLineEdit *edt4 = nullptr;
    QPushButton *btn1 = nullptr;
    QPushButton *btn2 = nullptr;
    QPushButton *btn3 = nullptr;
    QPushButton *btn4 = nullptr;
    QCheckBox *chkDel1 = nullptr;
    QCheckBox *chkDel2 = nullptr;
    TailMemo *log = nullptr;
    TailMemo *reply = nullptr;

    QTimer flushTimer;
    // The reply memo is filled when someone can see it: a hidden window keeps the last reply
    // as bytes until it is shown or its memo is asked for.
    Bytes replyBytes;
    bool replyShown = true;
    Bytes pending;  // received since the last flush
    Bytes carry;    // the unsettled end of the last flush, shown with the next one
};

WatchWindow::WatchWindow(const Codec &codec, QWidget *parent)
    : QWidget(parent), m(std::make_unique<Widgets>(codec))
{
    // A window of its own even when it has a parent; it is created hidden and stays so until
    // someone shows it.
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("串口接收观察"));
    setFixedSize(655, 441);
    QFont base = font();
    base.setPixelSize(kBaseFontPx);
    setFont(base);

    m->grp1 = place(new QGroupBox(this), "grp1", {0, 0, 655, 441});
    QWidget *box = m->grp1;

    m->edt1 = place(new QLineEdit(QStringLiteral("01 0203 0afe"), box), "edt1", {16, 20, 250, 21});
    m->btn1 = place(new QPushButton(withMnemonic(tr("copy"), 'C'), box), "btn1", {274, 18, 75, 25});
    m->edt2 = place(new QLineEdit(QStringLiteral("edt2"), box), "edt2", {357, 20, 282, 21});

    m->btn3 = place(new QPushButton(withMnemonic(tr("send"), 'S'), box), "btn3", {16, 50, 75, 25});
    m->chkDel1 = place(new QCheckBox(withMnemonic(tr("hex_format"), 'F'), box), "chk_del1",
                       {99, 52, 110, 21});
    m->btn2 =
        place(new QPushButton(withMnemonic(tr("opencom"), 'O'), box), "btn2", {274, 50, 75, 25});
    m->edt4 = place(new QLineEdit(QStringLiteral("com2"), box), "edt4", {357, 52, 137, 21});
    m->edt3 = place(new QLineEdit(QStringLiteral("edt3"), box), "edt3", {502, 52, 137, 21});
    m->edt1->setMaxLength(kSendTextLength);
    m->edt2->setMaxLength(kSendTextLength);

    m->log = place(new TailMemo(box), "mmo1", {16, 86, 623, 210});
    m->btn4 =
        place(new QPushButton(withMnemonic(tr("clear_mmo1"), 'L'), box), "btn4", {16, 304, 85, 25});
    m->chkDel2 = place(new QCheckBox(withMnemonic(tr("hex_display"), 'D'), box), "chk_del2",
                       {109, 306, 110, 21});
    m->reply = place(new TailMemo(box), "mmo2", {16, 338, 623, 91});

    m->flushTimer.setSingleShot(true);
    m->flushTimer.setInterval(kLogFlushMs);
    connect(&m->flushTimer, &QTimer::timeout, this, &WatchWindow::flushLog);

    connect(m->btn1, &QPushButton::clicked, this, &WatchWindow::copyClicked);
    connect(m->btn3, &QPushButton::clicked, this, &WatchWindow::sendClicked);
    connect(m->btn2, &QPushButton::clicked, this, &WatchWindow::opencomClicked);
    connect(m->btn4, &QPushButton::clicked, this, [this] {
        clearLog();
        emit clearClicked();
    });
}

WatchWindow::~WatchWindow() = default;

bool WatchWindow::hexDisplay() const
{
    return m->chkDel2->isChecked();
}

void WatchWindow::appendLog(BytesView text)
{
    m->pending.append(text);
    if (m->pending.size() >= kLogFlushBytes)
        flushLog();
    else if (!m->flushTimer.isActive())
        m->flushTimer.start();
}

void WatchWindow::flushLog()
{
    m->flushTimer.stop();
    if (m->pending.empty() && m->carry.empty())
        return;
    // Without new bytes the carried end has waited a whole flush for its completion: it is
    // shown as it stands.
    const bool settle = m->pending.empty();
    Bytes bytes;
    bytes.swap(m->carry);
    bytes += m->pending;
    m->pending.clear();

    QString text = toQt(m->codec, bytes);
    if (!settle) {
        const qsizetype unsettled = unsettledTail(text, bytes);
        if (unsettled > 0) {
            m->carry = bytes.substr(bytes.size() - static_cast<std::size_t>(unsettled));
            text.chop(unsettled);
            m->flushTimer.start();
        }
    }
    if (text.isEmpty())
        return;
    m->log->appendText(text);
    emit logFlushed();
}

void WatchWindow::clearLog()
{
    m->flushTimer.stop();
    m->pending.clear();
    m->carry.clear();
    m->log->clear();
}

void WatchWindow::setReply(BytesView text)
{
    if (text.size() > kReplyDecodeBytes)
        text = text.substr(text.size() - kReplyDecodeBytes);
    // A fresh copy each time: a flood's reply must not leave its capacity behind.
    Bytes(text).swap(m->replyBytes);
    m->replyShown = false;
    if (isVisible())
        showReply();
}

void WatchWindow::showReply() const
{
    if (m->replyShown)
        return;
    m->replyShown = true;
    m->reply->clear();
    m->reply->appendText(toQt(m->codec, m->replyBytes));
    Bytes().swap(m->replyBytes);
}

void WatchWindow::showEvent(QShowEvent *event)
{
    showReply();
    QWidget::showEvent(event);
}

void WatchWindow::setEcho(BytesView text)
{
    m->edt2->setText(toQt(m->codec, text));
}

Bytes WatchWindow::sendText() const
{
    return fromQt(m->codec, m->edt1->text());
}

bool WatchWindow::hexFormat() const
{
    return m->chkDel1->isChecked();
}

QPlainTextEdit *WatchWindow::receiveLog() const
{
    return m->log;
}

QPlainTextEdit *WatchWindow::replyMemo() const
{
    showReply();
    return m->reply;
}

}  // namespace cid::ui
