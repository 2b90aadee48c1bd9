/*
 * Checks the desktop helpers that need no web engine: the desktop entry id, the reading of Qt
 * logging rules, the flags passed to the web engine and the window icon. The rules and flags are
 * tested through tables of input and expected result. The two are linked, since rules that turn on
 * info messages also keep the log level flag from being added.
 */
#include "desktop_integration.hpp"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using nolvara::rulesTurnOnInfo;
using nolvara::webEngineFlagsFor;

TEST(DesktopIntegration, TheDesktopEntryIdIsTheAppIdWithoutItsSuffix) {
  EXPECT_EQ(nolvara::desktopEntryId("app.nolvara.desktop"), "app.nolvara");
  // An id without the suffix comes back unchanged.
  EXPECT_EQ(nolvara::desktopEntryId("app.nolvara"), "app.nolvara");
}

// The person's QT_LOGGING_RULES decide whether the web engine's start-up report comes back.
TEST(DesktopIntegration, ReadsWhetherLoggingRulesTurnOnInfoMessages) {
  // A rule counts when its pattern matches the whole category and it names info or no type at all;
  // without a star, "qt.webengine" does not match the longer name.
  struct Case {
    const char* rules;
    bool on;
  } cases[] = {
      {"", false},
      {"qt.webenginecontext.info=true", true},
      {"qt.webenginecontext=true", true},
      {"qt.webenginecontext.debug=true", false},
      {"qt.webenginecontext.warning=true", false},
      {"qt.webenginecontext.info=false", false},
      {"qt.*=true", true},
      {"*.webenginecontext=true", true},
      {"*engine*=true", true},
      {"*=true", true},
      {"*.info=true", true},
      {"qt.qpa.*=true", false},
      {"qt.webengine=true", false},
      {"  qt.webenginecontext.info = true  ", true},
      {"qt.webenginecontext.info=TRUE", true},
      {"qt.webenginecontext.info=yes", false},
      // the last matching rule wins
      {"*=true;qt.webenginecontext.info=false", false},
      {"qt.webenginecontext.info=false\nqt.*=true", true},
      {"qt.webenginecontext.info=true;qt.qpa.*=false", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rules);
    EXPECT_EQ(rulesTurnOnInfo(c.rules, "qt.webenginecontext"), c.on);
  }
}

TEST(DesktopIntegration, TheWebEngineLogsOnlyFatalMessagesUnlessThePersonAsks) {
  // The flag is added only when the flags name no log level and the rules leave info off. Outer
  // spaces go, and no stray space remains when the flags are empty.
  struct Case {
    const char* flags;
    const char* rules;
    const char* expected;
  } cases[] = {
      {"", "", "--log-level=3"},
      {"--disable-gpu", "", "--disable-gpu --log-level=3"},
      {"  --no-pings ", "qt.qpa.*=false", "--no-pings --log-level=3"},
      {"--log-level=0", "", "--log-level=0"},
      {"--disable-gpu", "qt.webenginecontext.info=true", "--disable-gpu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + " | " + c.rules);
    EXPECT_EQ(webEngineFlagsFor(c.flags, c.rules).toStdString(), c.expected);
  }
}

TEST(DesktopIntegration, TheWindowIconIsTheLogoOnTheBrandSquare) {
  // The offscreen platform lets the test run without a display. QGuiApplication refers to argc and
  // argv, so they are declared before it and outlive it.
  int argc = 3;
  char name[] = "test", platform[] = "-platform", offscreen[] = "offscreen";
  char* argv[] = {name, platform, offscreen, nullptr};
  QGuiApplication app(argc, argv);

  QImage logo(64, 64, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  // A single opaque pixel, so everywhere else the ground must show through.
  logo.setPixel(32, 32, qRgba(255, 255, 255, 255));
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&buffer, "PNG"));
  }
  // Converted to a fixed format, so the alpha and colours compare exactly whatever format the
  // pixmap uses.
  const QImage icon = nolvara::brandIcon(png).pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(64, 64));
  EXPECT_EQ(icon.pixel(32, 32), qRgba(255, 255, 255, 255)) << "the logo is drawn over the ground";
  EXPECT_EQ(icon.pixel(10, 32), qRgba(0x07, 0x64, 0x4f, 255)) << "the ground is the brand green";
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "the corners are rounded off";

  // Bytes that are no image give a null icon, not a bare green square.
  EXPECT_TRUE(nolvara::brandIcon("not a picture").isNull());
}
