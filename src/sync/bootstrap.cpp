/*
 * Brings a compressed catalog database into the local one in two stages. The first fetches the
 * package into a private folder, unpacks it there and checks it without a database connection from
 * the caller; the second merges the result on the connection it is given. A PreparedCatalog links
 * the two: it carries the folder, the start time for all durations and the outcome of the check,
 * and it must outlive the merge. Progress events accompany both stages, and a failed event does
 * not stop the import.
 */
#include "sync/bootstrap.hpp"

#include <fmt/format.h>
#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "db/try.hpp"
#include "json/json.hpp"
#include "platform/clock.hpp"
#include "platform/system_error_text.hpp"
#include "platform/temp_dir.hpp"
#include "sync/snapshot_download.hpp"

namespace pelvaro::sync {
namespace {

constexpr std::size_t kFileBuffer = 8192;
constexpr std::size_t kEncoderOutBuffer = 32768;
constexpr int kCompressionLevel = 3;

constexpr std::string_view kPackageName = "catalog_snapshot.sqlite.zst";
constexpr std::string_view kDatabaseName = "catalog_snapshot.sqlite";

// Drops the result of fclose, which is enough for input files and for paths that already return an
// error. A finished output file goes through close_file instead, because a full disk may show only
// when the last buffer is written.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads errno, so it must be called straight after the failing call, before anything else can
// overwrite the value.
db::DbError io_errno() { return db::DbError::io(platform::system_error_text(errno)); }

// A null File means the open failed, with errno still set for io_errno(). setvbuf has to come
// before the first read or write on the stream.
File open_file(const std::filesystem::path& p, const char* mode) {
  File f(std::fopen(p.c_str(), mode));
  if (f) std::setvbuf(f.get(), nullptr, _IOFBF, kFileBuffer);
  return f;
}

// Closes and reports a failure to write the last buffered bytes.
[[nodiscard]] db::DbResult<void> close_file(File& f) {
  // Ownership is given up first because fclose ends the stream even when it fails, and the deleter
  // must not close it a second time. f must not be null.
  std::FILE* raw = f.release();
  if (std::fclose(raw) != 0) return std::unexpected(io_errno());
  return {};
}

// The null test is needed here as well as in emit_bootstrap_progress, since merge_prepared_catalog
// calls this directly.
void send_progress(platform::AppHandle* app, const BootstrapProgress& progress) {
  if (!app) return;
  try {
    app->emit(kBootstrapProgressEvent, json::to_json(progress));
  } catch (...) {
    // The pages missing one progress step does not stop the import.
  }
}

[[nodiscard]] db::DbResult<void> write_whole_file(const std::filesystem::path& p, const std::string& bytes) {
  File f = open_file(p, "wb");
  if (!f) return std::unexpected(io_errno());
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    return std::unexpected(io_errno());
  }
  return close_file(f);
}

}  // namespace

void emit_bootstrap_progress(platform::AppHandle* app, BootstrapClock::time_point started, BootstrapStage stage,
                             std::uint8_t percent, std::string message) {
  if (!app) return;
  BootstrapProgress p;
  p.stage = stage;
  p.percent = percent;
  p.message = std::move(message);
  p.duration_ms = platform::milliseconds_since(started);
  send_progress(app, p);
}

db::DbResult<void> decompress_catalog_package(const std::filesystem::path& package, const std::filesystem::path& output,
                                              std::uint64_t max_bytes) {
  File in = open_file(package, "rb");
  if (!in) return std::unexpected(io_errno());
  std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> decoder(ZSTD_createDStream(), ZSTD_freeDStream);
  if (!decoder) return std::unexpected(db::DbError::io("zstd çözücüsü oluşturulamadı"));
  // Opened only after the package and the decoder are ready, because "wb" truncates: an earlier
  // failure leaves an existing output file as it was.
  File out = open_file(output, "wb");
  if (!out) return std::unexpected(io_errno());

  std::vector<char> in_buf(kFileBuffer);
  std::vector<char> out_buf(kFileBuffer);
  std::uint64_t total = 0;
  std::size_t last = 0;  // 0 when the last frame was complete
  bool any_input = false;
  for (;;) {
    const std::size_t n = std::fread(in_buf.data(), 1, in_buf.size(), in.get());
    if (n == 0) {
      // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
      if (std::ferror(in.get())) return std::unexpected(io_errno());
      break;
    }
    any_input = true;
    ZSTD_inBuffer input{in_buf.data(), n, 0};
    bool out_full = false;
    // Consumed input does not mean finished output: a full buffer may leave more inside the
    // decoder. If the input is used up and a call yields 8192 of 8192 bytes, the loop calls again;
    // a following 3616 bytes end it.
    while (input.pos < input.size || out_full) {
      ZSTD_outBuffer o{out_buf.data(), out_buf.size(), 0};
      const std::size_t before = input.pos;
      const std::size_t rc = ZSTD_decompressStream(decoder.get(), &o, &input);
      if (ZSTD_isError(rc)) return std::unexpected(db::DbError::io(ZSTD_getErrorName(rc)));
      // A call that only looked for more output after a finished frame
      // answers the next frame's header size; that is not a cut-off frame.
      if (o.pos > 0 || input.pos != before) last = rc;
      out_full = o.pos == o.size;
      // total never exceeds max_bytes, so the subtraction cannot wrap, and the test precedes the
      // write, so no excess byte reaches the file. With a limit of 10000 and 8192 bytes written,
      // 1808 more pass and 1809 are refused.
      if (o.pos > max_bytes - total) {
        // Closed before the removal, since some systems refuse to delete an open file. A failed
        // removal is ignored, so the caller still gets the size error.
        out.reset();
        std::error_code ec;
        std::filesystem::remove(output, ec);
        return std::unexpected(
            db::DbError::validation("Açılan katalog paketi güvenlik boyut sınırını (256 MB) aşıyor."));
      }
      total += o.pos;
      if (o.pos > 0 && std::fwrite(out_buf.data(), 1, o.pos, out.get()) != o.pos) {
        return std::unexpected(io_errno());
      }
    }
  }
  // A stream cut off in the middle of a frame is not a whole package.
  if (any_input && last != 0) return std::unexpected(db::DbError::io("zstd akışı eksik: paket yarıda kesilmiş"));
  return close_file(out);
}

