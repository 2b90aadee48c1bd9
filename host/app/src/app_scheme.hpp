#pragma once
// The program's own origin "nolvara://app": the built-in interface files, plus the bridge
// channel "nolvara://bridge/answer/<id>" from which the page collects large answers.

#include "bulk_answers.hpp"
#include "interface_files.hpp"

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace nolvara {

inline constexpr char kScheme[] = "nolvara";
inline constexpr char kAppHost[] = "app";
inline constexpr char kBridgeHost[] = "bridge";

QUrl startPageUrl();
bool isOwnOrigin(const QUrl& url);

// Must run before QApplication exists.
void registerAppScheme();

class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AppSchemeHandler(InterfaceFiles& files, BulkAnswers& answers, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  InterfaceFiles& files_;
  BulkAnswers& answers_;
};

}  // namespace nolvara
