// registerUpdater puts both objects on a real QWebChannel, and the page's calls and answers go
// through the channel's own protocol, as qwebchannel.js speaks it.
#include "updater_bridge.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QWebChannel>
#include <QWebChannelAbstractTransport>

namespace {

// The page's end of the channel: records what the host sends.
class PageTransport : public QWebChannelAbstractTransport {
 public:
  void sendMessage(const QJsonObject& message) override { received.push_back(message); }
  void fromPage(const QJsonObject& message) { emit messageReceived(message, this); }
  std::vector<QJsonObject> received;
};

enum MessageType { Signal = 1, Init = 3, InvokeMethod = 6, ConnectToSignal = 7, Response = 10 };

// The index the channel gives a method or signal of an object in its init answer.
int indexOf(const QJsonObject& object, const char* list, const QString& name) {
  for (const QJsonValue& entry : object.value(QLatin1String(list)).toArray())
    if (entry.toArray().at(0).toString() == name) return entry.toArray().at(1).toInt();
  return -1;
}

TEST(UpdaterChannel, PageSeesUpdaterAndProcessAndGetsAnswers) {
  QObject owner;
  QWebChannel channel;
  registerUpdater(channel, &owner);
  PageTransport page;
  channel.connectTo(&page);

  page.fromPage({{"type", Init}, {"id", 1}});
  QCoreApplication::processEvents();
  ASSERT_FALSE(page.received.empty());
  QJsonObject objects = page.received.back().value("data").toObject();
  QJsonObject updater = objects.value("updater").toObject();
  QJsonObject process = objects.value("process").toObject();
  for (auto [object, method] : {std::pair{updater, "check"}, {updater, "downloadAndInstall"}, {process, "restart"}})
    EXPECT_GE(indexOf(object, "methods", QString::fromLatin1(method)), 0) << method;
  int answered = indexOf(updater, "signals", "answered");
  ASSERT_GE(answered, 0);
  EXPECT_GE(indexOf(process, "signals", "answered"), 0);

  // An install for a handle no check gave: answered at once, without any network.
  page.fromPage({{"type", ConnectToSignal}, {"object", "updater"}, {"signal", answered}});
  page.fromPage({{"type", InvokeMethod},
                 {"object", "updater"},
                 {"method", indexOf(updater, "methods", "downloadAndInstall")},
                 {"args", QJsonArray{5, "unknown"}},
                 {"id", 2}});
  QCoreApplication::processEvents();
  QJsonObject signal;
  for (const QJsonObject& m : page.received)
    if (m.value("type").toInt() == Signal && m.value("signal").toInt() == answered) signal = m;
  ASSERT_FALSE(signal.isEmpty()) << "no answered signal reached the page";
  QJsonArray args = signal.value("args").toArray();
  EXPECT_EQ(args.at(0).toInt(), 5);
  EXPECT_EQ(args.at(1).toObject().value("ok").toBool(true), false);
  EXPECT_TRUE(args.at(1).toObject().value("error").toString().contains("check for updates again"));
}

}  // namespace
