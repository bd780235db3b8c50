/*
 * Runs HTTP requests through one reusable libcurl handle, hop by hop, and hands the final answer
 * to a receiver. For each hop, perform starts a fresh Hop and set_up wires it into the handle's
 * callbacks. on_header decides whether the response is interim, a redirect or the final answer,
 * and on_body passes on the bytes that follow. The flags left in the Hop are read before libcurl's
 * return code, and they decide whether perform ends or goes round again. fetch is a receiver on
 * top of perform that collects the body under a size cap.
 */
#include "platform/http_client.hpp"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "platform/curl_library.hpp"
#include "platform/number_text.hpp"
#include "platform/test_trust.hpp"
#include "platform/text.hpp"

namespace pelvaro::platform {
namespace {

void global_init() {
  // curl_global_init has to run before the first easy handle is made, and call_once keeps clients
  // created on several threads from running it twice.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The value of a header line when it names `name` (ASCII, any case), blanks trimmed.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  // "Content-Length: 42" asked for "content-length" gives "42". The result is a view into `line`,
  // so a caller that keeps it must copy it.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || !ascii_iequals(trim_view(line.substr(0, colon)), name)) return std::nullopt;
  return trim_view(line.substr(colon + 1));
}

// One response of one hop.
struct Hop {
  CURL* curl = nullptr;
  const HttpReceiver* receiver = nullptr;
  const HttpRequest* request = nullptr;
  HttpHead head;
  bool chunked = false;
  bool has_location = false;
  bool is_redirect = false;
  // Set once the final head is in. It separates a failure with no answer from one that broke the
  // body.
  bool head_given = false;
  // A callback that returns too few bytes makes libcurl report an error; this flag tells perform
  // that the receiver wanted the stop.
  bool stopped = false;
  bool refused_peer = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new response (after an interim 1xx): forget what the last one said.
    hop->head = {};
    hop->chunked = false;
    hop->has_location = false;
    return n;
  }
  // The blank line closes a header block, so only here are all the fields known and the kind of
  // response can be decided.
  if (trim_view(line).empty()) {
    long status = 0;
    curl_easy_getinfo(hop->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return n;
    // A 3xx counts as a redirect only with a non-empty Location and a policy to ask. A 304 without
    // Location, for example, goes to the receiver as the answer.
    if (status >= 300 && status < 400 && hop->has_location && hop->request->follow) {
      hop->is_redirect = true;
      return n;
    }
    hop->head.status = status;
    // Waits for the end of the block because Transfer-Encoding may come before or after
    // Content-Length.
    if (hop->chunked) hop->head.content_length.reset();
    hop->head_given = true;
    if (hop->receiver->on_head && !hop->receiver->on_head(hop->head)) {
      hop->stopped = true;
      return 0;
    }
    return n;
  }
  if (auto v = header_value(line, "content-length")) {
    hop->head.content_length = read_decimal_u64(*v);
  } else if (auto te = header_value(line, "transfer-encoding")) {
    hop->chunked = ascii_lower(*te).find("chunked") != std::string::npos;
  } else if (auto loc = header_value(line, "location")) {
    hop->has_location = !loc->empty();
  } else if (auto type = header_value(line, "content-type")) {
    if (!hop->head.content_type) hop->head.content_type = std::string(*type);
  } else if (auto after = header_value(line, "retry-after")) {
    if (!hop->head.retry_after) hop->head.retry_after = std::string(*after);
  } else if (auto date = header_value(line, "date")) {
    if (!hop->head.date) hop->head.date = std::string(*date);
  }
  return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  const std::size_t n = size * count;
  if (n == 0) return n;
  // Returning 0 makes libcurl end the transfer with a write error. That does no harm, as perform
  // looks at is_redirect before the return code.
  if (hop->is_redirect) return 0;  // a redirect's body is not read
  if (hop->receiver->on_data && !hop->receiver->on_data(std::string_view(data, n))) {
    hop->stopped = true;
    return 0;
  }
  return n;
}

curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* addr) {
  auto* hop = static_cast<Hop*>(user);
  // peer_allowed is called without a check because set_up installs this callback only when it is
  // set.
  if (!hop->request->peer_allowed(&addr->addr)) {
    hop->refused_peer = true;
    return CURL_SOCKET_BAD;
  }
  // SOCK_CLOEXEC keeps the socket from leaking into programs this process may start.
  return ::socket(addr->family, addr->socktype | SOCK_CLOEXEC, addr->protocol);
}

// Frees the list on every way out of perform. libcurl does not copy it, so it has to outlive the
// transfers.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

long as_long_ms(std::chrono::milliseconds ms) { return static_cast<long>(ms.count()); }

void set_up(CURL* c, const HttpRequest& r, const std::string& target, curl_slist* headers, Hop& hop,
            std::optional<std::chrono::milliseconds> left, char* error_buffer) {
  // Drops every option of the previous request or hop but keeps live connections, so the next hop
  // can reuse one. All settings below must therefore be made again each time.
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_URL, target.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, r.schemes == HttpSchemes::Https ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // each redirect goes through the caller's policy
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without this libcurl may use signals for time-outs, which is unsafe in a program with threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (!r.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, r.user_agent.c_str());
  if (r.limits.connect.count() > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, as_long_ms(r.limits.connect));
  if (left) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, as_long_ms(*left));
  if (r.limits.low_speed_bytes > 0 && r.limits.low_speed_time.count() > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, r.limits.low_speed_bytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(r.limits.low_speed_time.count()));
  }
  if (r.post_body) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so the request must stay unchanged until perform returns.
    // The explicit size lets a body contain NUL bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.post_body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.post_body->size()));
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &hop);
  if (r.peer_allowed) {
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &hop);
  }
  if (r.no_proxy) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  if (!r.trust.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, r.trust.ca_file.c_str());
    // Clears the default certificate directory too; otherwise the system's authorities could still
    // be accepted beside ca_file.
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  if (!r.trust.pinned_key.empty()) curl_easy_setopt(c, CURLOPT_PINNEDPUBLICKEY, r.trust.pinned_key.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  // The clients of fixed public hosts speak HTTPS only; those are the ones a
  // test build may point at its local server. One that may speak plain http
  // is pointed at a local address by its own settings.
  if (r.schemes == HttpSchemes::Https) apply_test_trust(c);
}

}  // namespace

