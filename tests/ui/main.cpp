// The widget tests run on a real QApplication. Without a display (CI, and the build's own
// listing of the tests) they use Qt's offscreen platform.

#include <QApplication>

#include <gtest/gtest.h>

#include "ui/skin.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    cid::ui::applySkin(app); // the fonts and look the program runs with
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
