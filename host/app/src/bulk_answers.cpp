#include "bulk_answers.hpp"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace nolvara {

QString BulkAnswers::park(std::vector<std::string> parts) {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString id;
  for (quint32 w : words) id += QString::asprintf("%08x", w);

  Parked parked{id, {}, parts.size()};
  for (auto& text : parts) parked.parts.push_back(std::make_shared<const std::string>(std::move(text)));

  std::lock_guard lock(mutex_);
  if (pending_.size() >= kMaxPending) pending_.pop_front();
  pending_.push_back(std::move(parked));
  return id;
}

BulkAnswers::Text BulkAnswers::collect(const QString& id, std::size_t part) {
  std::lock_guard lock(mutex_);
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->id != id) continue;
    if (part >= it->parts.size() || !it->parts[part]) return nullptr;
    Text text = std::move(it->parts[part]);
    it->parts[part] = nullptr;
    if (--it->left == 0) pending_.erase(it);
    return text;
  }
  return nullptr;
}

BulkTextDevice::BulkTextDevice(BulkAnswers::Text text, QObject* parent) : QIODevice(parent), text_(std::move(text)) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool BulkTextDevice::seek(qint64 pos) {
  if (pos < 0 || pos > size() || !QIODevice::seek(pos)) return false;
  offset_ = static_cast<std::size_t>(pos);
  return true;
}

qint64 BulkTextDevice::readData(char* data, qint64 maxSize) {
  if (offset_ >= text_->size()) return -1;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(maxSize), text_->size() - offset_);
  std::memcpy(data, text_->data() + offset_, n);
  offset_ += n;
  return static_cast<qint64>(n);
}

}  // namespace nolvara
