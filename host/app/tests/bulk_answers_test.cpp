#include "bulk_answers.hpp"

#include <gtest/gtest.h>

#include <set>

using nolvara::BulkAnswers;

TEST(BulkAnswers, EachAnswerIsCollectedExactlyOnce) {
  BulkAnswers answers;
  const QString a = answers.park("[1]");
  const QString b = answers.park("[2]");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 32);
  EXPECT_EQ(answers.collect(b).value_or("gone"), "[2]");
  EXPECT_FALSE(answers.collect(b).has_value()) << "no replay of a collected answer";
  EXPECT_EQ(answers.collect(a).value_or("gone"), "[1]");
  EXPECT_FALSE(answers.collect(QStringLiteral("0123456789abcdef0123456789abcdef")).has_value());
  EXPECT_FALSE(answers.collect(QString()).has_value());
}

TEST(BulkAnswers, UncollectedAnswersDoNotPileUp) {
  BulkAnswers answers;
  const QString first = answers.park("first");
  std::set<QString> ids;
  for (std::size_t i = 0; i < BulkAnswers::kMaxPending; ++i) ids.insert(answers.park("later"));
  EXPECT_EQ(ids.size(), BulkAnswers::kMaxPending);
  EXPECT_FALSE(answers.collect(first).has_value()) << "the oldest uncollected answer is dropped";
  for (const auto& id : ids) EXPECT_TRUE(answers.collect(id).has_value());
}
