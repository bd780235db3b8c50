/*
 * Builds a throwaway certificate chain, serves HTTPS with it from a background thread and records
 * what arrives. Each request goes through serve(), which logs it and looks up its route under mu_,
 * then runs the handler outside the lock. The log and the routes are shared between the test's
 * thread and the server's threads, so every access to them takes mu_. send_body() lets a handler
 * shape how a body travels: its size, pace and framing.
 */
#include "support/https_server.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/test_trust.hpp"

namespace pelvaro::test {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// Extensions such as key identifiers are computed from the certificates in the context, so `cert`
// must have its public key, and `issuer` its own extensions, before this is called.
void add_ext(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  // X509_add_ext stores a copy, at the end for -1, so the original is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate: the caller adds issuer and extensions first, since the
// signature covers them.
Cert make_cert(EVP_PKEY* key, const char* common_name, long serial) {
  Cert cert(X509_new());
  check(cert != nullptr, "X509_new");
  // The field counts from zero, so 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, which tolerates small clock differences, until seven days from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return cert;
}

void write_pem(const std::string& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  check(f != nullptr, "ca file");
  const bool ok = PEM_write_X509(f, cert) == 1;
  // Closed before the result is checked, because check() throws.
  std::fclose(f);
  check(ok, "PEM_write_X509");
}

}  // namespace

// A missing header and an empty one both give an empty string.
std::string LoggedRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

HttpsServer::HttpsServer(std::vector<std::string> host_names) {
  Key ca_key(EVP_EC_gen("P-256"));
  Key server_key(EVP_EC_gen("P-256"));
  check(ca_key && server_key, "EVP_EC_gen");

  Cert ca = make_cert(ca_key.get(), "Pelvaro Test CA", 1);
  // Subject and issuer are the same name: the authority signs itself.
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  add_ext(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_ext(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_ext(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "sign CA");

  Cert leaf = make_cert(server_key.get(), "localhost", 2);
  X509_set_issuer_name(leaf.get(), X509_get_subject_name(ca.get()));
  std::string names = "DNS:localhost,IP:127.0.0.1";
  for (const auto& h : host_names) names += ",DNS:" + h;
  add_ext(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_ext(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  add_ext(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_ext(leaf.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Copied from the authority's subject key identifier, which therefore had to be added above.
  add_ext(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  add_ext(leaf.get(), ca.get(), NID_subject_alt_name, names);
  check(X509_sign(leaf.get(), ca_key.get(), EVP_sha256()) > 0, "sign server");

  ca_file_ = dir_.file("test-ca.pem");
  write_pem(ca_file_, ca.get());

  server_ = std::make_unique<httplib::SSLServer>(leaf.get(), server_key.get());
  check(server_->is_valid(), "SSLServer");
  // One request per connection, so each logged request comes from a connection of its own.
  server_->set_keep_alive_max_count(1);
  // Large bodies go to clients that a busy machine may leave unscheduled for
  // seconds; the library's 5-second default would cut them off.
  server_->set_write_timeout(60, 0);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
  const std::string any = R"(.*)";
  server_->Get(any, handler);
  server_->Post(any, handler);
  server_->Put(any, handler);
  server_->Delete(any, handler);
  server_->Patch(any, handler);
  server_->Options(any, handler);
  // Binding here, before the thread starts, makes the port known when the constructor returns; the
  // wait at the end makes sure the server is accepting by then.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test HTTPS server cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsServer::~HttpsServer() {
  // stop() makes the listening call return; the thread must be joined before the members its
  // handlers use are destroyed.
  server_->stop();
  thread_.join();
}

void HttpsServer::on(const std::string& path, Handler handler) {
  std::lock_guard lock(mu_);
  routes_[path] = std::move(handler);
}

std::string HttpsServer::url(const std::string& host, const std::string& path) const {
  return fmt::format("https://{}:{}{}", host, port_, path);
}

std::vector<LoggedRequest> HttpsServer::requests() const {
  std::lock_guard lock(mu_);
  return log_;
}

std::vector<std::string> HttpsServer::paths() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& r : log_) out.push_back(r.path);
  return out;
}

void HttpsServer::clear_log() {
  std::lock_guard lock(mu_);
  log_.clear();
}

void HttpsServer::serve(const httplib::Request& req, httplib::Response& res) {
  // The handler is copied out so that it runs unlocked: it may take long, or call on() or
  // requests() itself, without blocking on mu_. Logging comes first, so unrouted requests are
  // recorded too.
  Handler handler;
  {
    std::lock_guard lock(mu_);
    log_.push_back(LoggedRequest{req.method, req.get_header_value("Host"), req.path, req.body, req.headers});
    if (auto it = routes_.find(req.path); it != routes_.end()) handler = it->second;
  }
  if (!handler) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  handler(req, res);
}

void redirect(httplib::Response& res, const std::string& location, int status) {
  res.status = status;
  res.set_header("Location", location);
}

void send_body(httplib::Response& res, BodyPlan plan, const std::string& content_type) {
  // The providers run after this function has returned, so they share ownership of the plan.
  auto shared = std::make_shared<BodyPlan>(std::move(plan));
  // A piece of 0 would never move the offset forward.
  if (shared->piece == 0) shared->piece = 64 * 1024;
  // Writes the bytes from `offset` on, at most one piece.
  auto write_piece = [shared](std::uint64_t offset, httplib::DataSink& sink) {
    if (offset > 0 && shared->pause.count() > 0) std::this_thread::sleep_for(shared->pause);
    // The last piece is cut to what remains: 150000 bytes in pieces of 65536 go out as 65536,
    // 65536 and 18928.
    const std::uint64_t n = std::min<std::uint64_t>(shared->piece, shared->size - offset);
    std::string buf(n, shared->fill);
    if (!shared->bytes.empty()) {
      // Indexing by the absolute offset carries the pattern across pieces: with "abc", the piece
      // at 65536 begins with "b".
      for (std::uint64_t i = 0; i < n; ++i) buf[i] = shared->bytes[(offset + i) % shared->bytes.size()];
    }
    return sink.write(buf.data(), buf.size());
  };
  if (shared->content_length && shared->size == 0) {
    res.set_content("", content_type);  // a provider of length 0 would never answer
    return;
  }
  if (shared->content_length) {
    res.set_content_provider(shared->size, content_type,
                             [write_piece](size_t offset, size_t, httplib::DataSink& sink) {
                               return write_piece(offset, sink);
                             });
    return;
  }
  // With no length announced, the provider itself must say when the body is over, through done().
  auto without_length = [shared, write_piece](size_t offset, httplib::DataSink& sink) {
    if (offset >= shared->size) {
      sink.done();
      return true;
    }
    return write_piece(offset, sink);
  };
  if (shared->chunked) {
    res.set_chunked_content_provider(content_type, without_length);
  } else {
    res.set_content_provider(content_type, without_length);
  }
}

TrustScope::TrustScope(const HttpsServer& server) {
  platform::test_hooks::set_test_trust(
      {.ca_file = server.ca_file(), .connect_to = {fmt::format("::127.0.0.1:{}", server.port())}});
}

TrustScope::~TrustScope() { platform::test_hooks::clear_test_trust(); }

}  // namespace pelvaro::test
