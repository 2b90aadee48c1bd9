// The scan (the body of `load` and of journal opening) and the body of `changed`.

#include "fs.hpp"
#include "text.hpp"
#include "tree.hpp"
#include "vault.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace nolvara::vault {

namespace {

// One entry file found by the listing, read later (possibly on another thread).
struct Job {
  std::uint32_t folder;
  std::uint32_t nameOffset;  // where the file name starts in `path`
  std::string path;          // kind folder, "/", file name
};

// Jobs travel from the listing to the readers in blocks, in scan order.
struct Block {
  static constexpr std::size_t kSize = 64;
  std::vector<Job> jobs;
  std::vector<FileRecord> records;
  std::optional<Failure> failure;  // the first failure among this block's jobs
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The listing hands out blocks; every thread, the listing one included once it is done, takes
// them in order and reads their files.
class Pipeline {
 public:
  explicit Pipeline(std::array<platform::Folder, 8>& readers) : readers_(readers) {}

  void publish(std::unique_ptr<Block> block) {
    {
      std::lock_guard lock(mutex_);
      blocks_.push_back(std::move(block));
    }
    ready_.notify_one();
  }

  void finishListing() {
    {
      std::lock_guard lock(mutex_);
      listingDone_ = true;
    }
    ready_.notify_all();
  }

  // True once some block has failed: nothing listed after it is needed.
  bool failedBefore(std::size_t index) const { return firstFailure_.load(std::memory_order_relaxed) < index; }

