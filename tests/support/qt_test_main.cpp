// Entry point of test programs that need a Qt event loop: the QCoreApplication is created
// first, on the main thread, so that tests can post to it and process its events.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
