#pragma once
// The update hosts played by one HTTPS server on 127.0.0.1: the manifest at
// its fixed path, packages at paths of the test's choosing; an application
// handle that records progress events and exit requests. Work folders are
// looked for in a PrivateTmpdir (support/private_tmpdir.hpp).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_handle.hpp"
#include "support/https_server.hpp"
#include "support/private_tmpdir.hpp"
#include "support/temp_dir.hpp"
#include "updater/installer_handover.hpp"
#include "updater/sha256_digest.hpp"

namespace pelvaro::test {

inline const std::vector<std::string> kUpdateHosts{"pelvaro.com", "www.pelvaro.com", "download.pelvaro.com",
                                                   "releases.pelvaro.com", "evil.example"};

inline std::string sha256_hex(std::string_view bytes) {
  updater::Sha256 h;
  h.update(bytes);
  return h.finish();
}

struct ManifestPlan {
  std::string version = "1.0.5";
  std::string url = "https://download.pelvaro.com/files/setup.run";
  std::string sha256;
  std::string extra;  // more members, e.g. R"(,"size":12)"
};

inline std::string manifest_json(const ManifestPlan& m) {
  return fmt::format(R"({{"version":{},"url":{},"sha256":{}{}}})", nlohmann::json(m.version).dump(),
                     nlohmann::json(m.url).dump(), nlohmann::json(m.sha256).dump(), m.extra);
}

class UpdateServer {
 public:
  UpdateServer() : server_(kUpdateHosts), trust_(server_) {}
  HttpsServer& http() { return server_; }

  void manifest(std::string body, int status = 200) {
    server_.on("/downloads/latest.json", [body = std::move(body), status](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  // The package at `path` with the manifest pointing at it (sha256 of the bytes unless given).
  void package(std::string bytes, ManifestPlan m = {}, std::string path = "/files/setup.run") {
    if (m.sha256.empty()) m.sha256 = sha256_hex(bytes);
    manifest(manifest_json(m));
    server_.on(path, [bytes = std::move(bytes)](const httplib::Request&, httplib::Response& res) {
      res.set_content(bytes, "application/octet-stream");
    });
  }

 private:
  HttpsServer server_;
  TrustScope trust_;
};

class UpdateApp : public platform::AppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mu_);
    events_.push_back(fmt::format("{} {}", event, payload_json));
  }
  void request_exit(int code, std::chrono::milliseconds delay) override {
    std::lock_guard lock(mu_);
    exits_.push_back(fmt::format("{} after {} ms", code, delay.count()));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mu_);
    return events_;
  }
  std::vector<std::string> exits() const {
    std::lock_guard lock(mu_);
    return exits_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> events_;
  std::vector<std::string> exits_;
};

// A successful run in this process hands over to a real script, which
// waits for the test program to end; it must then restart nothing.
class NoRestart {
 public:
  NoRestart() { updater::test_hooks::set_program_to_restart("/nonexistent/pelvaro-test-program"); }
  ~NoRestart() { updater::test_hooks::set_program_to_restart(std::nullopt); }
};

}  // namespace pelvaro::test
