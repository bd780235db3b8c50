/*
 * Carries out a sale or a cancel as one binary request and one binary reply over TCP. The client
 * methods check their input, build the request frame and give it to a new Exchange, which
 * connects, writes, reads and closes. The raw reply then goes to a judge function that works on
 * bytes alone and checks markers, message code, length and CRC before it looks at the payload.
 * Inside Exchange, connecting and reading are asynchronous operations on a private io_context,
 * driven by run_until so that each wait ends at a deadline.
 */
#include "hardware/okc/gmp3_client.hpp"

#include <fmt/format.h>

#include <asio.hpp>
#include <optional>
#include <vector>

#include "hardware/okc/gmp3_frame.hpp"
#include "platform/text.hpp"
#include "platform/clock.hpp"
#include "db/try.hpp"

namespace pelvaro::hardware::okc {
namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// The texts that differ between the sale and the cancel exchange.
struct ReplyTexts {
  std::string_view timeout;
  std::string_view closed_empty;
  std::string_view bad_frame;
};

constexpr ReplyTexts sale_texts{
    "Kart sahibinin işlem yapması beklenirken zaman aşımı oluştu",
    "Bağlantı beklenmedik şekilde kapandı",
    "Geçersiz GMP-3 çerçevesi",
};
constexpr ReplyTexts cancel_texts{
    "İptal işlemi zaman aşımına uğradı",
    "İptal yanıtı okunurken bağlantı kapandı",
    "Geçersiz GMP-3 iptal çerçevesi",
};

// Payload bytes as text: invalid UTF-8 becomes U+FFFD, then white space is
// trimmed from both ends (NUL is not white space).
std::string decode_field(std::span<const std::uint8_t> bytes) {
  return platform::trim(
      platform::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

// Whether the bytes read so far hold a reply worth judging: a whole frame by
// its length field, a start that is no frame at all, or a frame longer than
// the buffer (cut, it then fails the checks).
bool reply_ready(const std::vector<std::uint8_t>& buf, std::size_t n) {
  if (n == 0) return false;
  if (buf[0] != gmp3_stx) return true;
  if (n >= buf.size()) return true;
  // The length sits at offsets 2 and 3, so nothing can be said about the frame before four bytes
  // are in.
  if (n < 4) return false;
  // Length bytes 00 13 give 19 + 7 = 26, so reading goes on until 26 bytes have arrived.
  const std::size_t expected = ((static_cast<std::size_t>(buf[2]) << 8) | buf[3]) + gmp3_frame_overhead;
  return expected > buf.size() || n >= expected;
}

// One request and one reply over a fresh connection.
class Exchange {
 public:
  Exchange(const std::string& host, std::uint16_t port, std::chrono::milliseconds connect_timeout,
           std::chrono::milliseconds read_timeout)
      : host_(host), port_(port), connect_timeout_(connect_timeout), read_timeout_(read_timeout) {}

  TerminalResult<std::vector<std::uint8_t>> run(const std::vector<std::uint8_t>& frame, std::size_t cap,
                                                const ReplyTexts& texts) {
    // A failed connect returns without close(); the socket's destructor releases what is left when
    // the Exchange goes out of scope.
    if (auto c = connect(); !c) return std::unexpected(std::move(c.error()));
    if (auto w = write(frame); !w) {
      close();
      return std::unexpected(std::move(w.error()));
    }
    auto reply = read(cap, texts);
    close();
    return reply;
  }

 private:
  std::string address() const { return fmt::format("{}:{}", host_, port_); }

  // Runs the queued work until it is done or the deadline passes; on the
  // deadline the socket (and resolver) are closed so the handlers finish
  // with operation_aborted. Returns false on the deadline.
  bool run_until(Clock::time_point deadline, const bool& done) {
    // Clears the stopped state that an earlier round leaves behind when it runs out of work;
    // without it the next run_one_for would return at once without running a handler.
    io_.restart();
    // done is a reference to the caller's local, set by a completion handler. One pass runs at
    // most one handler, and a connect needs several, so the loop goes on until the flag is set.
    while (!done) {
      const auto now = Clock::now();
      if (now >= deadline) break;
      // A result of 0 can mean that the time ran out or that no work is left; stopped() tells the
      // second case apart.
      if (io_.run_one_for(deadline - now) == 0 && io_.stopped()) break;
    }
    if (done) return true;
    resolver_.cancel();
    asio::error_code ignored;
    socket_.close(ignored);
    io_.restart();
    // Must finish before returning: the aborted handlers write through references to locals of the
    // calling method, which would be gone if they ran later.
    io_.run();
    return false;
  }

  [[nodiscard]] TerminalResult<void> connect() {
    bool done = false;
    asio::error_code result;
    // The connect starts inside the resolve handler, so one run_until call covers both. done is
    // set either by a failed lookup or by the end of the connect.
    resolver_.async_resolve(host_, std::to_string(port_),
                            [&](const asio::error_code& ec, const tcp::resolver::results_type& endpoints) {
                              if (ec) {
                                result = ec;
                                done = true;
                                return;
                              }
                              // Tries the resolved endpoints one after another until one accepts,
                              // all within the same deadline.
                              asio::async_connect(socket_, endpoints,
                                                  [&](const asio::error_code& cec, const tcp::endpoint&) {
                                                    result = cec;
                                                    done = true;
                                                  });
                            });
    if (!run_until(Clock::now() + connect_timeout_, done)) {
      return std::unexpected(PaymentTerminalError::timeout(fmt::format("GMP-3 Soket zaman aşımı: {}", address())));
    }
    if (result) {
      return std::unexpected(PaymentTerminalError::connection_failed(fmt::format("{}: {}", address(), result.message())));
    }
    return {};
  }

  [[nodiscard]] TerminalResult<void> write(const std::vector<std::uint8_t>& frame) {
    asio::error_code ec;
    // asio::write repeats partial sends, so without an error the whole frame has been handed to
    // the socket.
    const std::size_t written = asio::write(socket_, asio::buffer(frame), ec);
    if (ec) return std::unexpected(PaymentTerminalError::connection_failed(ec.message()));
    if (written == 0) return std::unexpected(PaymentTerminalError::connection_failed("Veri gönderilemedi"));
    return {};
  }

  // Reads until a whole frame is in (by its length field), within the one
  // read limit: a reply split over several segments is read whole.
  TerminalResult<std::vector<std::uint8_t>> read(std::size_t cap, const ReplyTexts& texts) {
    std::vector<std::uint8_t> buf(cap, 0);
    std::size_t n = 0;
    // Taken once, outside the loop; a deadline renewed per segment would let a reply that trickles
    // in stretch the wait.
    const auto deadline = Clock::now() + read_timeout_;
    while (!reply_ready(buf, n)) {
      bool done = false;
      asio::error_code result;
      std::size_t got = 0;
      // New bytes are appended at offset n. There is room left here, because reply_ready ends the
      // loop once the buffer is full.
      socket_.async_read_some(asio::buffer(buf.data() + n, cap - n),
                              [&](const asio::error_code& ec, std::size_t count) {
                                result = ec;
                                got = count;
                                done = true;
                              });
      if (!run_until(deadline, done)) return std::unexpected(PaymentTerminalError::timeout(std::string(texts.timeout)));
      // Added before the error checks, so the end-of-stream case below sees every byte received. A
      // terminal that closes right after a whole reply is not noticed, since the loop has ended by
      // then.
      n += got;
      if (result == asio::error::eof) {
        // Closed before a whole frame arrived.
        return std::unexpected(
            PaymentTerminalError::protocol(std::string(n == 0 ? texts.closed_empty : texts.bad_frame)));
      }
      if (result) return std::unexpected(PaymentTerminalError::connection_failed(result.message()));
    }
    // Cuts the unused capacity, because the judges compare the size of the reply with its length
    // field.
    buf.resize(n);
    return buf;
  }

  void close() {
    // Errors are ignored: shutdown may fail when the peer has already closed, and that must not
    // replace the result of the exchange.
    asio::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  // A reference, so the string must outlive the Exchange; the client passes its own member to an
  // Exchange that is local to one call.
  const std::string& host_;
  std::uint16_t port_;
  std::chrono::milliseconds connect_timeout_;
  std::chrono::milliseconds read_timeout_;
  // Declared before the resolver and the socket, which are built on it and must be destroyed
  // first.
  asio::io_context io_;
  tcp::resolver resolver_{io_};
  tcp::socket socket_{io_};
};

// Reads offsets 2 and 3, so the caller must have checked the size, as the judges do through
// framed(). Bytes 01 02 give 258.
std::uint16_t length_field(std::span<const std::uint8_t> r) {
  return static_cast<std::uint16_t>((static_cast<std::uint16_t>(r[2]) << 8) | r[3]);
}

bool crc_matches(std::span<const std::uint8_t> r) {
  const std::size_t n = r.size();
  const auto received = static_cast<std::uint16_t>((static_cast<std::uint16_t>(r[n - 3]) << 8) | r[n - 2]);
  // The sum leaves out the start marker and the last three bytes (CRC and end marker): in a
  // 26-byte frame it covers 22 bytes from offset 1.
  return gmp3_crc16(r.subspan(1, n - 4)) == received;
}

bool framed(std::span<const std::uint8_t> r) {
  // More than 6 bytes means at least an empty frame of 7, which keeps the fixed offsets in
  // length_field and crc_matches in range.
  return r.size() > 6 && r.front() == gmp3_stx && r.back() == gmp3_etx;
}

}  // namespace

// The order of the checks matters: framed() makes the fixed offsets readable, the length check
// makes the payload slice fit, and the CRC check comes before any payload byte is interpreted.
TerminalResult<CardPaymentResult> judge_gmp3_sale_reply(std::span<const std::uint8_t> r, std::int64_t amount_kurus,
                                                        std::uint8_t installment, std::uint64_t s) {
  using E = PaymentTerminalError;
  if (r.empty()) return std::unexpected(E::protocol("Bağlantı beklenmedik şekilde kapandı"));
  if (!framed(r)) return std::unexpected(E::protocol("Geçersiz GMP-3 çerçevesi"));
  if (r[1] != gmp3_sale_reply) return std::unexpected(E::protocol(fmt::format("Beklenmeyen GMP-3 mesaj kodu: 0x{:02X}", r[1])));
  const std::size_t len = length_field(r);
  // The size must match exactly, so extra bytes after the frame are refused as well as missing
  // ones.
  if (len + gmp3_frame_overhead != r.size()) {
    return std::unexpected(E::protocol(
        fmt::format("GMP-3 paket uzunluk uyuşmazlığı: beklenen {}, gelen {}", len + gmp3_frame_overhead, r.size())));
  }
  if (!crc_matches(r)) return std::unexpected(E::protocol("GMP-3 CRC-16 bütünlük doğrulaması başarısız"));
  if (len == 0) return std::unexpected(E::protocol("Boş GMP-3 satış yanıtı"));
  const auto payload = r.subspan(4, len);
  // The first payload byte is the result: zero approves, and another value becomes the decline
  // code, such as "0x05".
  if (payload[0] != 0x00) {
    return std::unexpected(E::declined(fmt::format("0x{:02X}", payload[0]), "ÖKC / Banka provizyonu onaylamadı"));
  }

  CardPaymentResult out;
  out.success = true;
  // The result byte is followed by 6 bytes of provision code and 12 bytes of RRN, hence the
  // minimum lengths 7 and 19. For a shorter payload the values come from the time: s = 1700000123
  // leaves 123, times 3 is 369, giving "000369".
  out.provision_code = len >= 7 ? decode_field(payload.subspan(1, 6)) : fmt::format("{:06}", (3 * (s % 1'000'000)) % 1'000'000);
  out.rrn = len >= 19 ? decode_field(payload.subspan(7, 12)) : fmt::format("{:012}", s % 1'000'000'000'000ULL);
  // No card data is read from the reply, so the masked number and the brand are fixed texts.
  out.card_masked_pan = "**** **** **** ****";
  out.card_brand = "GMP-3 Banka Kartı";
  const std::string amount = slip_amount_text(amount_kurus);
  out.slip_merchant_copy = fmt::format("GMP-3 ÖKC ONAY\nTUTAR: {}\nPROV: ONAYLANDI", amount);
  out.slip_customer_copy = fmt::format("GMP-3 MÜŞTERİ BİLGİ\nTUTAR: {}\nISLEM BASARILI", amount);
  out.amount_kurus = amount_kurus;
  out.installment = installment;
  out.timestamp = s;
  return out;
}

TerminalResult<bool> judge_gmp3_cancel_reply(std::span<const std::uint8_t> r) {
  using E = PaymentTerminalError;
  if (r.empty()) return std::unexpected(E::protocol("İptal yanıtı okunurken bağlantı kapandı"));
  if (!framed(r)) return std::unexpected(E::protocol("Geçersiz GMP-3 iptal çerçevesi"));
  if (r[1] != gmp3_cancel_reply) {
    return std::unexpected(E::protocol(fmt::format("Beklenmeyen iptal yanıt kodu: 0x{:02X}", r[1])));
  }
  const std::size_t len = length_field(r);
  if (len + gmp3_frame_overhead != r.size()) return std::unexpected(E::protocol("GMP-3 iptal paket uzunluk uyuşmazlığı"));
  if (!crc_matches(r)) return std::unexpected(E::protocol("GMP-3 iptal CRC-16 hatası"));
  // An intact reply with a non-zero result byte or no payload at all gives false, not an error;
  // len is tested first because r[4] would otherwise be a CRC byte.
  return len > 0 && r[4] == 0x00;
}

TerminalResult<CardPaymentResult> Gmp3Client::sale(std::int64_t amount_kurus, std::uint8_t installment) {
  if (amount_kurus <= 0) return std::unexpected(PaymentTerminalError::invalid_amount(amount_kurus));
  const auto frame = build_gmp3_frame(gmp3_sale_request, gmp3_sale_payload(amount_kurus, installment));
  Exchange exchange(host_, port_, connect_timeout_, read_timeout_);
  auto reply = TRY(exchange.run(frame, gmp3_sale_reply_cap, sale_texts));
  // The time is taken after the exchange, so the timestamp marks when the reply was in, not when
  // the sale began.
  return judge_gmp3_sale_reply(reply, amount_kurus, installment, static_cast<std::uint64_t>(platform::unix_now()));
}

TerminalResult<bool> Gmp3Client::cancel(std::string_view reference) {
  // Trimmed before the checks, so a reference of white space alone is refused and the terminal
  // receives it without outer blanks.
  const std::string_view ref = platform::trim_view(reference);
  if (ref.empty()) return std::unexpected(PaymentTerminalError::protocol("İptal referans numarası boş olamaz"));
  // The length field holds 16 bits; a longer reference would go out as a
  // frame whose length lies.
  if (ref.size() > 0xFFFF) {
    return std::unexpected(PaymentTerminalError::protocol("İptal referans numarası çok uzun (en fazla 65535 bayt)"));
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ref.data());
  const auto frame = build_gmp3_frame(gmp3_cancel_request, std::span(bytes, ref.size()));
  Exchange exchange(host_, port_, connect_timeout_, read_timeout_);
  auto reply = TRY(exchange.run(frame, gmp3_cancel_reply_cap, cancel_texts));
  return judge_gmp3_cancel_reply(reply);
}

}  // namespace pelvaro::hardware::okc
