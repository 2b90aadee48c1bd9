#include "main_window.hpp"

#include "app_scheme.hpp"
#include "window_placement.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QFile>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

namespace nolvara {

namespace {
constexpr QSize kStartSize(1220, 810);
constexpr QSize kSmallestSize(760, 570);

// qwebchannel.js ships inside the WebChannel library; it goes into the page's own world
// before any of the page's scripts run, which the content security policy allows.
QWebEngineScript webChannelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  file.open(QIODevice::ReadOnly);
  QWebEngineScript script;
  script.setName(QStringLiteral("qwebchannel"));
  script.setSourceCode(QString::fromUtf8(file.readAll()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}
}  // namespace

GuardedPage::GuardedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  if (isOwnOrigin(url)) return true;
  // Said on the console so that a person starting the program from a terminal (and the
  // end-to-end tests) can see what the page tried.
  qWarning().noquote() << "Nolvara: the window stays on its own pages; refused to open" << url.toDisplayString();
  return false;
}

QWebEnginePage* GuardedPage::createWindow(WebWindowType) {
  qWarning().noquote() << "Nolvara: the window opens no other windows; refused a new window";
  return nullptr;
}

MainWindow::MainWindow(QWebEngineProfile* profile, QWebChannel* channel) {
  setObjectName(QStringLiteral("main"));
  setWindowTitle(QStringLiteral("Nolvara"));
  setMinimumSize(kSmallestSize);
  resize(kStartSize);

  page_ = new GuardedPage(profile, this);
  page_->setWebChannel(channel, QWebEngineScript::MainWorld);
  page_->scripts().insert(webChannelScript());
  // Nothing the page asks for (camera, location, notifications, screen capture) is granted.
  connect(page_, &QWebEnginePage::featurePermissionRequested, page_,
          [this](const QUrl& origin, QWebEnginePage::Feature feature) {
            page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
          });

  QWebEngineSettings* s = page_->settings();
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
  // A file dropped on the window is the page's business (it may take the drop or ignore it);
  // the web view never opens it in place of the interface.
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);

  view_ = new QWebEngineView(this);
  view_->setPage(page_);
  // Only the editing actions of the standard menu: no reload, no "view source", no inspector.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    static const QList<QWebEnginePage::WebAction> editing = {
        QWebEnginePage::Undo, QWebEnginePage::Redo,  QWebEnginePage::Cut,
        QWebEnginePage::Copy, QWebEnginePage::Paste, QWebEnginePage::SelectAll};
    QMenu* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (auto action : editing) {
      QAction* a = page_->action(action);
      if (a->isEnabled()) menu->addAction(a);
    }
    if (menu->isEmpty()) {
      delete menu;
      return;
    }
    menu->popup(view_->mapToGlobal(pos));
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  // The zoom gestures (Ctrl+wheel, pinch) are the web view's own; the page keeps its size.
  qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const bool zoom = (event->type() == QEvent::Wheel &&
                     (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier)) ||
                    (event->type() == QEvent::NativeGesture &&
                     static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture);
  if (zoom) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::place() {
  // With its native window made, the platform knows the frame where it can before showing it.
  create();
  QScreen* monitor = screen();
  if (!monitor) return;
  const QRect workArea = monitor->availableGeometry();
  if (workArea.isEmpty()) return;
  const QSize outer = frameGeometry().size();
  if (outer.isEmpty()) return;
  const Placement p = placeWindow(outer, workArea);
  if (p.maximise) setWindowState(windowState() | Qt::WindowMaximized);
  else move(p.frame.topLeft());
}

void MainWindow::start() {
  place();
  show();
  activateWindow();
  view_->setFocus();
  view_->load(startPageUrl());
}

}  // namespace nolvara
