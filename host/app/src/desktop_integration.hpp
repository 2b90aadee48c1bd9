#pragma once
// How the program meets the Linux desktop: the menu entry its windows belong to, the window
// icon, and a standard error kept for real problems.

#include <QByteArray>
#include <QIcon>
#include <QString>

class QWebEnginePage;

namespace nolvara {

// The id of the desktop entry named after the application identifier: the entry
// "app.nolvara.desktop" has the id "app.nolvara", which is what docks and task bars match the
// window against (the Wayland app id; on X11 the entry's StartupWMClass names the window class).
QString desktopEntryId(const QString& appId);

// The window icon: the logo (light shapes on a transparent ground) on the brand's green square
// with rounded corners, as the interface draws it. A null icon when the picture is unreadable.
QIcon brandIcon(const QByteArray& logoPng);

// Whether Qt logging rules (QT_LOGGING_RULES syntax: "category[.type]=true|false" separated by
// ";" or new lines, "*" at either end of the category) turn on info messages of this category.
// The last matching rule decides; without one the answer is false.
bool rulesTurnOnInfo(const QByteArray& rules, const QByteArray& category);

// The web engine's switches for the person's own QTWEBENGINE_CHROMIUM_FLAGS and QT_LOGGING_RULES:
// the engine's own log keeps only fatal messages, unless the person names a log level or turns
// the web engine's start-up report back on.
QByteArray webEngineFlagsFor(const QByteArray& personFlags, const QByteArray& personRules);

// Before QApplication: leaves the web engine's start-up report and its routine graphics notices
// off standard error. Qt reads the person's QT_LOGGING_RULES after the program's own rules, so
// theirs still win; Qt's warnings and the program's own messages are untouched.
void keepStandardErrorForRealProblems();

// Says on standard error when the page's process ends abnormally (a crash, or killed).
void reportPageProcessEnd(QWebEnginePage* page);

}  // namespace nolvara
