/*
 * Prepares the values that tie the window to its desktop (entry id, icon) and quiets the web
 * engine's log through the process environment. The last function drives the logging part: it
 * reads two variables, lets webEngineFlagsFor decide whether a log level is added, and writes the
 * flags back. That decision rests on rulesTurnOnInfo, which tests each rule's category with
 * patternMatches. The variable has to be set before the web engine reads it.
 */
#include "desktop_integration.hpp"

#include <QColor>
#include <QImage>
#include <QList>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>

namespace nolvara {

namespace {
constexpr QColor kBrandGreen(0x07, 0x64, 0x4f);
constexpr qreal kCornerShare = 0.24;  // the logo's corner radius, as a share of its side
const QByteArray kStartUpReport = "qt.webenginecontext";

// One category pattern of a logging rule against a category name.
bool patternMatches(QByteArray pattern, const QByteArray& category) {
  if (pattern == "*") return true;
  const bool anyStart = pattern.startsWith('*');
  const bool anyEnd = pattern.endsWith('*');
  if (anyStart) pattern.remove(0, 1);
  if (anyEnd) pattern.chop(1);
  // The stars are already cut off here: "qt.*" has become "qt." and must start the name,
  // "*.webenginecontext" has become ".webenginecontext" and must end it.
  if (anyStart && anyEnd) return category.contains(pattern);
  if (anyStart) return category.endsWith(pattern);
  if (anyEnd) return category.startsWith(pattern);
  return category == pattern;
}
}  // namespace

QString desktopEntryId(const QString& appId) {
  const QString suffix = QStringLiteral(".desktop");
  return appId.endsWith(suffix) ? appId.chopped(suffix.size()) : appId;
}

QIcon brandIcon(const QByteArray& logoPng) {
  QImage logo;
  if (!logo.loadFromData(logoPng, "PNG")) return {};
  QImage icon(logo.size(), QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBrandGreen);
  // The radius follows the logo's width, so a logo 100 pixels wide gets corners of 24.
  const qreal radius = kCornerShare * icon.width();
  painter.drawRoundedRect(QRectF(icon.rect()), radius, radius);
  painter.drawImage(0, 0, logo);
  // Painting ends before the image is read for the pixmap.
  painter.end();
  return QIcon(QPixmap::fromImage(icon));
}

bool rulesTurnOnInfo(const QByteArray& rules, const QByteArray& category) {
  bool on = false;
  QByteArray all = rules;
  all.replace('\n', ';');
  for (const QByteArray& raw : all.split(';')) {
    const QByteArray rule = raw.trimmed();
    const int equals = rule.indexOf('=');
    // Skips a piece without "=" (-1) and one with nothing before it (0), including the empty
    // pieces that a trailing separator leaves.
    if (equals <= 0) continue;
    QByteArray pattern = rule.left(equals).trimmed();
    const QByteArray value = rule.mid(equals + 1).trimmed().toLower();
    if (value != "true" && value != "false") continue;
    // An optional type at the end; only info (or no type) concerns info messages.
    const int dot = pattern.lastIndexOf('.');
    // "qt.webenginecontext.info" is cut to "qt.webenginecontext". Without a type, the last part is
    // "webenginecontext", which is none of the four, so the pattern stays whole.
    if (dot > 0) {
      const QByteArray type = pattern.mid(dot + 1);
      if (type == "debug" || type == "warning" || type == "critical") continue;
      if (type == "info") pattern.truncate(dot);
    }
    // No early exit, since a later match overrides: "qt.*=true;*.info=false" first gives true,
    // then "*" matches and gives false.
    if (patternMatches(pattern, category)) on = value == "true";
  }
  return on;
}

// Flags that already name a level come back unchanged. Otherwise the outer trim drops the leading
// space when there were none, so empty flags give just "--log-level=3".
QByteArray webEngineFlagsFor(const QByteArray& personFlags, const QByteArray& personRules) {
  if (personFlags.contains("--log-level") || rulesTurnOnInfo(personRules, kStartUpReport)) return personFlags;
  // 3 is the engine's fatal level: its GPU and context notices stay off standard error.
  return (personFlags.trimmed() + " --log-level=3").trimmed();
}

void keepStandardErrorForRealProblems() {
  const QByteArray flags = webEngineFlagsFor(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), qgetenv("QT_LOGGING_RULES"));
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  QLoggingCategory::setFilterRules(QString::fromLatin1(kStartUpReport + ".info=false"));
}

}  // namespace nolvara
