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

#include "ui/textcodec.h"

namespace cid::ui {

namespace {

constexpr int kBaseFontPx = 11;
constexpr int kHelpFontPx = 13;
constexpr int kCaptionFontPx = 17;

bool endsRow(QChar ch)
{
    return ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator;
}

// The captions stay as they are; where one does not fit its place in the window's sans face, a
// condensed face and then smaller sizes take over, down to three pixels less.
template <typename Fits>
QFont fittingFont(const QFont &base, int pixelSize, Fits fits)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    if (fits(font))
        return font;
    QFont condensed = font;
    condensed.setFamily(QStringLiteral("DejaVu Sans Condensed"));
    for (int px = pixelSize; px >= pixelSize - 3; --px) {
        condensed.setPixelSize(px);
        if (fits(condensed))
            return condensed;
    }
    return condensed;
}

// A caption fits its button when it clears the frame by two pixels on either side.
bool captionFits(const QPushButton *button, const QFont &font, const QString &caption)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = caption;
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return QFontMetrics(font).horizontalAdvance(caption) <= contents.width() - 4;
}

// One face for the row of buttons, so that they read alike, chosen for every caption each of
// them may carry.
void fitButtonFont(const QFont &base, std::initializer_list<QPushButton *> buttons,
                   std::initializer_list<const char *> captions)
{
    const QFont font = fittingFont(base, kBaseFontPx, [&](const QFont &candidate) {
        for (QPushButton *button : buttons) {
            for (const char *caption : captions) {
                if (!captionFits(button, candidate, QString::fromUtf8(caption)))
                    return false;
            }
        }
        return true;
    });
    for (QPushButton *button : buttons)
        button->setFont(font);
}

QPushButton *makeButton(QWidget *parent, const char *name, const char *caption, QRect place)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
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
    label->adjustSize();
    return label;
}

TailMemo *makeMemo(QWidget *parent, const char *name, QRect place)
{
    auto *memo = new TailMemo(parent);
    memo->setObjectName(QString::fromUtf8(name));
    memo->setGeometry(place);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

}  // namespace

TailMemo::TailMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // An undo history would keep every trimmed row alive.
    setUndoRedoEnabled(false);
}

void TailMemo::appendLine(const QString &text)
{
    append(text, true);
}

void TailMemo::appendText(const QString &text)
{
    append(text, false);
}

