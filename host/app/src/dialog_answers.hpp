#pragma once
// Scripted dialog answers for automated runs: when NOLVARA_DIALOG_ANSWERS names a file, every
// folder or file dialog takes the next unused line of that file instead of showing itself
// (a path, or an empty line for "cancelled"). The file is read again at every dialog, so a
// test can append answers while the program runs.

#include <QString>

#include <mutex>
#include <optional>

namespace nolvara {

class DialogAnswers {
 public:
  explicit DialogAnswers(QString file);

  // The file named by NOLVARA_DIALOG_ANSWERS, or nullopt when the variable is unset or empty.
  static std::optional<QString> fileFromEnvironment();

  // The next unused answer: a path, or nullopt for cancel (an empty line, or no line left).
  std::optional<QString> next();

 private:
  QString file_;
  std::mutex mutex_;
  int used_ = 0;
};

}  // namespace nolvara
