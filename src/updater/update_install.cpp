/*
 * Runs one update from manifest to restart: it checks the manifest's digest, address and version,
 * streams the package to disk and into a running SHA-256, then compares digests and starts the
 * installer handover. The receiver's two callbacks share the run's local state with the code after
 * the request, and put the reason in `failure` before they return false. Up to the digest check, a
 * failed download goes through `fail`, which closes the file before dropping its folder. Exit is
 * requested only once the handover has started.
 */
#include "updater/update_install.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "json/json.hpp"
#include "json/types/update_types.hpp"
#include "platform/temp_dir.hpp"
#include "updater/installer_handover.hpp"
#include "updater/release_manifest.hpp"
#include "updater/release_version.hpp"
#include "updater/sha256_digest.hpp"
#include "updater/update_http_client.hpp"
#include "updater/update_messages.hpp"
#include "updater/update_settings.hpp"
#include "updater/update_url.hpp"
#include "db/try.hpp"

namespace pelvaro::updater {
namespace {

std::string with(std::string_view message, std::string_view detail) { return fmt::format("{}{}", message, detail); }

// Stays at the largest value on overflow, so a running total cannot wrap round to a small number
// and pass the size limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

// `total` must not be zero; the caller checks that. Complete data still gives 99: 50 of 200 is 25,
// 200 of 200 is 99. The cap also covers a total taken from the manifest that is smaller than what
// arrives.
std::uint8_t percent_of(std::uint64_t received, std::uint64_t total) {
  std::uint64_t scaled = 0;
  if (__builtin_mul_overflow(received, 100u, &scaled)) scaled = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t p = scaled / total;
  return static_cast<std::uint8_t>(p > 99 ? 99 : p);
}

// Owns one descriptor, -1 when none is open. The destructor drops any error, so a caller that must
// know whether the data was written calls close() itself.
class File {
 public:
  ~File() { close(); }
  // The system's text on failure.
  std::optional<std::string> create(const std::string& path) {
    do {
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return std::string(std::strerror(errno));
    return std::nullopt;
  }
  std::optional<std::string> write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      // write() may take fewer bytes than offered, so the loop removes what was taken and offers
      // the rest.
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::string(std::strerror(errno));
      if (n == 0) return std::string("yazma işlemi hiçbir bayt kabul etmedi");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }
  // A failed close may be the first news of a failed write.
  std::optional<std::string> close() {
    if (fd_ < 0) return std::nullopt;
    const int rc = ::close(fd_);
    // Cleared whatever close() returned, so a second call does nothing instead of closing a number
    // that may since belong to another file.
    fd_ = -1;
    if (rc != 0 && errno != EINTR) return std::string(std::strerror(errno));
    return std::nullopt;
  }

 private:
  int fd_ = -1;
};

}  // namespace

[[nodiscard]] std::expected<bool, std::string> download_and_install_update(platform::AppHandle& app) {
  auto emit = [&app](std::string_view stage, std::uint64_t done, std::uint64_t total, std::uint8_t percent) {
    app.emit(kProgressEvent, json::to_json(UpdateProgress{std::string(stage), done, total, percent}));
  };

  auto client = TRY(UpdateHttpClient::build(kDownloadTimeout));
  auto manifest = TRY(fetch_release_manifest(client));
  auto expected_digest = TRY(normalize_sha256_digest(manifest.sha256));
  auto package_url = TRY(validate_update_url(manifest.url));
  // Comes after the digest and address checks, so a manifest with a bad one is reported as such
  // even when its version is not newer.
  if (!is_newer_version(manifest.version, kInstalledVersion)) return std::unexpected(std::string(msg::kUpToDate));

  emit("downloading", 0, manifest.size.value_or(0), 0);

  // The run's state. The work folder is owned until the digest is verified:
  // dropping it removes the folder with its contents.
  std::optional<platform::PrivateTempDir> folder;
  std::string installer_path;
  File file;
  Sha256 digest;
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  std::uint8_t last_percent = 0;
  std::optional<std::string> failure;

  auto fail = [&](std::string text) {
    file.close();
    folder.reset();
    return std::unexpected(std::move(text));
  };

  Receiver receiver{
      .on_head =
          [&](const ResponseHead& head) {
            if (head.status < 200 || head.status > 299) {
              failure = fmt::format("{}{}).", msg::kPackageStatusStart, status_text(head.status));
              return false;
            }
            // The response's own length wins over the manifest's size. 0 means neither is known:
            // no percentages are sent then, but on_data still checks the running total.
            total = head.content_length.value_or(manifest.size.value_or(0));
            if (total > kMaxPackageBytes) {
              failure = std::string(msg::kDeclaredTooLarge);
              return false;
            }
            auto made = platform::PrivateTempDir::create(kWorkFolderPrefix);
            if (!made) {
              failure = with(msg::kWorkFolderFailed, made.error());
              return false;
            }
            folder.emplace(std::move(*made));
            installer_path = folder->file(kInstallerFileName).string();
            if (auto err = file.create(installer_path)) {
              failure = with(msg::kInstallerFileFailed, *err);
              return false;
            }
            if (!digest.ok()) {
              failure = with(msg::kWriteFailed, "SHA-256 hesaplaması başlatılamadı");
              return false;
            }
            return true;
          },
      .on_data =
          [&](std::string_view piece) {
            received = saturating_add(received, piece.size());
            // Checked before the write, so the piece that crosses the limit never reaches the
            // disk.
            if (received > kMaxPackageBytes) {
              file.close();
              failure = std::string(msg::kRunningTooLarge);
              return false;
            }
            digest.update(piece);
            if (auto err = file.write_all(piece)) {
              failure = with(msg::kWriteFailed, *err);
              return false;
            }
            if (total != 0) {
              const std::uint8_t p = percent_of(received, total);
              // One event per changed percentage: with a total of 1000, the first 5 bytes emit
              // nothing and the tenth emits 1.
              if (p != last_percent) {
                last_percent = p;
                emit("downloading", received, total, p);
              }
            }
            return true;
          },
  };

  const RequestResult r = client.get(package_url, {}, receiver);
  switch (r.end) {
    case RequestEnd::Stopped:
      return fail(failure.value_or(std::string(msg::kStreamBroken)));
    case RequestEnd::NoAnswer:
      return fail(with(msg::kPackageUnreachable, r.error));
    case RequestEnd::BodyBroken:
      return fail(with(msg::kStreamBroken, r.error));
    case RequestEnd::Complete:
      break;
  }
  // The digest covers the bytes as received, so it cannot show a write that failed late; this
  // close can, and must succeed before the installer is used.
  if (auto err = file.close()) return fail(with(msg::kWriteFailed, *err));
  emit("verifying", received, received, 99);

  const std::string actual = digest.finish();
  // An empty result from finish() counts as a mismatch.
  if (actual.empty() || !digests_equal(actual, expected_digest)) {
    return fail(std::string(msg::kDigestMismatch));
  }

  // From here on the script owns the folder.
  const std::string work_folder = std::move(*folder).release().string();
  // The optional still counts as full after its content was moved from; this empties it.
  folder.reset();

  auto program = program_to_restart();
  if (!program) return std::unexpected(with(msg::kExecutablePathFailed, program.error()));
  auto started = start_installer_handover(
      HandOver{.pid = static_cast<long>(::getpid()), .installer = installer_path, .work_folder = work_folder,
               .program = *program});
  if (!started) return std::unexpected(with(msg::kHelperFailed, started.error()));

  emit("installing", received, received, 100);
  app.request_exit(0, kExitDelay);
  return true;
}

}  // namespace pelvaro::updater
