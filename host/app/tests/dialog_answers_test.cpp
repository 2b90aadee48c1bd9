/*
 * Exercises DialogAnswers, which hands out one line of an answer file per call to next(). Each
 * test writes the file in its own temporary folder and compares successive answers, because the
 * position in the file carries over between calls.
 */
#include "dialog_answers.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nolvara::DialogAnswers;

namespace {
void write(const QString& file, const QByteArray& content, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile f(file);
  ASSERT_TRUE(f.open(mode));
  f.write(content);
}
}  // namespace

TEST(DialogAnswers, TakesLinesInOrderWithEmptyLinesAsCancel) {
  QTemporaryDir dir;
  const QString file = dir.filePath("answers");
  // Lines two and four hold nothing but their line ending, so both cancel.
  write(file, "/tmp/a journal\n\r\n/tmp/Заметки\r\n\n");
  DialogAnswers answers(file);
  EXPECT_EQ(answers.next().value_or("-"), "/tmp/a journal");
  EXPECT_FALSE(answers.next().has_value());
  EXPECT_EQ(answers.next().value_or("-"), "/tmp/Заметки");
  EXPECT_FALSE(answers.next().has_value());
  EXPECT_FALSE(answers.next().has_value()) << "no line left means cancel";
}

TEST(DialogAnswers, ReadsTheFileAgainAtEveryDialog) {
  QTemporaryDir dir;
  const QString file = dir.filePath("answers");
  DialogAnswers answers(file);
  EXPECT_FALSE(answers.next().has_value()) << "a missing file cancels and uses up the first line";
  write(file, "/first\n/second");
  EXPECT_EQ(answers.next().value_or("-"), "/second");
  // The file now reads "/first\n/second\n/third\n"; two calls have gone by, so the third line is
  // due.
  write(file, "\n/third\n", QIODevice::Append);
  EXPECT_EQ(answers.next().value_or("-"), "/third") << "the unfinished last line was joined by the append";
  EXPECT_FALSE(answers.next().has_value());
}