db::DbResult<void> compress_catalog_package(const std::filesystem::path& source, const std::filesystem::path& package) {
  File in = open_file(source, "rb");
  if (!in) return std::unexpected(io_errno());
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> encoder(ZSTD_createCCtx(), ZSTD_freeCCtx);
  if (!encoder) return std::unexpected(db::DbError::io("zstd kodlayıcısı oluşturulamadı"));
  if (auto rc = ZSTD_CCtx_setParameter(encoder.get(), ZSTD_c_compressionLevel, kCompressionLevel); ZSTD_isError(rc)) {
    return std::unexpected(db::DbError::io(ZSTD_getErrorName(rc)));
  }
  // Truncates an existing package, so it comes after the encoder setup that can fail.
  File out = open_file(package, "wb");
  if (!out) return std::unexpected(io_errno());

  std::vector<char> in_buf(kFileBuffer);
  std::vector<char> out_buf(kEncoderOutBuffer);
  // Feeds one input to the encoder and writes out what it yields. While continuing, it is done
  // once the input is consumed, though the encoder may still hold data back. When ending, it
  // repeats until the encoder reports 0 bytes left to flush, however many output buffers that
  // takes.
  auto pump = [&](ZSTD_inBuffer& input, ZSTD_EndDirective mode) -> db::DbResult<void> {
    for (;;) {
      ZSTD_outBuffer o{out_buf.data(), out_buf.size(), 0};
      const std::size_t left = ZSTD_compressStream2(encoder.get(), &o, &input, mode);
      if (ZSTD_isError(left)) return std::unexpected(db::DbError::io(ZSTD_getErrorName(left)));
      if (o.pos > 0 && std::fwrite(out_buf.data(), 1, o.pos, out.get()) != o.pos) return std::unexpected(io_errno());
      const bool done = mode == ZSTD_e_end ? left == 0 : input.pos == input.size;
      if (done) return {};
    }
  };
  for (;;) {
    const std::size_t n = std::fread(in_buf.data(), 1, in_buf.size(), in.get());
    if (n == 0) {
      if (std::ferror(in.get())) return std::unexpected(io_errno());
      break;
    }
    ZSTD_inBuffer input{in_buf.data(), n, 0};
    TRY_VOID(pump(input, ZSTD_e_continue));
  }
  // Ending with an empty input flushes the held data and closes the frame. Without this step
  // decompress_catalog_package would refuse the package as cut off.
  ZSTD_inBuffer none{nullptr, 0, 0};
  TRY_VOID(pump(none, ZSTD_e_end));
  if (std::fflush(out.get()) != 0) return std::unexpected(io_errno());
  return close_file(out);
}

