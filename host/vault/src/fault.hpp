#pragma once
// The installed fault injector, consulted by the file-system implementations.

#include "fs.hpp"

#include <atomic>

namespace nolvara::platform::detail {

extern std::atomic<FaultInjector*> gFaultInjector;

// The error code to fail this step with, when a test asked for one.
inline std::optional<int> injected(FsStep step, const std::filesystem::path& path) {
  FaultInjector* injector = gFaultInjector.load(std::memory_order_acquire);
  if (!injector) return std::nullopt;
  return injector->before(step, path);
}

}  // namespace nolvara::platform::detail
