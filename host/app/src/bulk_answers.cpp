#include "bulk_answers.hpp"

#include <QRandomGenerator>

namespace nolvara {

QString BulkAnswers::park(QByteArray json) {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString id;
  for (quint32 w : words) id += QString::asprintf("%08x", w);
  std::lock_guard lock(mutex_);
  if (pending_.size() >= kMaxPending) pending_.pop_front();
  pending_.emplace_back(id, std::move(json));
  return id;
}

std::optional<QByteArray> BulkAnswers::collect(const QString& id) {
  std::lock_guard lock(mutex_);
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->first == id) {
      QByteArray json = std::move(it->second);
      pending_.erase(it);
      return json;
    }
  }
  return std::nullopt;
}

}  // namespace nolvara
