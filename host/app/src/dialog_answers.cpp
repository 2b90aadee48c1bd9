/*
 * Replays answers by position: the count of used lines lives in memory while the text is read
 * afresh, so lines already used must stay in the file.
 */
#include "dialog_answers.hpp"

#include <QFile>
#include <QList>

namespace nolvara {

DialogAnswers::DialogAnswers(QString file) : file_(std::move(file)) {}

std::optional<QString> DialogAnswers::fileFromEnvironment() {
  const QString file = qEnvironmentVariable("NOLVARA_DIALOG_ANSWERS");
  if (file.isEmpty()) return std::nullopt;
  return file;
}

std::optional<QString> DialogAnswers::next() {
  std::lock_guard lock(mutex_);
  QFile f(file_);
  if (!f.open(QIODevice::ReadOnly)) {
    // An unreadable file still uses up a turn: if the first call fails, the second takes line two.
    ++used_;
    return std::nullopt;
  }
  QList<QByteArray> lines = f.readAll().split('\n');
  // A final line end does not start another answer.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // The count also advances past the end, so a line appended later at a missed position is
  // skipped.
  const int index = used_++;
  if (index >= lines.size()) return std::nullopt;
  QByteArray line = lines.at(index);
  if (line.endsWith('\r')) line.chop(1);
  if (line.isEmpty()) return std::nullopt;
  return QString::fromUtf8(line);
}

}  // namespace nolvara
