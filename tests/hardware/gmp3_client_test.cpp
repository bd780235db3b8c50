// The GMP-3 client against a terminal on 127.0.0.1.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "gmp3_test_peer.hpp"
#include "hardware/okc/gmp3_client.hpp"
#include "hardware/okc/gmp3_frame.hpp"
#include "support/loopback_port.hpp"

namespace pelvaro::hardware::okc {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using test::Gmp3Peer;
using test::unused_loopback_port;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes frame(std::uint8_t code, const Bytes& payload) { return build_gmp3_frame(code, payload); }

// Takes the half-open range from..to with no bounds check, so to must not exceed b.size().
Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// Short limits so that silent peers cost little.
Gmp3Client client_for(std::uint16_t port) { return Gmp3Client("127.0.0.1", port, 300ms, 1000ms); }


// An approved sale reply: result byte 0x00, a six-byte provision code, a twelve-byte RRN and one
// surplus byte. With 7 bytes of framing around the 20-byte payload it is 27 bytes long, which the
// slices below rely on.
const Bytes approval_with_codes = frame(0x11, [] {
  Bytes p{0x00};
  const Bytes codes = bytes_of("A1B2C3RRN000000042");
  p.insert(p.end(), codes.begin(), codes.end());
  p.push_back('R');  // past the codes: ignored
  return p;
}());

TEST(Gmp3Client, SaleSendsTheFrameAndTakesTheApproval) {
  // The reply is written out as raw bytes rather than built with frame(), so a mistake in the
  // builder cannot hide itself here.
  Gmp3Peer peer({{{0x02, 0x11, 0x00, 0x01, 0x00, 0xDA, 0xE2, 0x03}}});
  auto client = client_for(peer.port());
  auto r = client.sale(12345, 1);
  ASSERT_TRUE(r.has_value()) << r.error().display();
  // request() joins the peer's thread first, so the bytes are complete when compared. 12345 is
  // 0x3039, sent as eight bytes with the high byte first, followed by the installment count 1.
  EXPECT_EQ(peer.request(), (Bytes{0x02, 0x10, 0x00, 0x09, 0, 0, 0, 0, 0, 0, 0x30, 0x39, 0x01, 0xFC, 0x2E, 0x03}));
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->amount_kurus, 12345);
  EXPECT_EQ(r->installment, 1);
  // This reply carries no codes, so the client makes them up itself; only their lengths are
  // checked.
  EXPECT_EQ(r->provision_code.size(), 6U);
  EXPECT_EQ(r->rrn.size(), 12U);
  EXPECT_EQ(r->slip_merchant_copy, "GMP-3 ÖKC ONAY\nTUTAR: 123.45 TL\nPROV: ONAYLANDI");
}