void TailMemo::append(QStringView text, bool newRow)
{
    QTextDocument *doc = document();
    QScrollBar *bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    const int top = bar->value();

    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    bool fresh = doc->isEmpty();
    if (text.size() > kMaxChars) {
        // Everything before the newest kMaxChars characters would be trimmed at once anyway.
        text = text.last(kMaxChars);
        if (text.front().isLowSurrogate())
            text = text.sliced(1);
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        fresh = true;
    }

    QString rows;
    rows.reserve(text.size() + text.size() / kMaxRowChars + 2);
    int column = fresh ? 0 : doc->lastBlock().length() - 1;
    if (newRow && !fresh) {
        rows += u'\n';
        column = 0;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (endsRow(ch)) {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            rows += u'\n';
            column = 0;
            continue;
        }
        if (column >= kMaxRowChars && !ch.isLowSurrogate()) {
            rows += u'\n';
            column = 0;
        }
        rows += ch;
        ++column;
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(rows);
    cursor.endEditBlock();
    // The trim is an edit of its own: in one edit with the append, Qt would go over every row
    // in between, which made each append cost as much as the whole memo.
    const int droppedLines = trimFront(cursor);

    if (atEnd)
        bar->setValue(bar->maximum());
    else
        bar->setValue(top - droppedLines);
}

int TailMemo::trimFront(QTextCursor &cursor)
{
    QTextDocument *doc = document();
    int cut = 0;
    const int extraRows = doc->blockCount() - kMaxRows;
    if (extraRows > 0)
        cut = doc->findBlockByNumber(extraRows).position();
    // characterCount() counts the end of the last row too, which is not text.
    cut = std::max(cut, doc->characterCount() - 1 - kMaxChars);
    if (cut <= 0)
        return 0;
    if (doc->characterAt(cut).isLowSurrogate())
        ++cut;
    const int droppedLines = doc->findBlock(cut).firstLineNumber();
    cursor.setPosition(0);
    cursor.setPosition(cut, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return droppedLines;
}

struct DebugPage::Widgets {
    const Codec &codec;
    QPushButton *btnClearReceived = nullptr;
    QPushButton *btnClearSent = nullptr;
    QPushButton *btnMonitor = nullptr;
    QPushButton *btnGuard = nullptr;
    TailMemo *received = nullptr;
    TailMemo *sent = nullptr;
};

DebugPage::DebugPage(const Codec &codec, QWidget *parent)
    : QWidget(parent), m(std::make_unique<Widgets>(Widgets{codec}))
{
    resize(903, 437);
    QFont base = font();
    base.setPixelSize(kBaseFontPx);
    setFont(base);

    m->btnClearReceived = makeButton(this, "btn_c_r", "Clear Received Data", {25, 15, 110, 25});
    m->btnClearSent = makeButton(this, "btn_c_s", "Clear Sent Data", {166, 15, 110, 25});
    m->btnMonitor = makeButton(this, "btn_monitor", "Stop Debug", {307, 15, 110, 25});
    fitButtonFont(base, {m->btnClearReceived, m->btnClearSent, m->btnMonitor},
                  {"Clear Received Data", "Clear Sent Data", "Stop Debug", "Start Debug"});
    // Switches the serial watch window; nothing ever shows this button.
    m->btnGuard = makeButton(this, "btn_guard", "btn_guard", {568, 16, 85, 25});
    m->btnGuard->hide();

    const QString help = QString::fromUtf8(
        "*This windows is for engineer debuging the communication between the GSM Converter "
        "and CMS Server. The GSM Converter will create\n"
        " connection to Server and send blank data to server, if the Server has not response, "
        "both of the windows will not display anything. once\n"
        " the Server response, the sent and receiced data will display.");
    const int helpLeft = 41;
    const QFont helpFont = fittingFont(base, kHelpFontPx, [&](const QFont &font) {
        const QFontMetrics metrics(font);
        return metrics.boundingRect(QRect(0, 0, 10000, 10000), 0, help).width() <=
               width() - helpLeft;
    });
    makeLabel(this, "lbl_help", help, {helpLeft, 46}, helpFont);

    QFont captionFont = base;
    captionFont.setPixelSize(kCaptionFontPx);
    makeLabel(this, "lbl_rec", QStringLiteral("GPRS Received Data:"), {25, 98}, captionFont);
    makeLabel(this, "lbl_sent", QStringLiteral("GPRS Sent Out Data:"), {477, 98}, captionFont);

    m->received = makeMemo(this, "mmo1", {25, 123, 425, 290});
    m->sent = makeMemo(this, "mmo2", {477, 123, 401, 290});

    connect(m->btnClearReceived, &QPushButton::clicked, this, &DebugPage::clearReceivedClicked);
    connect(m->btnClearSent, &QPushButton::clicked, this, &DebugPage::clearSentClicked);
    connect(m->btnMonitor, &QPushButton::clicked, this, &DebugPage::monitorClicked);
    connect(m->btnGuard, &QPushButton::clicked, this, &DebugPage::guardClicked);
}

DebugPage::~DebugPage() = default;

void DebugPage::appendReceived(BytesView line)
{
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
    m->btnMonitor->setText(utf8(caption));
}

QPlainTextEdit *DebugPage::receivedMemo() const
{
    return m->received;
}

QPlainTextEdit *DebugPage::sentMemo() const
{
    return m->sent;
}

}  // namespace cid::ui
