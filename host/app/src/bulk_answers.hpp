#pragma once
// Large command answers travel outside the message channel: the host parks the answer's
// texts under a random one-shot id, and the page fetches each as UTF-8 bytes from the
// program's own scheme at <id>/<part number>. Each part is good for exactly one fetch;
// nothing is ever served twice. A text may still be being written by a worker while the page
// reads it: the page then gets its bytes as they become final.

#include <QIODevice>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nolvara {

// One text of a parked answer, written by one thread and read by others.
class BulkText {
 public:
  BulkText() = default;
  explicit BulkText(std::string finished);

  // Writer side. reserve() fixes the room of the text before anything is published, so that
  // its bytes never move; publish(n) makes the first n bytes readable; finish() all of them.
  std::string& buffer() { return text_; }
  void reserve(std::size_t capacity);
  void publish(std::size_t ready);
  void finish();
  // For a text that is written in one piece at the end.
  void finishWith(std::string text);

  struct View {
    const char* data = nullptr;
    std::size_t ready = 0;
    bool finished = false;
  };
  View view() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
  View view_;
};

class BulkAnswers {
 public:
  // Answers at least this long go through a fetch instead of the channel.
  static constexpr std::size_t kThreshold = 32 * 1024;
  // Answers the page never collected (it reloaded meanwhile) are dropped beyond this many, and
  // once they have waited this long (the page collects an answer as soon as it is told of it).
  static constexpr std::size_t kMaxPending = 32;
  static constexpr std::chrono::seconds kMaxWait{30};

  using Text = std::shared_ptr<BulkText>;

  // Parks the texts and returns the id. Safe from any thread.
  QString park(std::vector<Text> parts);
  // Hands out a part once; nullptr for an unknown id, a part out of range or one already
  // collected. An answer is forgotten once all its parts are collected.
  Text collect(const QString& id, std::size_t part);
  // Gives up a part that will never be asked for, as if it had been collected.
  void forget(const QString& id, std::size_t part);

 private:
  struct Parked {
    QString id;
    std::chrono::steady_clock::time_point since;
    std::vector<Text> parts;  // a collected part is reset
    std::size_t left = 0;
  };
  std::mutex mutex_;
  std::deque<Parked> pending_;
};

// Serves a parked text to the web engine straight from the parked copy, in the engine's own
// read sizes, and while it is still being written, as its bytes become final.
class BulkTextDevice : public QIODevice {
  Q_OBJECT
 public:
  explicit BulkTextDevice(BulkAnswers::Text text, QObject* parent = nullptr);
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  bool atEnd() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  void poll();

  BulkAnswers::Text text_;
  std::size_t offset_ = 0;
  std::size_t seen_ = 0;
  QTimer poll_;
};

}  // namespace nolvara