// Covers how the client gathers a reply from the socket: in pieces, incomplete, malformed or not
// at all. The pauses of 30 and 50 ms must stay well below the limits in client_for, or the split
// replies would time out.
TEST(Gmp3Client, SaleReplies) {
  struct Case {
    const char* name;
    std::vector<Gmp3Peer::Chunk> chunks;
    Gmp3Peer::After after;
    std::string error;  // empty: approved with codes "A1B2C3" / "RRN000000042"
  };
  // Nine bytes are the four-byte header and the first five payload bytes. A cut at 2 falls before
  // both length bytes, so the client cannot yet know how long the frame will be.
  const Bytes& ok = approval_with_codes;
  // The ending decides the error for a partial frame: silence gives the time-out, a closed
  // connection the bad frame. Garbage and the 600 bytes of a 2007-byte frame are refused as bad
  // frames although the peer holds the connection, so the client must not wait for the rest in
  // those cases.
  const std::vector<Case> cases{
      {"split over two writes 50 ms apart", {{slice(ok, 0, 9)}, {slice(ok, 9, ok.size()), 50ms}},
       Gmp3Peer::After::Close, ""},
      {"split inside the header", {{slice(ok, 0, 2)}, {slice(ok, 2, 5), 30ms}, {slice(ok, 5, ok.size()), 30ms}},
       Gmp3Peer::After::Hold, ""},
      {"declined", {{frame(0x11, {0x05})}}, Gmp3Peer::After::Close,
       "Banka/POS Ödemeyi Reddetti [Kod: 0x05]: ÖKC / Banka provizyonu onaylamadı"},
      {"unexpected code", {{frame(0x12, {0x00})}}, Gmp3Peer::After::Close,
       "Protokol / Veri Hatası: Beklenmeyen GMP-3 mesaj kodu: 0x12"},
      {"silence", {}, Gmp3Peer::After::Hold,
       "İşlem Zaman Aşımına Uğradı: Kart sahibinin işlem yapması beklenirken zaman aşımı oluştu"},
      {"half a frame, then silence", {{slice(ok, 0, 9)}}, Gmp3Peer::After::Hold,
       "İşlem Zaman Aşımına Uğradı: Kart sahibinin işlem yapması beklenirken zaman aşımı oluştu"},
      {"closed without a byte", {}, Gmp3Peer::After::Close,
       "Protokol / Veri Hatası: Bağlantı beklenmedik şekilde kapandı"},
      {"closed mid-frame", {{slice(ok, 0, 9)}}, Gmp3Peer::After::Close,
       "Protokol / Veri Hatası: Geçersiz GMP-3 çerçevesi"},
      {"garbage", {{bytes_of("HELLO")}}, Gmp3Peer::After::Hold, "Protokol / Veri Hatası: Geçersiz GMP-3 çerçevesi"},
      {"longer than the buffer", {{slice(frame(0x11, Bytes(2000, 0)), 0, 600)}}, Gmp3Peer::After::Hold,
       "Protokol / Veri Hatası: Geçersiz GMP-3 çerçevesi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the client, so it is destroyed after it. A holding peer ends when the client
    // hangs up, and its destructor waits for that.
    Gmp3Peer peer(c.chunks, c.after);
    auto client = client_for(peer.port());
    auto r = client.sale(500, 2);
    if (c.error.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().display();
      EXPECT_EQ(r->provision_code, "A1B2C3");
      EXPECT_EQ(r->rrn, "RRN000000042");
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
}

// Input errors must be found before connecting. Nothing listens on this port, so an attempt to
// connect would give a connection error instead of the expected texts.
TEST(Gmp3Client, NonPositiveAmountAndBlankReferenceConnectNowhere) {
  Gmp3Client client("127.0.0.1", unused_loopback_port(), 300ms, 1000ms);
  for (const std::int64_t amount : {0L, -250L}) {
    auto r = client.sale(amount, 1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().display(), fmt::format("Geçersiz Ödeme Tutarı: {} kuruş (0 veya negatif olamaz)", amount));
  }
  // The reference is trimmed first, so blanks alone count as empty.
  auto c = client.cancel(" \t ");
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().display(), "Protokol / Veri Hatası: İptal referans numarası boş olamaz");
  // 70,000 bytes do not fit the frame's two-byte length field, which ends at 65,535; the call must
  // fail rather than send a truncated length.
  auto huge = client.cancel(std::string(70'000, 'R'));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().kind, PaymentTerminalErrorKind::Protocol);
}

TEST(Gmp3Client, NothingListening) {
  // Kept in a variable because the error text names the port.
  const std::uint16_t port = unused_loopback_port();
  auto client = client_for(port);
  auto r = client.sale(100, 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(),
            fmt::format("EFT-POS Cihazına Bağlanılamadı: 127.0.0.1:{}: Connection refused", port));
}

TEST(Gmp3Client, ConnectTimeOut) {
  // A listener whose accept queue is full drops further connection attempts,
  // so the connect never completes.
  const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the system picks a free one; getsockname reads it back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(lfd, 0);
  socklen_t len = sizeof addr;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&addr), &len);
  // Nobody accepts these connections. They are non-blocking so that connect returns at once even
  // when the queue is full, and there are several because Linux still queues a connection with a
  // backlog of 0.
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(fd);
  }
  const std::uint16_t port = ntohs(addr.sin_port);
  Gmp3Client client("127.0.0.1", port, 300ms, 200ms);
  auto r = client.sale(100, 1);
  // Descriptors are closed before the assertions, since a failing ASSERT leaves the function at
  // once.
  for (int fd : fillers) ::close(fd);
  ::close(lfd);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), fmt::format("İşlem Zaman Aşımına Uğradı: GMP-3 Soket zaman aşımı: 127.0.0.1:{}", port));
}

// A refusal by the terminal is an ordinary answer, false; only a missing or unusable reply is an
// error.
TEST(Gmp3Client, Cancel) {
  struct Case {
    const char* name;
    std::vector<Gmp3Peer::Chunk> chunks;
    Gmp3Peer::After after;
    // Without a value the case expects an error, whose text is in the next field.
    std::optional<bool> answer;
    std::string error;
  };
  const Bytes yes = frame(0x21, {0x00});
  const std::vector<Case> cases{
      {"cancelled", {{yes}}, Gmp3Peer::After::Close, true, ""},
      {"cancelled, split", {{slice(yes, 0, 3)}, {slice(yes, 3, yes.size()), 50ms}}, Gmp3Peer::After::Close, true, ""},
      {"refused", {{frame(0x21, {0x01})}}, Gmp3Peer::After::Close, false, ""},
      {"empty payload", {{frame(0x21, {})}}, Gmp3Peer::After::Close, false, ""},
      {"silence", {}, Gmp3Peer::After::Hold, std::nullopt, "İşlem Zaman Aşımına Uğradı: İptal işlemi zaman aşımına uğradı"},
      {"closed", {}, Gmp3Peer::After::Close, std::nullopt,
       "Protokol / Veri Hatası: İptal yanıtı okunurken bağlantı kapandı"},
      {"closed mid-frame", {{slice(yes, 0, 4)}}, Gmp3Peer::After::Close, std::nullopt,
       "Protokol / Veri Hatası: Geçersiz GMP-3 iptal çerçevesi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gmp3Peer peer(c.chunks, c.after);
    auto client = client_for(peer.port());
    auto r = client.cancel("  REF-2024-0001 \n");
    // Checked in the failing cases too: the reference goes out trimmed whatever the reply. With a
    // holding peer this call waits until the client has hung up, or for 10 seconds of silence.
    EXPECT_EQ(peer.request(), frame(0x20, bytes_of("REF-2024-0001")));
    // Asks whether an answer is expected, not whether it is true, so the refused cases come this
    // way as well.
    if (c.answer) {
      ASSERT_TRUE(r.has_value()) << r.error().display();
      EXPECT_EQ(*r, *c.answer);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().display(), c.error);
    }
  }
}

}  // namespace
}  // namespace pelvaro::hardware::okc
