#pragma once

class QApplication;
class QWidget;

namespace cid::ui {

// The program's own look, the same on every desktop: the Fusion style, an 11-pixel sans as the
// base font, and the style sheet stored in the program.
void applySkin(QApplication &app);

// Makes the pictures and the skin stored in the program available (once; any thread that owns
// the application may call it).
void ensureResources();

// Buttons whose caption does not fit at the skin's font get the condensed face of the same
// size, then a smaller size, down to 9 pixels: the texts stay as they are.
void fitButtonTexts(QWidget *root);

} // namespace cid::ui
