#include "ui/skin.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyleFactory>

#include "ui/mnemonics.h"

// The pictures and the style sheet are compiled into this library; a static library's
// resources are registered by hand.
static void registerResources()
{
    Q_INIT_RESOURCE(ui);
}

namespace cid::ui {

void ensureResources()
{
    static const bool registered = (registerResources(), true);
    (void)registered;
}

void applySkin(QApplication &app)
{
    ensureResources();
    app.setStyle(QStyleFactory::create("Fusion"));
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    app.setFont(font);
    QFile skin(":/cidconf/skin.qss");
    if (skin.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(skin.readAll()));
}

void fitButtonTexts(QWidget *root)
{
    // The skin's padding and border take this much of a button's width.
    constexpr int kFrame = 2 * 3 + 2;
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        const auto fits = [b](const QFont &f) {
            return QFontMetrics(f).horizontalAdvance(withoutMnemonic(b->text())) + kFrame <=
                   b->width();
        };
        QFont font = b->font();
        if (fits(font))
            continue;
        font.setFamily("DejaVu Sans Condensed");
        while (!fits(font) && font.pixelSize() > 9)
            font.setPixelSize(font.pixelSize() - 1);
        b->setFont(font);
    }
}

} // namespace cid::ui
