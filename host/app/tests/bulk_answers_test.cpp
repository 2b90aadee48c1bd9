#include "bulk_answers.hpp"

#include <gtest/gtest.h>

#include <set>

using nolvara::BulkAnswers;

namespace {
std::vector<std::string> texts(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }
std::string collected(BulkAnswers& answers, const QString& id, std::size_t part) {
  auto text = answers.collect(id, part);
  return text ? *text : "gone";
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
  EXPECT_EQ(collected(answers, a, 1), "gone");
  EXPECT_EQ(collected(answers, a, 0), "[1]");
  EXPECT_EQ(collected(answers, QStringLiteral("0123456789abcdef0123456789abcdef"), 0), "gone");
  EXPECT_EQ(collected(answers, QString(), 0), "gone");
}

TEST(BulkAnswers, UncollectedAnswersDoNotPileUp) {
  BulkAnswers answers;
  const QString first = answers.park(texts({"first"}));
  std::set<QString> ids;
  for (std::size_t i = 0; i < BulkAnswers::kMaxPending; ++i) ids.insert(answers.park(texts({"later", "more"})));
  EXPECT_EQ(ids.size(), BulkAnswers::kMaxPending);
  EXPECT_EQ(collected(answers, first, 0), "gone") << "the oldest uncollected answer is dropped";
  for (const auto& id : ids) EXPECT_EQ(collected(answers, id, 0) + collected(answers, id, 1), "latermore");
}

TEST(BulkTextDevice, ServesTheWholeTextInAnyReadSizesAndSeeks) {
  std::string text(100'000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  nolvara::BulkTextDevice device(std::make_shared<const std::string>(text));
  EXPECT_EQ(device.size(), static_cast<qint64>(text.size()));
  QByteArray read;
  for (qint64 chunk = 1; !device.atEnd(); chunk = chunk * 3 + 1) read += device.read(chunk);
  EXPECT_EQ(read.toStdString(), text);
  EXPECT_TRUE(device.read(10).isEmpty());
  ASSERT_TRUE(device.seek(99'990));
  EXPECT_EQ(device.readAll().toStdString(), text.substr(99'990));
  EXPECT_FALSE(device.seek(100'001));
}
