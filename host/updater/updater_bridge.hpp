#pragma once
// Puts the updater and the process restart on the page's web channel, under the names
// "updater" and "process". Call once at start, before the page loads.

class QObject;
class QWebChannel;

void registerUpdater(QWebChannel& channel, QObject* parent);
