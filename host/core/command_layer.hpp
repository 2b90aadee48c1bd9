#pragma once
// The command layer: the host's eight commands behind one dispatch, free of any window
// toolkit so that the desktop shell and the command-line driver run exactly the same code.

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolvara {

// One answer: a JSON value already written as text, or one failure text.
struct CommandResult {
  bool ok = false;
  std::string json;     // the result as JSON text, when ok ("null" for no value)
  std::string failure;  // the failure text, when not ok
};

enum class CommandThread { Worker, Main };

// What the surroundings provide: the desktop shell in the app, the driver on the command line.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // The system's folder dialog. Blocks the calling worker thread until the person answers;
  // nullopt when they cancel. Never called on the main thread.
  virtual std::optional<std::string> pickFolder() = 0;
  // The system's file dialog; markdownOnly offers the "Markdown" filter (md, txt).
  virtual std::optional<std::string> pickFile(bool markdownOnly) = 0;
  // Hands a folder path or a web address to the system opener without waiting for it.
  // Returns the opener's message when it fails.
  virtual std::optional<std::string> openWithSystem(const std::string& target, bool isAddress) = 0;
  // Sends journal-change to the page; called from the watcher's own thread.
  virtual void journalChanged(const std::string& token, const std::vector<std::string>& paths) = 0;
};

class CommandLayer {
 public:
  // appId names the settings folder inside the per-user local application data folder.
  CommandLayer(ShellServices& services, std::string appId);
  ~CommandLayer();
  CommandLayer(const CommandLayer&) = delete;
  CommandLayer& operator=(const CommandLayer&) = delete;

  // Which thread a command runs on; nullopt for a name that is none of the eight.
  static std::optional<CommandThread> threadOf(std::string_view name);

  // Decodes the arguments and runs the command. Safe to call from several threads at once:
  // the journal lock orders everything that touches the journal folder.
  CommandResult run(std::string_view name, const nlohmann::json& args);

  // Stops the watcher of the open journal, if any (at program end).
  void shutdown();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nolvara
