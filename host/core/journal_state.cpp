/*
 * Serializes commands, journal replacement and watcher removal behind one mutex. A command runs
 * only after the broken-lock flag, the presence of a journal, its token and its folder's identity
 * are checked, in that order. An exception while the folder is opened or the command runs sets the
 * flag, and later commands and exchanges are then refused.
 */
#include "journal_state.hpp"

#include "fs.hpp"

#include <new>
#include <typeinfo>

namespace nolvara {

std::string describeAbnormalFailure(std::exception_ptr error) {
  try {
    // `error` must not be null here. bad_alloc derives from std::exception, so its handler has to
    // come first.
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return "internal error: out of memory";
  } catch (const std::exception& e) {
    return std::string("internal error: ") + e.what();
  } catch (...) {
    return "internal error: unknown exception";
  }
}

Journal::~Journal() {
  if (watcher) watcher->stop();
}

Answer JournalState::guarded(std::string_view token, const Body& body) {
  std::unique_lock lock(mutex_);
  if (poisoned_) return vault::fail(std::string(kPoisoned));
  if (!journal_) return vault::fail(std::string(kClosed));
  if (token != journal_->token) return vault::fail(std::string(kChanged));
  try {
    // The root is opened once for the command: the storage body works from this handle, so a
    // folder put under the root's path after this check is never used.
    auto root = platform::Folder::openRoot(journal_->root);
    if (!root) return std::move(root).takeFailure();
    const auto now = root->identity();
    const auto& then = journal_->folder.identity();
    if (!now.complete || !then.complete || !(now == then)) {
      return vault::fail(std::string(kChanged));
    }
    platform::CommandRoot checked(*root);
    // The mutex is not recursive and is still held, so `body` must not call back into this object.
    return body(journal_->root);
  } catch (...) {
    poisoned_ = true;
    return vault::fail(describeAbnormalFailure(std::current_exception()));
  }
}

vault::Result<std::unique_ptr<Journal>> JournalState::exchange(std::unique_ptr<Journal> next) {
  std::unique_lock lock(mutex_);
  if (poisoned_) {
    // Unlocked first, because discarding `next` stops its watcher.
    lock.unlock();
    next.reset();
    return vault::fail(std::string(kPoisoned));
  }
  std::swap(journal_, next);
  return next;
}

std::unique_ptr<ChangeWatcher> JournalState::takeWatcher() {
  std::lock_guard lock(mutex_);
  if (!journal_) return nullptr;
  // The journal stays open with a null watcher, which its destructor allows for.
  return std::move(journal_->watcher);
}

bool JournalState::poisoned() const {
  std::lock_guard lock(mutex_);
  return poisoned_;
}

}  // namespace nolvara
