#include "ui/tailmemo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace cid::ui {

namespace {
bool endsRow(QChar ch)
{
    return ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator;
}

// When a row's text came, and whether the row only goes on with the line of the row before it
// (a long line broken at kMaxRowChars).
struct RowTime : QTextBlockUserData {
    RowTime(qint64 when, bool goesOn) : msecs(when), continues(goesOn) {}
    qint64 msecs;
    bool continues;
};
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
    // For each row the append starts, whether it goes on with a broken line.
    std::vector<bool> continues;
    if (fresh)
        continues.push_back(false);
    int column = fresh ? 0 : doc->lastBlock().length() - 1;
    if (newRow && !fresh) {
        rows += u'\n';
        continues.push_back(false);
        column = 0;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (endsRow(ch)) {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            rows += u'\n';
            continues.push_back(false);
            column = 0;
            continue;
        }
        if (column >= kMaxRowChars && !ch.isLowSurrogate()) {
            rows += u'\n';
            continues.push_back(true);
            column = 0;
        }
        rows += ch;
        ++column;
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(rows);
    cursor.endEditBlock();
    // The rows the append started are the last ones; a row it went on with keeps its own time.
    const qint64 now = m_clock().toMSecsSinceEpoch();
    QTextBlock row = doc->lastBlock();
    for (auto i = continues.rbegin(); i != continues.rend() && row.isValid(); ++i) {
        row.setUserData(new RowTime(now, *i));
        row = row.previous();
    }
    // The trim is an edit of its own: in one edit with the append, Qt would go over every row
    // in between, which made each append cost as much as the whole memo.
    const int droppedLines = trimFront(cursor);

    if (atEnd)
        bar->setValue(bar->maximum());
    else
        bar->setValue(top - droppedLines);
}

QString TailMemo::timedText() const
{
    QString text;
    for (QTextBlock row = document()->begin(); row.isValid(); row = row.next()) {
        const auto *time = static_cast<const RowTime *>(row.userData());
        if (time && time->continues && !text.isEmpty()) {
            text.chop(1);  // the line goes on
        } else if (time) {
            text += QDateTime::fromMSecsSinceEpoch(time->msecs)
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                    u' ';
        }
        text += row.text() + u'\n';
    }
    // An empty memo is one empty row with no time.
    return text == u"\n" ? QString() : text;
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

}  // namespace cid::ui
