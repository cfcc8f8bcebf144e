/*
 * Builds the GPRS Debug page at fixed pixel places (three visible buttons and a hidden one, a help
 * label, two captions, two tail memos) and passes the MonitorView calls on to the memos and the
 * monitor button. Fonts are chosen by measuring: the button row shares one face that fits every
 * caption on every button, and the help label keeps its size or condenses and shrinks until its
 * widest line fits the page. The engine's monitor caption is kept in Widgets, so setMonitorCaption
 * and setMonitorAvailable can come in either order.
 */
#include "ui/debugpage.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <initializer_list>

#include "ui/mnemonics.h"
#include "ui/textcodec.h"

namespace cid::ui {

namespace {

// Pixel sizes of the page and its buttons, of the help text, and of the two memo captions.
constexpr int kBaseFontPx = 11;
constexpr int kHelpFontPx = 13;
constexpr int kCaptionFontPx = 17;

// The captions stay as they are; where one does not fit its place in the window's sans face, a
// condensed face and then smaller sizes take over, down to three pixels less.
template <typename Fits>
QFont fittingFont(const QFont &base, int pixelSize, Fits fits)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    // The window's own face at full size is tried first; only when that misses does the condensed
    // face take over.
    if (fits(font))
        return font;
    QFont condensed = font;
    condensed.setFamily(QStringLiteral("DejaVu Sans Condensed"));
    // Example: pixelSize 11 tries the condensed face at 11, 10, 9 and 8, four tries in all.
    for (int px = pixelSize; px >= pixelSize - 3; --px) {
        condensed.setPixelSize(px);
        if (fits(condensed))
            return condensed;
    }
    // When no size fits, the last face tried, condensed at pixelSize - 3, is used anyway.
    return condensed;
}

// A caption fits its button when it clears the frame by two pixels on either side.
bool captionFits(const QPushButton *button, const QFont &font, const QString &caption)
{
    QStyleOptionButton option;
    option.initFrom(button);
    // The caption is measured as it is shown, without its access-key marking.
    option.text = withoutMnemonic(caption);
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // Example: a contents rectangle 100 px wide leaves 96 px for the caption's advance.
    return QFontMetrics(font).horizontalAdvance(option.text) <= contents.width() - 4;
}

// One face for the row of buttons, so that they read alike, chosen for every caption each of
// them may carry.
void fitButtonFont(const QFont &base, std::initializer_list<QPushButton *> buttons,
                   std::initializer_list<QString> captions)
{
    // The check fails at the first caption that misses on any button, so the face chosen is the
    // first, in fittingFont's order, that every pairing of button and caption allows.
    const QFont font = fittingFont(base, kBaseFontPx, [&](const QFont &candidate) {
        for (QPushButton *button : buttons) {
            for (const QString &caption : captions) {
                if (!captionFits(button, candidate, caption))
                    return false;
            }
        }
        return true;
    });
    for (QPushButton *button : buttons)
        button->setFont(font);
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, QRect place)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    return button;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QPoint at,
                  const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setFont(font);
    label->move(at);
    // Only the position is given, so the label is sized to its text in the font just set.
    label->adjustSize();
    return label;
}

TailMemo *makeMemo(QWidget *parent, const char *name, QRect place)
{
    auto *memo = new TailMemo(parent);
    memo->setObjectName(QString::fromUtf8(name));
    memo->setGeometry(place);
    // With the vertical bar always shown, the text's width stays the same whether or not the memo
    // has filled up.
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

// The monitor button's caption, whichever it shows, with its access key.
QString monitorText(const QString &caption)
{
    // Each caption the monitor button shows gets 'S' as its access key.
    return withMnemonic(caption, 'S');
}

}  // namespace

struct DebugPage::Widgets {
    explicit Widgets(const Codec &c) : codec(c) {}

    const Codec &codec;
    QPushButton *btnClearReceived = nullptr;
    QPushButton *btnClearSent = nullptr;
    QPushButton *btnMonitor = nullptr;
    QPushButton *btnGuard = nullptr;
    // Kept even while the button reads "Start Debug", so that the caption can come back when a
    // port opens.
    QString monitorCaption;  // the engine's, shown while a port is open
    bool monitorAvailable = false;
    TailMemo *received = nullptr;
    TailMemo *sent = nullptr;
    QLabel *sentCaption = nullptr;
};

