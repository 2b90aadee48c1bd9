/*
 * Checks how parked answers are handed out and how their texts are streamed. The first two tests
 * park answers of one or more parts and collect them by id and index, covering repeats, wrong ids
 * and the limit on pending answers. The device tests read a finished text in uneven steps, then
 * one that a second thread is still writing.
 */
#include "bulk_answers.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <set>
#include <thread>

using nolvara::BulkAnswers;
using nolvara::BulkText;

namespace {
BulkAnswers::Text finished(const char* text) { return std::make_shared<BulkText>(text); }
std::vector<BulkAnswers::Text> texts(std::initializer_list<const char*> items) {
  std::vector<BulkAnswers::Text> out;
  for (const char* item : items) out.push_back(finished(item));
  return out;
}
// "gone" stands for a null result, so no part may have that text. Only the ready bytes are taken.
std::string collected(BulkAnswers& answers, const QString& id, std::size_t part) {
  auto text = answers.collect(id, part);
  if (!text) return "gone";
  const BulkText::View view = text->view();
  return std::string(view.data, view.ready);
}
}  // namespace

TEST(BulkAnswers, EachPartIsCollectedExactlyOnce) {
  BulkAnswers answers;
  const QString a = answers.park(texts({"[1]"}));
  const QString b = answers.park(texts({"skeleton", "strings"}));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 32);
  EXPECT_EQ(collected(answers, b, 1), "strings") << "parts in any order";
  EXPECT_EQ(collected(answers, b, 1), "gone") << "no replay of a collected part";
  EXPECT_EQ(collected(answers, b, 2), "gone");
  EXPECT_EQ(collected(answers, b, 0), "skeleton");
  EXPECT_EQ(collected(answers, b, 0), "gone");
  // A wrong index must not use up the answer: part 0 is still there on the next line.
  EXPECT_EQ(collected(answers, a, 1), "gone");
  EXPECT_EQ(collected(answers, a, 0), "[1]");
  // An id of the right length that park() did not return.
  EXPECT_EQ(collected(answers, QStringLiteral("0123456789abcdef0123456789abcdef"), 0), "gone");
  EXPECT_EQ(collected(answers, QString(), 0), "gone");
}

TEST(BulkAnswers, UncollectedAnswersDoNotPileUp) {
  BulkAnswers answers;
  const QString first = answers.park(texts({"first"}));
  std::set<QString> ids;
  // One answer more than the limit in total. These have two parts each, so the limit has to count
  // answers, not parts.
  for (std::size_t i = 0; i < BulkAnswers::kMaxPending; ++i) ids.insert(answers.park(texts({"later", "more"})));
  EXPECT_EQ(ids.size(), BulkAnswers::kMaxPending);
  EXPECT_EQ(collected(answers, first, 0), "gone") << "the oldest uncollected answer is dropped";
  // C++ does not fix which of the two calls runs first; either order gives the same text, as parts
  // may be collected in any order.
  for (const auto& id : ids) EXPECT_EQ(collected(answers, id, 0) + collected(answers, id, 1), "latermore");
}

TEST(BulkTextDevice, ServesAFinishedTextInAnyReadSizes) {
  std::string text(100'000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  nolvara::BulkTextDevice device(std::make_shared<BulkText>(text));
  EXPECT_EQ(device.bytesAvailable(), static_cast<qint64>(text.size()));
  QByteArray read;
  // Sizes run 1, 4, 13, 40 and so on. If each read is filled, the last asks for 88573 bytes with
  // 55719 left, which covers a short read too.
  for (qint64 chunk = 1; !device.atEnd(); chunk = chunk * 3 + 1) read += device.read(chunk);
  EXPECT_EQ(read.toStdString(), text);
  EXPECT_TRUE(device.read(10).isEmpty());
}

// A worker writes the text in steps while the device, on this thread, hands out every byte
// once it is final, and ends only when the writer has finished.
TEST(BulkTextDevice, ServesATextWhileItIsBeingWritten) {
  int argc = 1;
  char name[] = "nolvara_shell_tests";
  char* argv[] = {name, nullptr};
  // The signals below depend on events being processed, which needs an application object.
  QCoreApplication app(argc, argv);

  constexpr std::size_t kSize = 1 << 20, kStep = 4096;
  auto text = std::make_shared<BulkText>();
  text->reserve(kSize);
  nolvara::BulkTextDevice device(text);
  QByteArray read;
  bool ended = false;
  QObject::connect(&device, &QIODevice::readyRead, [&] { read += device.readAll(); });
  QObject::connect(&device, &QIODevice::readChannelFinished, [&] {
    // Takes what is left, in case the end is announced with bytes still unread.
    read += device.readAll();
    ended = true;
  });
  EXPECT_FALSE(device.atEnd());
  EXPECT_EQ(device.read(10), QByteArray()) << "nothing is final yet";

  std::thread writer([&] {
    std::string& buffer = text->buffer();
    for (std::size_t i = 0; i < kSize; ++i) {
      buffer += static_cast<char>('0' + i % 10);
      // After 4096 bytes only 2048 are published. The last call stops 2048 short of the end, so
      // those bytes become final through finish() alone.
      if ((i + 1) % kStep == 0) text->publish(i + 1 - kStep / 2);  // some written bytes are not final yet
      // Four short pauses, one every 262144 bytes, give the reader a chance to run in between.
      if (i % (64 * kStep) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    text->finish();
  });
  QElapsedTimer waited;
  waited.start();
  while (!ended && waited.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Joined before the assertion, which returns from the test on failure: destroying a thread that
  // is still joinable ends the whole process.
  writer.join();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(device.atEnd());
  ASSERT_EQ(read.size(), static_cast<qsizetype>(kSize));
  // 997 shares no factor with 10, so the samples go through all ten digits.
  for (std::size_t i = 0; i < kSize; i += 997) ASSERT_EQ(read[static_cast<qsizetype>(i)], '0' + static_cast<char>(i % 10)) << i;
}
