// Development stand-in for the command layer, linked only while host/core has no library yet.
// It knows the eight names and their threads, opens a folder without reading it, and answers
// every guarded command "closed" until then. Never shipped: the build warns when it is used.
#include "command_layer.hpp"

#include <openssl/rand.h>

#include <cstdio>
#include <mutex>

namespace nolvara {

// `mutex` guards `token` and `root`. An empty token means that no folder is open. `services` is
// only referenced, so it must outlive the layer.
struct CommandLayer::State {
  ShellServices& services;
  std::mutex mutex;
  std::string token;
  std::string root;
};

CommandLayer::CommandLayer(ShellServices& services, std::string) : state_(new State{services, {}, {}, {}}) {}
CommandLayer::~CommandLayer() = default;
void CommandLayer::shutdown() {}

// Answers nullopt for a name outside the eight, which lets a caller tell an unknown command from a
// known one.
std::optional<CommandThread> CommandLayer::threadOf(std::string_view name) {
  if (name == "choose" || name == "load" || name == "changed" || name == "write" || name == "pick")
    return CommandThread::Worker;
  if (name == "history" || name == "show" || name == "link") return CommandThread::Main;
  return std::nullopt;
}

namespace {
CommandResult fail(std::string text) { return {false, {}, std::move(text)}; }
CommandResult ok(const nlohmann::json& v) { return {true, v.dump(), {}}; }
std::string newToken() {
  unsigned char b[16];
  RAND_bytes(b, sizeof b);
  // Sets the version and variant bits of a version 4 UUID and keeps the rest random: 0xab in byte
  // 6 becomes 0x4b, and 0xff in byte 8 becomes 0xbf.
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}
}  // namespace

// `link` and `choose` return before any token check. The others first have their arguments
// checked, then the token, so a malformed call gets its argument error even while no folder is
// open.
CommandResult CommandLayer::run(std::string_view name, const nlohmann::json& args) {
  const std::string cmd(name);
  // Gives null when the key is absent or not a text. The pointer leads into `args` and is valid
  // only as long as that is.
  auto text = [&](const char* key) -> const std::string* {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  if (cmd == "link") {
    auto it = args.find("index");
    if (it == args.end() || !it->is_number_unsigned()) return fail("link: argument `index` must be a whole number");
    static const char* addresses[] = {"https://nolvara.app/", "https://nolvara.app/studio", "https://t.me/nolvara",
                                      "https://www.linkedin.com/in/nolvara", "https://stephango.com/file-over-app"};
    const auto index = it->get<std::uint64_t>();
    // The bound must equal the length of the list above, because the index is used directly.
    if (index >= 5) return fail("link");
    if (auto err = state_->services.openWithSystem(addresses[index], true)) return fail(*err);
    return ok(nullptr);
  }
  if (cmd == "choose") {
    const std::string* mode = text("mode");
    if (!mode) return fail("choose: argument `mode` must be a text");
    if (*mode == "close" || *mode == "resume") {
      std::lock_guard lock(state_->mutex);
      // `resume` changes nothing; `close` makes later guarded commands answer "closed".
      if (*mode == "close") state_->token.clear();
      return ok(nullptr);
    }
    if (*mode != "open" && *mode != "new") return fail("mode");
    // Asked before the lock is taken, so other commands need not wait while a folder is being
    // picked. A cancelled choice returns null and leaves the open folder and its token as they
    // were.
    auto folder = state_->services.pickFolder();
    if (!folder) return ok(nullptr);
    std::lock_guard lock(state_->mutex);
    state_->token = newToken();
    state_->root = *folder;
    return ok({{"path", *folder}, {"files", nlohmann::json::array()}, {"token", state_->token}});
  }
  if (cmd == "pick") {
    auto note = args.find("note");
    if (!text("token") || note == args.end() || !note->is_boolean())
      return fail("pick: arguments `token` (text) and `note` (true or false) are needed");
  } else if (!text("token")) {
    return fail(cmd + ": argument `token` must be a text");
  }
  std::lock_guard lock(state_->mutex);
  if (state_->token.empty()) return fail("closed");
  // Each successful `choose` replaces the token, so a caller still holding the one from the
  // previous folder ends here.
  if (*text("token") != state_->token) return fail("changed");
  if (cmd == "show") {
    if (auto err = state_->services.openWithSystem(state_->root, false)) return fail(*err);
    return ok(nullptr);
  }
  return ok(nlohmann::json::array());
}

}  // namespace nolvara