std::expected<HttpClient, std::string> HttpClient::create() {
  // Comes before any other libcurl call, global_init included.
  if (const auto& loaded = curl_library_loaded(); !loaded) {
    return std::unexpected(fmt::format("HTTP istemcisi oluşturulamadı: {}", loaded.error()));
  }
  global_init();
  CURL* curl = curl_easy_init();
  if (!curl) return std::unexpected(std::string("HTTP istemcisi oluşturulamadı"));
  return HttpClient(curl);
}

// Leaves the source with no handle, so its destructor frees nothing and its perform returns
// NoAnswer.
HttpClient::HttpClient(HttpClient&& other) noexcept : curl_(other.curl_) { other.curl_ = nullptr; }

HttpClient& HttpClient::operator=(HttpClient&& other) noexcept {
  if (this != &other) {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = other.curl_;
    other.curl_ = nullptr;
  }
  return *this;
}

HttpClient::~HttpClient() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpResult HttpClient::perform(const HttpRequest& request, const HttpReceiver& receiver) {
  CURL* c = static_cast<CURL*>(curl_);
  if (!c) return {HttpEnd::NoAnswer, "HTTP istemcisi oluşturulamadı"};
  HeaderList list;
  for (const auto& h : request.headers) {
    curl_slist* next = curl_slist_append(list.list, h.c_str());
    // A failed append leaves the old list intact, and `list` still owns and frees it.
    if (!next) return {HttpEnd::NoAnswer, "istek başlıkları hazırlanamadı"};
    list.list = next;
  }
  using Clock = std::chrono::steady_clock;
  // One deadline for all hops: with a total of 10 s and a first hop of 3 s, the second gets about
  // 7000 ms.
  const std::optional<Clock::time_point> deadline =
      request.limits.total.count() > 0 ? std::optional(Clock::now() + request.limits.total) : std::nullopt;
  std::string target = request.url;
  for (int redirects = 0;;) {
    std::optional<std::chrono::milliseconds> left;
    if (deadline) {
      left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
      // Less than a millisecond left is cut to 0, which libcurl would take as no time-out at all,
      // so it has to end here.
      if (left->count() <= 0) return {HttpEnd::NoAnswer, "istek zaman aşımına uğradı"};
    }
    Hop hop;
    hop.curl = c;
    hop.receiver = &receiver;
    hop.request = &request;
    char error_buffer[CURL_ERROR_SIZE] = {0};
    set_up(c, request, target, list.list, hop, left, error_buffer);

    const CURLcode rc = curl_easy_perform(c);
    char* location = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    // Copied at once, because the string belongs to the handle and does not outlive its next use.
    const std::string next = location ? location : "";
    // The buffer is local to this pass of the loop and the handle lives on, so the pointer must
    // not stay in it.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    // The buffer starts out zeroed, so a first byte other than 0 means libcurl wrote a detailed
    // text.
    std::string why = hop.refused_peer   ? request.peer_refusal
                      : error_buffer[0] ? std::string(error_buffer)
                                        : std::string(curl_easy_strerror(rc));

    // Stops and redirects are tested before rc, since both can make libcurl report a failure that
    // is none.
    if (hop.stopped) return {HttpEnd::Stopped, {}};
    if (hop.is_redirect) {
      // The count is raised first, so the policy sees 1 for the first redirect.
      auto followed = request.follow(next, ++redirects);
      if (!followed) return {HttpEnd::NoAnswer, std::move(followed).error()};
      target = std::move(*followed);
      continue;
    }
    if (!hop.head_given) return {HttpEnd::NoAnswer, std::move(why)};
    if (rc != CURLE_OK) return {HttpEnd::BodyBroken, std::move(why)};
    return {HttpEnd::Complete, {}};
  }
}

