#pragma once
// A certificate authority made for one test run, and a server certificate for 127.0.0.1
// signed by it, so the updater's full certificate verification runs against a real chain.

#include <QSslCertificate>
#include <QSslKey>

struct TestCertificates {
  QSslCertificate authority;
  QSslCertificate server;
  QSslKey serverKey;
};

TestCertificates makeTestCertificates(const char* authorityName);
