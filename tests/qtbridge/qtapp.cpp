/*
 * Makes the test program's one QCoreApplication on first call, with static arguments that outlive
 * it.
 */
#include "qtapp.h"

#include <QCoreApplication>

namespace cid::test {

QCoreApplication &qtApp()
{
    static int argc = 1;
    static char name[] = "cli_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace cid::test