std::expected<HttpAnswer, std::string> HttpClient::fetch(const HttpRequest& request, const BodyRules& rules) {
  HttpAnswer answer;
  bool reading = true;
  bool too_large = false;
  HttpReceiver receiver;
  receiver.on_head = [&](const HttpHead& head) {
    answer.status = head.status;
    answer.content_type = head.content_type;
    answer.retry_after = head.retry_after;
    answer.date = head.date;
    // ok_status reads answer.status, which must be set by now.
    reading = rules.read_non_2xx_body || answer.ok_status();
    return reading;
  };
  receiver.on_data = [&](std::string_view piece) {
    // Cannot wrap below zero, since the body never grows past the cap. With a cap of 10 and 8
    // bytes held, room is 2; of a 5-byte piece either the first 2 are kept or the request is
    // stopped.
    const std::size_t room = rules.cap - answer.body.size();
    if (piece.size() <= room) {
      answer.body.append(piece);
      return true;
    }
    if (rules.keep_first_on_overflow) {
      answer.body.append(piece.substr(0, room));
      // Going on lets the transfer reach its end, so it finishes as Complete; later pieces find no
      // room and add nothing.
      return true;
    }
    too_large = true;
    return false;
  };
  const HttpResult r = perform(request, receiver);
  switch (r.end) {
    case HttpEnd::NoAnswer:
      return std::unexpected(r.error);
    case HttpEnd::Complete:
      answer.body_end = BodyEnd::Whole;
      break;
    case HttpEnd::BodyBroken:
      answer.body_end = BodyEnd::Broken;
      answer.body_error = r.error;
      break;
    case HttpEnd::Stopped:
      // Both lambdas can stop the request. Without too_large it was on_head, declining a body that
      // is not 2xx.
      if (too_large) {
        answer.body_end = BodyEnd::TooLarge;
        answer.body_error = fmt::format("yanıt gövdesi {} baytı aşıyor", rules.cap);
      } else {
        answer.body_end = BodyEnd::NotRead;
      }
      break;
  }
  return answer;
}

}  // namespace pelvaro::platform