db::DbResult<PreparedCatalog> prepare_catalog_package(const std::optional<std::string>& download_url,
                                                      const std::optional<std::filesystem::path>& local_package,
                                                      platform::AppHandle* app) {
  const auto started = BootstrapClock::now();
  auto progress = [&](BootstrapStage stage, std::uint8_t percent, std::string_view text) {
    emit_bootstrap_progress(app, started, stage, percent, std::string(text));
  };
  progress(BootstrapStage::Downloading, 10, "Katalog paketi hazırlanıyor...");

  // Owns both files below. It stays a local until the last line, so an error return on the way
  // gives the folder up with it.
  auto dir = platform::PrivateTempDir::create("pelvaro-catalog-");
  if (!dir) return std::unexpected(db::DbError::io(dir.error()));
  const auto package = dir->file(kPackageName);
  const auto database = dir->file(kDatabaseName);

  if (local_package) {
    std::error_code ec;
    // The import works on its own copy, so later changes to the caller's file do not reach it.
    std::filesystem::copy_file(*local_package, package, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(db::DbError::io(platform::system_error_text(ec)));
    progress(BootstrapStage::Downloading, 35, "Yerel paket okundu.");
  } else if (download_url) {
    const std::string url = TRY(check_snapshot_url(*download_url));
    progress(BootstrapStage::Downloading, 20, "Sunucudan zstd snapshot indiriliyor...");
    {
      // The inner block frees the downloaded body before unpacking starts, so the whole package is
      // not kept in memory beside the decoder's buffers.
      const std::string body = TRY(download_snapshot(url));
      TRY_VOID(write_whole_file(package, body));
    }
    progress(BootstrapStage::Downloading, 40, "Snapshot paketi başarıyla indirildi.");
  } else {
    return std::unexpected(db::DbError::internal("Ne indirme URL'si ne de yerel zst dosyası belirtildi"));
  }

  progress(BootstrapStage::Decompressing, 50, "zstd algoritması ile arşiv açılıyor...");
  TRY_VOID(decompress_catalog_package(package, database));
  // The slow part of the package's check, off the writer. A file it refuses
  // is checked again in the merge, which refuses it in its own words.
  const bool checked = check_catalog_package_file(database).has_value();
  progress(BootstrapStage::Decompressing, 70, "Veritabanı diske açıldı.");
  // database was computed before dir is moved from, so the path does not depend on the emptied
  // object.
  return PreparedCatalog{std::move(*dir), database, started, checked};
}

db::DbResult<CatalogImportResult> merge_prepared_catalog(const PreparedCatalog& prepared, platform::AppHandle* app,
                                                         db::Connection& conn) {
  const auto started = prepared.started;
  auto progress = [&](BootstrapStage stage, std::uint8_t percent, std::string_view text) {
    emit_bootstrap_progress(app, started, stage, percent, std::string(text));
  };
  progress(BootstrapStage::Attaching, 80, "SQLite ATTACH DATABASE bağlantısı kuruluyor...");
  progress(BootstrapStage::Merging, 90, "Veriler atomik olarak yerel tablolara işleniyor...");
  // The merge commits its own transaction before it returns, so what follows only reports finished
  // work. On failure the function leaves here, and the pages get no Completed event.
  const CatalogCounts counts = TRY(merge_catalog_snapshot(conn, prepared.database, prepared.checked));

  CatalogImportResult result;
  result.success = true;
  result.templates_imported = counts.templates;
  result.variants_imported = counts.variants;
  result.barcodes_imported = counts.barcodes;
  result.total_records_imported = counts.templates + counts.variants + counts.barcodes;
  // Counted from the start of the preparation, so it includes the download and any wait for the
  // writer.
  result.duration_ms = platform::milliseconds_since(started);
  result.message = fmt::format("Katalog başarıyla eşitlendi: {} şablon, {} varyant, {} barkod ({:.1f} ms)",
                               counts.templates, counts.variants, counts.barcodes, result.duration_ms);

  BootstrapProgress done;
  done.stage = BootstrapStage::Completed;
  done.percent = 100;
  done.message = result.message;
  done.templates_imported = counts.templates;
  done.variants_imported = counts.variants;
  done.barcodes_imported = counts.barcodes;
  done.duration_ms = result.duration_ms;
  // Sent directly because emit_bootstrap_progress has no way to pass the three counts.
  send_progress(app, done);
  return result;
}

db::DbResult<CatalogImportResult> run_catalog_bootstrap(const std::optional<std::string>& download_url,
                                                        const std::optional<std::filesystem::path>& local_package,
                                                        platform::AppHandle* app, db::Connection& conn) {
  // Download and unpacking run while the caller holds conn; trigger_catalog_bootstrap avoids that
  // by preparing before it asks for the writer.
  const PreparedCatalog prepared = TRY(prepare_catalog_package(download_url, local_package, app));
  return merge_prepared_catalog(prepared, app, conn);
}

db::DbResult<CatalogImportResult> trigger_catalog_bootstrap(platform::AppHandle& app, const db::DbState& db,
                                                            std::optional<std::string> download_url) {
  platform::AppHandle* handle = &app;
  // The download may take minutes: it is done, checked and unpacked here,
  // and only the merge's transaction takes the writer.
  const PreparedCatalog prepared = TRY(prepare_catalog_package(download_url, std::nullopt, handle));
  // The job borrows prepared by reference, and its folder goes when this function returns, so the
  // job must be over by the time write() returns.
  return db.write([handle, &prepared](db::Connection& conn) -> db::DbResult<CatalogImportResult> {
    return merge_prepared_catalog(prepared, handle, conn);
  });
}

}  // namespace pelvaro::sync