DebugPage::DebugPage(const Codec &codec, QWidget *parent)
    : QWidget(parent), m(std::make_unique<Widgets>(codec))
{
    // The drawn size; setExtraRoom hands out whatever room the window has beyond it.
    resize(903, 437);
    QFont base = font();
    base.setPixelSize(kBaseFontPx);
    setFont(base);

    const QString clearReceived = withMnemonic(tr("Clear Received Data"), 'R');
    const QString clearSent = withMnemonic(tr("Clear Sent Data"), 'D');
    m->btnClearReceived = makeButton(this, "btn_c_r", clearReceived, {25, 15, 110, 25});
    m->btnClearSent = makeButton(this, "btn_c_s", clearSent, {166, 15, 110, 25});
    m->btnMonitor =
        makeButton(this, "btn_monitor", monitorText(tr("Stop Debug")), {307, 15, 110, 25});
    // Until the engine sends a caption of its own, "Stop Debug" is the one shown once a port is
    // open.
    m->monitorCaption = m->btnMonitor->text();
    // The monitor button's later captions come from the engine, in its own translation; ours
    // stand for them here, which is as near as the page can know them.
    fitButtonFont(
        base, {m->btnClearReceived, m->btnClearSent, m->btnMonitor},
        {clearReceived, clearSent, monitorText(tr("Stop Debug")), monitorText(tr("Start Debug"))});
    // Switches the serial watch window; nothing ever shows this button, so its caption is
    // no text for the user.
    m->btnGuard = makeButton(this, "btn_guard", QStringLiteral("btn_guard"), {568, 16, 85, 25});
    m->btnGuard->hide();

    const QString help =
        tr("*This windows is for engineer debuging the communication between the GSM Converter "
           "and CMS Server. The GSM Converter will create\n"
           " connection to Server and send blank data to server, if the Server has not response, "
           "both of the windows will not display anything. once\n"
           " the Server response, the sent and receiced data will display.");
    const int helpLeft = 41;
    // The help text carries its own line breaks, so the bounding rectangle measures its widest
    // line, which must fit between helpLeft and the right edge of the 903 px page set above.
    const QFont helpFont = fittingFont(base, kHelpFontPx, [&](const QFont &font) {
        const QFontMetrics metrics(font);
        return metrics.boundingRect(QRect(0, 0, 10000, 10000), 0, help).width() <=
               width() - helpLeft;
    });
    makeLabel(this, "lbl_help", help, {helpLeft, 46}, helpFont);

    QFont captionFont = base;
    captionFont.setPixelSize(kCaptionFontPx);
    makeLabel(this, "lbl_rec", tr("GPRS Received Data:"), {25, 98}, captionFont);
    m->sentCaption = makeLabel(this, "lbl_sent", tr("GPRS Sent Out Data:"), {477, 98}, captionFont);

    m->received = makeMemo(this, "mmo1", {25, 123, 425, 290});
    m->sent = makeMemo(this, "mmo2", {477, 123, 401, 290});

    connect(m->btnClearReceived, &QPushButton::clicked, this, &DebugPage::clearReceivedClicked);
    connect(m->btnClearSent, &QPushButton::clicked, this, &DebugPage::clearSentClicked);
    connect(m->btnMonitor, &QPushButton::clicked, this, &DebugPage::monitorClicked);
    connect(m->btnGuard, &QPushButton::clicked, this, &DebugPage::guardClicked);
    // The page starts with no port open, so the button is disabled and reads "Start Debug".
    setMonitorAvailable(false);
}

DebugPage::~DebugPage() = default;

void DebugPage::setExtraRoom(QSize more)
{
    // Example: more = (101, 40) gives left = 50. The received memo widens by 50, the sent caption
    // and memo move 50 to the right, and the sent memo widens by 51. Both memos grow 40 taller.
    const int left = more.width() / 2;
    m->received->setGeometry(25, 123, 425 + left, 290 + more.height());
    m->sentCaption->move(477 + left, 98);
    m->sent->setGeometry(477 + left, 123, 401 + more.width() - left, 290 + more.height());
}

void DebugPage::appendReceived(BytesView line)
{
    // Each line is decoded with the page's codec before it is added, and the same holds for the
    // sent memo.
    m->received->appendLine(toQt(m->codec, line));
}

void DebugPage::appendSent(BytesView line)
{
    m->sent->appendLine(toQt(m->codec, line));
}

void DebugPage::clearReceived()
{
    m->received->clear();
}

void DebugPage::clearSent()
{
    m->sent->clear();
}

void DebugPage::setMonitorCaption(const std::string &caption)
{
    // The engine's caption is UTF-8. While no port is open it is only stored, and the button keeps
    // showing "Start Debug".
    m->monitorCaption = monitorText(utf8(caption));
    if (m->monitorAvailable)
        m->btnMonitor->setText(m->monitorCaption);
}

void DebugPage::setMonitorAvailable(bool available)
{
    m->monitorAvailable = available;
    m->btnMonitor->setEnabled(available);
    m->btnMonitor->setText(available ? m->monitorCaption : monitorText(tr("Start Debug")));
}

TailMemo *DebugPage::receivedMemo() const
{
    return m->received;
}

TailMemo *DebugPage::sentMemo() const
{
    return m->sent;
}

void DebugPage::setClock(const std::function<QDateTime()> &clock)
{
    m->received->setClock(clock);
    m->sent->setClock(clock);
}

}  // namespace cid::ui
