#pragma once
// The program's one window "main": a web view on the start page of the built-in interface.

#include <QWebEnginePage>
#include <QWidget>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace nolvara {

// The page never leaves the program's own origin and never opens another window: outside
// addresses go only through the `link` command.
class GuardedPage : public QWebEnginePage {
  Q_OBJECT
 public:
  GuardedPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(QWebEngineProfile* profile, QWebChannel* channel);

  // The set-up step: centre on the monitor's work area, or maximise when the window does not
  // fit. Any missing answer (no monitor) leaves the window where it is.
  void place();
  void start();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWebEngineView* view_;
  GuardedPage* page_;
};

}  // namespace nolvara
