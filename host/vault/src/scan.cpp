// The scan (the body of `load` and of journal opening) and the body of `changed`.

#include "fs.hpp"
#include "text.hpp"
#include "vault.hpp"

#include <algorithm>
#include <atomic>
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

unsigned chooseThreads(const ScanOptions& options, std::size_t files) {
  unsigned threads = options.threads;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  // Small journals are read faster than threads start.
  std::size_t useful = files / 64 + 1;
  return static_cast<unsigned>(std::min<std::size_t>(threads, useful));
}

}  // namespace

Result<std::vector<FileRecord>> scan(const Path& root, const ScanOptions& options) {
  std::vector<Job> jobs;
  std::vector<platform::FolderReader> readers(kKindFolders.size());
  // The failure a one-by-one scan meets once it has read every job listed before it.
  std::optional<Failure> tail;

  for (std::uint32_t k = 0; k < kKindFolders.size() && !tail; ++k) {
    const std::string_view kind = kKindFolders[k];
    auto folder = safeJoin(root, kind);
    if (!folder) {
      tail = std::move(folder).takeFailure();
      break;
    }
    auto exists = platform::lookupFollow(*folder);
    if (!exists) {
      tail = std::move(exists).takeFailure();
      break;
    }
    if (*exists == platform::NodeKind::Missing) continue;

    Status listed = platform::listFolder(*folder, [&](const platform::DirEntry& entry) -> Status {
      if (!entry.nameIsText) return fail(std::string(kPath));
      if (entry.kind != platform::NodeKind::File || !text::endsWith(entry.name, ".md")) return done();
      if (!segmentAllowed(entry.name)) return fail(std::string(kPath));
      Job job;
      job.folder = k;
      job.nameOffset = static_cast<std::uint32_t>(kind.size() + 1);
      job.path.reserve(kind.size() + 1 + entry.name.size());
      job.path.append(kind).append(1, '/').append(entry.name);
      jobs.push_back(std::move(job));
      return done();
    });
    if (!listed) {
      tail = std::move(listed).takeFailure();
      break;
    }
    auto reader = platform::FolderReader::open(*folder);
    if (!reader) {
      tail = std::move(reader).takeFailure();
      break;
    }
    readers[k] = std::move(*reader);
  }

  const std::size_t count = jobs.size();
  std::vector<FileRecord> records(count);
  std::atomic<std::size_t> firstFailure{count};
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::vector<std::pair<std::size_t, std::string>> failed;

  auto work = [&] {
    constexpr std::size_t kChunk = 16;
    for (;;) {
      std::size_t begin = next.fetch_add(kChunk, std::memory_order_relaxed);
      if (begin >= count) return;
      std::size_t end = std::min(count, begin + kChunk);
      for (std::size_t i = begin; i < end; ++i) {
        // Nothing after a failure the sequential scan would stop at is needed.
        if (i > firstFailure.load(std::memory_order_relaxed)) return;
        Job& job = jobs[i];
        FileRecord& record = records[i];
        std::string_view name = std::string_view(job.path).substr(job.nameOffset);
        Status read = readers[job.folder].read(name, record.text);
        std::string failure;
        if (!read)
          failure = std::move(read).failure();
        else if (!platform::isValidUtf8(record.text))
          failure = std::string(kNotUtf8);
        if (!failure.empty()) {
          std::lock_guard lock(failureMutex);
          failed.emplace_back(i, std::move(failure));
          std::size_t seen = firstFailure.load(std::memory_order_relaxed);
          while (i < seen && !firstFailure.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
          }
          continue;
        }
        record.hash.resize(64);
        platform::sha256HexInto(record.text, record.hash.data());
        record.path = std::move(job.path);
      }
    }
  };

  unsigned threads = chooseThreads(options, count);
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
  }

  std::size_t first = firstFailure.load();
  if (first < count) {
    for (auto& [index, text] : failed)
      if (index == first) return fail(std::move(text));
  }
  if (tail) return std::move(*tail);
  return records;
}

Result<std::vector<FileRecord>> changed(const Path& root, const std::vector<std::string>& paths) {
  std::vector<FileRecord> records;
  records.reserve(paths.size());
  for (const std::string& relative : paths) {
    auto absolute = entryPath(root, relative);
    if (!absolute) return std::move(absolute).takeFailure();
    auto bytes = platform::readFileIfExists(*absolute);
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
