#pragma once
// What the desktop window provides to the command layer: the native folder and file dialogs,
// the system opener and the delivery of journal-change to the page.

#include "command_layer.hpp"
#include "dialog_answers.hpp"

#include <QObject>
#include <QPointer>

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nolvara {

class CommandBridge;

class DesktopServices final : public QObject, public ShellServices {
  Q_OBJECT
 public:
  explicit DesktopServices(QObject* parent = nullptr);
  ~DesktopServices() override;

  // Where journal-change goes; nullptr stops delivery (before the bridge goes away).
  void setEventSink(CommandBridge* bridge);
  // Answers every dialog still open or about to open with "cancelled", so that worker
  // commands waiting for one can finish at program end.
  void cancelDialogs();

  std::optional<std::string> pickFolder() override;
  std::optional<std::string> pickFile(bool markdownOnly) override;
  std::optional<std::string> openWithSystem(const std::string& target, bool isAddress) override;
  void journalChanged(const std::string& token, const std::vector<std::string>& paths) override;

 private:
  struct PendingDialog;
  std::optional<std::string> askOnGuiThread(bool folder, bool markdownOnly);

  std::unique_ptr<DialogAnswers> scripted_;
  std::mutex mutex_;
  bool closing_ = false;
  std::vector<std::shared_ptr<PendingDialog>> pending_;
  CommandBridge* sink_ = nullptr;  // guarded by mutex_
};

}  // namespace nolvara
