#pragma once

// The one QCoreApplication of the test program, made on first use on the main thread.

class QCoreApplication;

namespace cid::test {

QCoreApplication &qtApp();

}  // namespace cid::test
