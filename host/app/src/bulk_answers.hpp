#pragma once
// Large command answers travel outside the message channel: the host parks the answer's
// texts (one, or more for a split answer) under a random one-shot id, and the page fetches
// each as UTF-8 bytes from the program's own scheme at <id>/<part number>. Each part is good
// for exactly one fetch; nothing is ever served twice.

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nolvara {

class BulkAnswers {
 public:
  // Answers at least this long go through a fetch instead of the channel.
  static constexpr std::size_t kThreshold = 32 * 1024;
  // Answers the page never collected (it reloaded meanwhile) are dropped beyond this many.
  static constexpr std::size_t kMaxPending = 32;

  using Text = std::shared_ptr<const std::string>;

  // Parks the texts, moved in, and returns the id. Safe from any thread.
  QString park(std::vector<std::string> parts);
  // Hands out a part once; nullptr for an unknown id, a part out of range or one already
  // collected. An answer is forgotten once all its parts are collected.
  Text collect(const QString& id, std::size_t part);

 private:
  struct Parked {
    QString id;
    std::vector<Text> parts;  // a collected part is reset
    std::size_t left = 0;
  };
  std::mutex mutex_;
  std::deque<Parked> pending_;
};

// Serves a parked text in the engine's own read sizes, straight from the parked copy.
class BulkTextDevice : public QIODevice {
  Q_OBJECT
 public:
  explicit BulkTextDevice(BulkAnswers::Text text, QObject* parent = nullptr);
  bool isSequential() const override { return false; }
  qint64 size() const override { return static_cast<qint64>(text_->size()); }
  bool seek(qint64 pos) override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  BulkAnswers::Text text_;
  std::size_t offset_ = 0;
};

}  // namespace nolvara
