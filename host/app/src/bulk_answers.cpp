/*
 * Passes large texts from a writing thread to a reader that may start before the text is complete.
 * BulkText publishes a view, the data pointer, the count of ready bytes and a finished flag, under
 * its mutex. BulkAnswers parks the parts of an answer under a random id and gives each part out
 * once. BulkTextDevice then polls the view and copies out what is ready until the text is finished
 * and fully read.
 */
#include "bulk_answers.hpp"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace nolvara {

BulkText::BulkText(std::string finished) { finishWith(std::move(finished)); }

void BulkText::reserve(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  text_.reserve(capacity);
  // Readers copy through this pointer after releasing the lock, so the text must stay within the
  // reserved capacity while it is being written; growing beyond it would move the bytes.
  view_.data = text_.data();
}

void BulkText::publish(std::size_t ready) {
  std::lock_guard lock(mutex_);
  view_.ready = std::min(ready, text_.size());
}

void BulkText::finish() {
  std::lock_guard lock(mutex_);
  view_ = {text_.data(), text_.size(), true};
}

void BulkText::finishWith(std::string text) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
  view_ = {text_.data(), text_.size(), true};
}

BulkText::View BulkText::view() const {
  std::lock_guard lock(mutex_);
  return view_;
}

QString BulkAnswers::park(std::vector<Text> parts) {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QString id;
  for (quint32 w : words) id += QString::asprintf("%08x", w);

  // Counted before `parts` is moved into the entry; collect counts it down to know when the entry
  // is used up.
  const std::size_t count = parts.size();
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  while (!pending_.empty() && (pending_.size() >= kMaxPending || now - pending_.front().since > kMaxWait)) pending_.pop_front();
  pending_.push_back({id, now, std::move(parts), count});
  return id;
}

BulkAnswers::Text BulkAnswers::collect(const QString& id, std::size_t part) {
  std::lock_guard lock(mutex_);
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->id != id) continue;
    if (part >= it->parts.size() || !it->parts[part]) return nullptr;
    Text text = std::move(it->parts[part]);
    it->parts[part] = nullptr;
    // With two parts the count goes 2, 1, 0 and the entry is erased at 0. `text` was moved out
    // before that, so it survives the erasure.
    if (--it->left == 0) pending_.erase(it);
    return text;
  }
  return nullptr;
}

void BulkAnswers::forget(const QString& id, std::size_t part) { collect(id, part); }

BulkTextDevice::BulkTextDevice(BulkAnswers::Text text, QObject* parent) : QIODevice(parent), text_(std::move(text)) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  // The writer is a worker that knows nothing of this device: look for new bytes often.
  poll_.setInterval(1);
  connect(&poll_, &QTimer::timeout, this, &BulkTextDevice::poll);
  // Also for a text already finished: the engine may wait to be told that bytes are there.
  poll_.start();
}

void BulkTextDevice::poll() {
  const BulkText::View view = text_->view();
  // Signals only when the count has grown, so an idle writer causes no repeated readyRead.
  if (view.ready > seen_) {
    seen_ = view.ready;
    emit readyRead();
  }
  if (view.finished) {
    poll_.stop();
    emit readChannelFinished();
  }
}

qint64 BulkTextDevice::bytesAvailable() const {
  return static_cast<qint64>(text_->view().ready - offset_) + QIODevice::bytesAvailable();
}

bool BulkTextDevice::atEnd() const {
  const BulkText::View view = text_->view();
  return view.finished && offset_ >= view.ready && QIODevice::bytesAvailable() == 0;
}

qint64 BulkTextDevice::readData(char* data, qint64 maxSize) {
  const BulkText::View view = text_->view();
  // 0 means nothing to read yet and keeps the stream open; -1 ends it, so it is returned only once
  // the text is finished.
  if (offset_ >= view.ready) return view.finished ? -1 : 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(maxSize), view.ready - offset_);
  std::memcpy(data, view.data + offset_, n);
  offset_ += n;
  return static_cast<qint64>(n);
}

}  // namespace nolvara
