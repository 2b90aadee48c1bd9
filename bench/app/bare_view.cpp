// Baseline of the launch benchmark: the least a web view window can do, a window of the same
// size showing an almost empty page (one character, so that the page has a first paint).
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(1220, 810);
  view.setHtml(QStringLiteral("<!doctype html><title>bare</title><p>.</p>"));
  view.show();
  return app.exec();
}