  // Reads blocks until none is left and the listing is over.
  void work() {
    try {
      for (;;) {
        Block* block;
        std::size_t index;
        {
          std::unique_lock lock(mutex_);
          ready_.wait(lock, [&] { return next_ < blocks_.size() || listingDone_; });
          if (next_ >= blocks_.size()) return;
          index = next_++;
          block = blocks_[index].get();
        }
        if (failedBefore(index)) continue;
        if (!read(*block)) lowerFailure(index);
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      next_ = blocks_.size();
      listingDone_ = true;
      ready_.notify_all();
    }
  }

  void rethrow() {
    if (error_) std::rethrow_exception(error_);
  }

  std::vector<std::unique_ptr<Block>>& blocks() { return blocks_; }
  std::size_t firstFailure() const { return firstFailure_.load(); }

 private:
  bool read(Block& block) {
    block.records.resize(block.jobs.size());
    for (std::size_t i = 0; i < block.jobs.size(); ++i) {
      Job& job = block.jobs[i];
      FileRecord& record = block.records[i];
      std::string_view name = std::string_view(job.path).substr(job.nameOffset);
      Status read = readers_[job.folder].read(name, record.text);
      if (!read) {
        block.failure = tree::completed(std::move(read).takeFailure(), job.path);
        return false;
      }
      if (!platform::isValidUtf8(record.text)) {
        block.failure = fail(std::string(kNotUtf8));
        return false;
      }
      record.hash.resize(64);
      platform::sha256HexInto(record.text, record.hash.data());
      record.path = std::move(job.path);
    }
    return true;
  }

  void lowerFailure(std::size_t index) {
    std::size_t seen = firstFailure_.load(std::memory_order_relaxed);
    while (index < seen && !firstFailure_.compare_exchange_weak(seen, index, std::memory_order_relaxed)) {
    }
  }

  std::array<platform::Folder, 8>& readers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t next_ = 0;
  bool listingDone_ = false;
  std::atomic<std::size_t> firstFailure_{kNone};
  std::exception_ptr error_;
};

unsigned chooseThreads(const ScanOptions& options) {
  unsigned threads = options.threads;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return threads;
}

}  // namespace

Result<std::vector<FileRecord>> scan(const Path& rootPath, const ScanOptions& options) {
  auto root = platform::Folder::openRoot(rootPath);
  if (!root) return std::move(root).takeFailure();
  std::array<platform::Folder, 8> readers;
  Pipeline pipeline(readers);
  const unsigned threads = chooseThreads(options);
  std::vector<std::jthread> pool;
  // Whatever happens, the readers learn that the listing is over (before the pool joins).
  struct FinishListing {
    Pipeline& pipeline;
    ~FinishListing() { pipeline.finishListing(); }
  } finishListing{pipeline};
  // The failure a one-by-one scan meets once it has read every file listed before it.
  std::optional<Failure> tail;
  auto block = std::make_unique<Block>();

  auto publish = [&] {
    pipeline.publish(std::move(block));
    block = std::make_unique<Block>();
    // Readers start with the first full block; journals smaller than a block stay on one thread.
    if (pool.empty() && threads > 1)
      for (unsigned t = 1; t < threads; ++t) pool.emplace_back([&] { pipeline.work(); });
  };

  for (std::uint32_t k = 0; k < kKindFolders.size(); ++k) {
    const std::string_view kind = kKindFolders[k];
    // Opened by handle without following a link: a kind folder that is a link gives "link".
    auto folder = root->child(kind);
    if (!folder) {
      tail = std::move(folder).takeFailure();
      break;
    }
    if (!*folder) continue;
    // Set before any block with this folder's files is published; readers only ever touch the
    // readers of folders listed before.
    readers[k] = std::move(**folder);

    Status listing = readers[k].list([&](const platform::DirEntry& entry) -> Status {
      if (!entry.nameIsText) return fail(std::string(kPath));
      if (entry.kind != platform::NodeKind::File || !text::endsWith(entry.name, ".md")) return done();
      if (!segmentAllowed(entry.name)) return fail(std::string(kPath));
      Job job;
      job.folder = k;
      job.nameOffset = static_cast<std::uint32_t>(kind.size() + 1);
      job.path.reserve(kind.size() + 1 + entry.name.size());
      job.path.append(kind).append(1, '/').append(entry.name);
      block->jobs.push_back(std::move(job));
      if (block->jobs.size() == Block::kSize) {
        publish();
        // Once an earlier file has failed, the rest of the listing cannot change the answer.
        if (pipeline.failedBefore(kNone)) return fail(std::string());
      }
      return done();
    });
    if (!listing) {
      tail = std::move(listing).takeFailure();
      break;
    }
  }
  if (!block->jobs.empty()) pipeline.publish(std::move(block));
  pipeline.finishListing();
  pipeline.work();
  for (auto& thread : pool) thread.join();
  pipeline.rethrow();

  auto& blocks = pipeline.blocks();
  if (std::size_t first = pipeline.firstFailure(); first != kNone) return std::move(*blocks[first]->failure);
  if (tail) return std::move(*tail);
  std::size_t count = 0;
  for (auto& b : blocks) count += b->records.size();
  std::vector<FileRecord> records;
  records.reserve(count);
  for (auto& b : blocks)
    for (auto& r : b->records) records.push_back(std::move(r));
  return records;
}

Result<std::vector<FileRecord>> changed(const Path& rootPath, const std::vector<std::string>& paths) {
  std::vector<FileRecord> records;
  if (paths.empty()) return records;
  auto root = platform::Folder::openRoot(rootPath);
  if (!root) return std::move(root).takeFailure();
  records.reserve(paths.size());
  for (const std::string& relative : paths) {
    if (!isEntryPathShape(relative)) return fail(std::string(kPath));
    std::size_t slash = relative.find('/');
    auto bytes = tree::readEntry(*root, std::string_view(relative).substr(0, slash),
                                 std::string_view(relative).substr(slash + 1), relative);
    if (!bytes) return std::move(bytes).takeFailure();
    if (!*bytes) continue;  // gone: the interface reads the absence
    if (!platform::isValidUtf8(**bytes)) return fail(std::string(kNotUtf8));
    FileRecord record{relative, std::move(**bytes), std::string(64, '0')};
    platform::sha256HexInto(record.text, record.hash.data());
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace nolvara::vault
