#pragma once
// Large command answers travel outside the message channel: the host parks the JSON text
// under a random one-shot id and the page fetches it as UTF-8 bytes from the program's own
// scheme. An id is good for exactly one fetch; nothing is ever served twice.

#include <QByteArray>
#include <QString>

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace nolvara {

class BulkAnswers {
 public:
  // Answers at least this long go through a fetch instead of the channel.
  static constexpr qsizetype kThreshold = 32 * 1024;
  // Answers the page never collected (it reloaded meanwhile) are dropped beyond this many.
  static constexpr std::size_t kMaxPending = 32;

  // Parks the text and returns its id. Safe from any thread.
  QString park(QByteArray json);
  // Hands out the text once; nullopt for an unknown or already collected id.
  std::optional<QByteArray> collect(const QString& id);

 private:
  std::mutex mutex_;
  std::deque<std::pair<QString, QByteArray>> pending_;
};

}  // namespace nolvara
