#include "test_tls.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace {

void need(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// The context names subject and issuer because the key identifier extensions are derived from
// them. X509_add_ext stores a copy, so the extension built here must still be freed.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  need(ext && X509_add_ext(cert, ext, -1) == 1, value);
  X509_EXTENSION_free(ext);
}

// A null issuer gives a self-signed authority, and issuerKey must then be the certificate's own
// key. With an issuer the result is a server certificate, and issuerKey must belong to that
// issuer.
X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
  X509* cert = X509_new();
  need(cert, "X509_new");
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Starting one hour in the past tolerates small clock differences; the end lies two days ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert;
  if (!issuer) {
    addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
    addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    addExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
  }
  // The subject identifier goes first: a self-signed certificate is its own issuer, and the
  // authority identifier is read from the issuer.
  addExtension(cert, signer, NID_subject_key_identifier, "hash");
  addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
  // Signing comes last because the signature covers every field and extension set above.
  need(X509_sign(cert, issuerKey, EVP_sha256()) > 0, "X509_sign");
  return cert;
}

// The BIO owns the bytes that data points to, so they are copied into the QByteArray before
// BIO_free.
QByteArray pemOf(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  QByteArray pem(data, static_cast<int>(size));
  BIO_free(bio);
  return pem;
}

QByteArray pemOf(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  QByteArray pem(data, static_cast<int>(size));
  BIO_free(bio);
  return pem;
}

}  // namespace

TestCertificates makeTestCertificates(const char* authorityName) {
  EVP_PKEY* caKey = EVP_EC_gen("P-256");
  EVP_PKEY* serverKey = EVP_EC_gen("P-256");
  need(caKey && serverKey, "EVP_EC_gen");
  // Both certificates carry the authority as issuer, so they need different serial numbers, 1 and
  // 2.
  X509* ca = makeCertificate(caKey, authorityName, nullptr, caKey, 1);
  X509* server = makeCertificate(serverKey, "127.0.0.1", ca, caKey, 2);
  TestCertificates out{QSslCertificate(pemOf(ca)), QSslCertificate(pemOf(server)),
                       QSslKey(pemOf(serverKey), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey)};
  X509_free(server);
  X509_free(ca);
  EVP_PKEY_free(serverKey);
  EVP_PKEY_free(caKey);
  // Qt reports PEM it cannot parse as a null object, not as an error, so it has to be asked here.
  need(!out.authority.isNull() && !out.server.isNull() && !out.serverKey.isNull(), "Qt could not read the PEM");
  return out;
}
