#include "ui/tailmemo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace cid::ui {

namespace {
bool endsRow(QChar ch)
{
    return ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator;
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

}  // namespace cid::ui
