#include "desktop_services.hpp"

#include "command_bridge.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace nolvara {

// One dialog's answer, fulfilled once: by the person, or by cancelDialogs at program end.
struct DesktopServices::PendingDialog {
  std::promise<std::optional<std::string>> promise;
  std::once_flag answered;
  void answer(std::optional<std::string> value) {
    std::call_once(answered, [&] { promise.set_value(std::move(value)); });
  }
};

namespace {
// Paths go to the command layer as the system spells them: bytes on Linux, UTF-8 on Windows.
std::string localPath(const QString& path) {
#ifdef Q_OS_WIN
  return path.toStdString();
#else
  return QFile::encodeName(path).toStdString();
#endif
}
}  // namespace

DesktopServices::DesktopServices(QObject* parent) : QObject(parent) {
  if (auto file = DialogAnswers::fileFromEnvironment()) scripted_ = std::make_unique<DialogAnswers>(*file);
}

DesktopServices::~DesktopServices() { cancelDialogs(); }

void DesktopServices::setEventSink(CommandBridge* bridge) {
  std::lock_guard lock(mutex_);
  sink_ = bridge;
}

void DesktopServices::cancelDialogs() {
  std::vector<std::shared_ptr<PendingDialog>> open;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    open.swap(pending_);
  }
  for (auto& d : open) d->answer(std::nullopt);
}

std::optional<std::string> DesktopServices::askOnGuiThread(bool folder, bool markdownOnly) {
  // Waiting here on the GUI thread would deadlock; dialogs belong to worker commands only.
  if (QThread::currentThread() == qApp->thread()) return std::nullopt;
  auto pending = std::make_shared<PendingDialog>();
  auto answer = pending->promise.get_future();
  {
    std::lock_guard lock(mutex_);
    if (closing_) return std::nullopt;
    pending_.push_back(pending);
  }
  // Qt dialogs live on the GUI thread. open() instead of exec(): no nested event loop, so the
  // bridge and the window keep running while the person looks for a folder.
  QMetaObject::invokeMethod(
      this,
      [this, pending, folder, markdownOnly] {
        auto* dialog = new QFileDialog();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the main window ends the program even while a dialog is open.
        dialog->setAttribute(Qt::WA_QuitOnClose, false);
        if (folder) {
          dialog->setFileMode(QFileDialog::Directory);
          dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
          dialog->setFileMode(QFileDialog::ExistingFile);
          if (markdownOnly) dialog->setNameFilter(QStringLiteral("Markdown (*.md *.txt)"));
        }
        connect(dialog, &QFileDialog::finished, dialog, [this, dialog, pending](int result) {
          const QStringList chosen = dialog->selectedFiles();
          if (result == QDialog::Accepted && !chosen.isEmpty()) pending->answer(localPath(chosen.first()));
          else pending->answer(std::nullopt);
          std::lock_guard lock(mutex_);
          pending_.erase(std::remove(pending_.begin(), pending_.end(), pending), pending_.end());
        });
        dialog->open();
      },
      Qt::QueuedConnection);
  return answer.get();
}

std::optional<std::string> DesktopServices::pickFolder() {
  if (scripted_) {
    auto line = scripted_->next();
    return line ? std::optional(localPath(*line)) : std::nullopt;
  }
  return askOnGuiThread(true, false);
}

std::optional<std::string> DesktopServices::pickFile(bool markdownOnly) {
  if (scripted_) {
    auto line = scripted_->next();
    return line ? std::optional(localPath(*line)) : std::nullopt;
  }
  return askOnGuiThread(false, markdownOnly);
}

std::optional<std::string> DesktopServices::openWithSystem(const std::string& target, bool isAddress) {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
  // xdg-open started on its own: no waiting for the file manager or the browser, and a
  // clear message when the opener itself cannot be started.
  Q_UNUSED(isAddress);
  QProcess opener;
  opener.setProgram(QStringLiteral("xdg-open"));
  opener.setArguments({isAddress ? QString::fromStdString(target) : QFile::decodeName(target.c_str())});
  opener.setStandardInputFile(QProcess::nullDevice());
  opener.setStandardOutputFile(QProcess::nullDevice());
  opener.setStandardErrorFile(QProcess::nullDevice());
  if (!opener.startDetached()) return "cannot start xdg-open: " + opener.errorString().toStdString();
  return std::nullopt;
#else
  // The shell's own opener (ShellExecute on Windows): no console window, no waiting.
  const QUrl url = isAddress ? QUrl(QString::fromStdString(target), QUrl::StrictMode)
                             : QUrl::fromLocalFile(QString::fromStdString(target));
  if (!url.isValid()) return "cannot open " + target + ": not a valid address";
  bool opened = false;
  if (QThread::currentThread() == qApp->thread()) opened = QDesktopServices::openUrl(url);
  else
    QMetaObject::invokeMethod(qApp, [&] { opened = QDesktopServices::openUrl(url); }, Qt::BlockingQueuedConnection);
  if (!opened) return "the system could not open " + target;
  return std::nullopt;
#endif
}

void DesktopServices::journalChanged(const std::string& token, const std::vector<std::string>& paths) {
  // Encoded on the watcher's thread; only the hand-over happens on the GUI thread.
  const nlohmann::json payload = nlohmann::json::array({token, paths});
  const QString text =
      QString::fromStdString(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  std::lock_guard lock(mutex_);
  if (!sink_) return;
  QMetaObject::invokeMethod(sink_, [sink = sink_, text] { sink->sendJournalChange(text); }, Qt::QueuedConnection);
}

}  // namespace nolvara
