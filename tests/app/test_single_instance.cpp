/*
 * Tests a lock on a file path that lets only one holder at a time claim it. A second holder on the
 * same path sees another one running until the first is destroyed. A holder killed outright loses
 * its lock with its process. A lock file that cannot be created lets the program run anyway. The
 * default path is built in XDG_RUNTIME_DIR, or else falls back to a name ending in the user id.
 */
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

namespace hxt {
namespace {

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstEnds) {
  QTemporaryDir dir;
  const QString path = dir.filePath("HXT-8120.SEMAPHORE");
  {
    SingleInstance first(path);
    EXPECT_FALSE(first.another_is_running());
    // The second holder is refused even though it lives in the same process as the first.
    SingleInstance second(path);
    EXPECT_TRUE(second.another_is_running());
  }
  SingleInstance after(path);
  EXPECT_FALSE(after.another_is_running());
}

TEST(SingleInstance, LockIsDroppedWhenTheHoldingProcessDies) {
  QTemporaryDir dir;
  const QString path = dir.filePath("HXT-8120.SEMAPHORE");
  // The child writes 'y' only after it holds the lock, so the parent tests the lock only once it
  // is taken.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance held(path);
    char c = held.another_is_running() ? 'n' : 'y';
    (void)!write(ready[1], &c, 1);
    // The child holds the lock and sleeps until the parent kills it.
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_TRUE(SingleInstance(path).another_is_running());
  kill(child, SIGKILL);  // a crash: nothing unlocks on purpose
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(SingleInstance(path).another_is_running());
  close(ready[0]);
  close(ready[1]);
}

TEST(SingleInstance, UncreatableLockFileLetsTheProgramRun) {
  SingleInstance nowhere("/nonexistent-folder/HXT-8120.SEMAPHORE");
  EXPECT_FALSE(nowhere.another_is_running());
}

TEST(SingleInstance, DefaultPathPrefersTheRuntimeFolder) {
  QTemporaryDir dir;
  qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
  EXPECT_EQ(SingleInstance::default_lock_path("HXT-8120"), dir.filePath("HXT-8120.SEMAPHORE"));
  qputenv("XDG_RUNTIME_DIR", "/nonexistent-folder");
  const QString fallback = SingleInstance::default_lock_path("HXT-8120");
  EXPECT_TRUE(fallback.endsWith("HXT-8120.SEMAPHORE." + QString::number(getuid())))
      << fallback.toStdString();
}

}  // namespace
}  // namespace hxt
