/*
 * Checks the task queue of a thread and its pending quit. RunMessageLoop returns true when a quit
 * ended it and false when the queue merely ran dry. A pending quit would outlast its test, so each
 * test that posts one also runs the loop to use it up.
 */
#include "platform/automation/message_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(MessageLoop, RunsTasksInOrderUntilAQuit) {
  std::string trace;
  PostThreadTask([&] { trace += "a"; });
  PostThreadTask([&] {
    trace += "b";
    // "c" is already queued when this runs, so "d" lands behind it.
    PostThreadTask([&] { trace += "d"; }); // posted from inside: runs in the same loop
    PostQuitMessage(4);
  });
  PostThreadTask([&] { trace += "c"; });
  EXPECT_TRUE(IsQuitPosted() == false);
  int32_t code = 0;
  EXPECT_TRUE(RunMessageLoop(&code));
  EXPECT_EQ(trace, "abcd"); // the quit waits for the queue to run empty
  EXPECT_EQ(code, 4);
  EXPECT_FALSE(IsQuitPosted());
}

TEST(MessageLoop, AQueueThatRunsDryEndsTheLoopWithoutAQuit) {
  int ran = 0;
  PostThreadTask([&] { ++ran; });
  PostThreadTask(nullptr); // nothing to run
  EXPECT_FALSE(RunMessageLoop());
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(RunMessageLoop());
}

TEST(MessageLoop, ALaterQuitReplacesTheCode) {
  PostQuitMessage(1);
  PostQuitMessage(2);
  int32_t code = 0;
  EXPECT_TRUE(IsQuitPosted(&code));
  EXPECT_EQ(code, 2);
  // IsQuitPosted only looked; the quit is still there to end this loop.
  EXPECT_TRUE(RunMessageLoop(&code));
  EXPECT_EQ(code, 2);
}

TEST(MessageLoop, EachThreadHasItsOwnQueue) {
  PostQuitMessage(5);
  // Starts as true, so only the thread's own answer can make it false.
  bool otherSaw = true;
  std::thread other([&] { otherSaw = IsQuitPosted(); });
  other.join();
  EXPECT_FALSE(otherSaw);
  EXPECT_TRUE(RunMessageLoop());
}
