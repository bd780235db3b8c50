// The pelvaro:// scheme inside the web context: pelvaro://localhost/… comes
// from the embedded table; any other host is refused.
#include <libsoup/soup.h>

#include "shell/asset_serving.hpp"
#include "shell/desktop/desktop_app.hpp"

namespace pelvaro::shell {
namespace {

// Answers one request of a web view. `data` is the provider given at registration. An address of
// another origin ends in an error before the table is asked; otherwise the status, type, headers
// and body of serve_asset are passed on, a 404 included.
void answer(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetProvider*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = app_origin_path(uri ? uri : "");
  if (!path) {
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "Bu adres programa ait değil");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  AssetResponse r = serve_asset(*assets, *path);
  const gsize size = r.body.size();
  // g_bytes_new copies the body, since WebKit may read the stream after `r` is gone.
  GBytes* bytes = g_bytes_new(r.body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference to the bytes, as the response below does to the stream;
  // each local reference is given up once handed over.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

// The provider is only lent, with no destroy function, so it must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const AssetProvider* assets) {
  webkit_web_context_register_uri_scheme(context, "pelvaro", answer, const_cast<AssetProvider*>(assets), nullptr);
  // Marked secure, the pages do not count as insecure content, and marked for CORS, the scheme can
  // take cross-origin requests.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "pelvaro");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "pelvaro");
}

}  // namespace pelvaro::shell
