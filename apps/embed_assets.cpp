// pelvaro-embed-assets OUT.cpp OUT.bin DIST FALLBACK_DIST
//
// Build step of the desktop program: packs every file of the front-end's
// build folder (DIST when it holds an index.html, else FALLBACK_DIST) into
// one blob of Brotli streams and writes the C++ table that points into it,
// with the CSP hash sources of the scripts. Files with equal bytes share one
// stream. Nothing is rewritten when the files are unchanged, so an unchanged
// front-end costs no rebuild.
#include <brotli/encode.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/digest.hpp"

namespace fs = std::filesystem;
using pelvaro::platform::base64;
using pelvaro::platform::hex_lower;
using pelvaro::platform::sha256;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_if_changed(const fs::path& p, const std::string& content) {
  std::error_code ec;
  if (fs::exists(p, ec) && read_file(p) == content) return true;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

std::string lf_only(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string hash_source(std::string_view script) {
  const auto digest = sha256(lf_only(script));
  return "'sha256-" + base64(digest) + "'";
}

std::string ascii_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The bodies of the non-empty inline <script> elements of an HTML document.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> out;
  const std::string lower = ascii_lower(html);
  std::size_t pos = 0;
  while ((pos = lower.find("<script", pos)) != std::string::npos) {
    const std::size_t tag_end = lower.find('>', pos);
    if (tag_end == std::string::npos) break;
    const std::string tag = lower.substr(pos, tag_end - pos);
    const std::size_t close = lower.find("</script", tag_end);
    if (close == std::string::npos) break;
    const bool external = tag.find(" src") != std::string::npos;
    std::string body = html.substr(tag_end + 1, close - tag_end - 1);
    if (!external && !body.empty()) out.push_back(std::move(body));
    pos = close + 8;
  }
  return out;
}

std::string cpp_text(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F) {
      out += fmt::format("\\{:03o}", c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string compress(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t n = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &n,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(n);
  return out;
}

struct File {
  std::string key;
  std::string bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fputs("kullanım: pelvaro-embed-assets ÇIKTI.cpp ÇIKTI.bin DIST YEDEK_DIST [DEPFILE]\n", stderr);
    return 2;
  }
  const fs::path out_cpp = argv[1];
  const fs::path out_bin = argv[2];
  fs::path dist = argv[3];
  std::error_code ec;
  // What the build tool watches (DEPFILE): every file and folder read, and
  // the folder the built front-end appears in, so that an unchanged
  // front-end runs no step at all.
  std::vector<fs::path> inputs = {fs::weakly_canonical(fs::path(argv[3]).parent_path(), ec)};
  if (!fs::is_regular_file(dist / "index.html", ec)) dist = argv[4];
  dist = fs::weakly_canonical(dist, ec);

  std::vector<File> files;
  inputs.push_back(dist);
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    inputs.push_back(it->path());
    if (!it->is_regular_file(ec)) continue;
    std::string rel = fs::relative(it->path(), dist, ec).generic_string();
    files.push_back({"/" + rel, read_file(it->path())});
  }
  if (ec) {
    fmt::print(stderr, "ön yüz klasörü okunamadı: {}: {}\n", dist.string(), ec.message());
    return 1;
  }
  if (argc == 6) {
    auto escaped = [](const fs::path& p) {
      std::string out;
      for (char c : p.string()) {
        if (c == ' ' || c == '\\' || c == '#' || c == ':') out += '\\';
        if (c == '$') out += '$';
        out += c;
      }
      return out;
    };
    std::string dep = escaped(out_cpp) + " " + escaped(out_bin) + ":";
    for (const auto& p : inputs) dep += " \\\n  " + escaped(p);
    dep += "\n";
    if (!write_if_changed(argv[5], dep)) {
      fmt::print(stderr, "bağımlılık dosyası yazılamadı: {}\n", argv[5]);
      return 1;
    }
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

  // The fingerprint of what goes in: an unchanged front-end leaves both
  // outputs untouched.
  std::string inventory = dist.string() + '\n';
  for (const auto& f : files) inventory += f.key + '\n' + hex_lower(sha256(f.bytes)) + '\n';
  const std::string fingerprint = "// fingerprint " + hex_lower(sha256(inventory)) + "\n";
  if (fs::exists(out_cpp, ec) && fs::exists(out_bin, ec)) {
    std::ifstream in(out_cpp);
    std::string first;
    std::getline(in, first);
    if (first + "\n" == fingerprint) return 0;
  }

  std::string blob;
  std::map<std::string, std::pair<std::size_t, std::size_t>> stream_of;  // content digest → (offset, size)
  std::string table;
  std::vector<std::string> script_hashes;
  std::string documents;
  std::size_t doc_index = 0;
  for (const auto& f : files) {
    const std::string digest = hex_lower(sha256(f.bytes));
    auto found = stream_of.find(digest);
    if (found == stream_of.end()) {
      std::string stored = compress(f.bytes);
      if (stored.empty() && !f.bytes.empty()) {
        fmt::print(stderr, "sıkıştırılamadı: {}\n", f.key);
        return 1;
      }
      while (blob.size() % 16 != 0) blob.push_back('\0');
      found = stream_of.emplace(digest, std::pair{blob.size(), stored.size()}).first;
      blob += stored;
    }
    table += fmt::format("    {{{}, kBlob + {}, {}, {}}},\n", cpp_text(f.key), found->second.first,
                         found->second.second, f.bytes.size());
    if (f.key.ends_with(".js")) script_hashes.push_back(hash_source(f.bytes));
    if (f.key.ends_with(".html")) {
      std::string list;
      for (const auto& s : inline_scripts(f.bytes)) list += "    " + cpp_text(hash_source(s)) + ",\n";
      documents += fmt::format("std::string_view kDoc{}[] = {{\n{}    \"\"}};\n", doc_index, list);
      ++doc_index;
    }
  }
  if (blob.empty()) blob.push_back('\0');

  std::string cpp = fingerprint + "// Generated by pelvaro-embed-assets; do not edit.\n#include \"shell/asset_table.hpp\"\n\n";
  cpp += "asm(\".section .rodata\\n\"\n    \".balign 16\\n\"\n    \"pelvaro_embedded_blob:\\n\"\n    \".incbin \\\"" +
         fs::absolute(out_bin).string() + "\\\"\\n\"\n    \".previous\\n\");\n";
  cpp += "extern \"C\" const unsigned char pelvaro_embedded_blob[];\n\n";
  cpp += "namespace pelvaro::shell {\nnamespace {\n";
  cpp += "const std::uint8_t* const kBlob = pelvaro_embedded_blob;\n";
  cpp += "const EmbeddedAsset kAssets[] = {\n" + table + "};\n";
  cpp += "const std::string_view kScriptHashes[] = {\n";
  for (const auto& h : script_hashes) cpp += "    " + cpp_text(h) + ",\n";
  cpp += "    \"\"};\n";
  cpp += documents;
  cpp += "const DocumentHashes kDocuments[] = {\n";
  doc_index = 0;
  for (const auto& f : files) {
    if (!f.key.ends_with(".html")) continue;
    cpp += fmt::format("    {{{}, std::span<const std::string_view>(kDoc{}, std::size(kDoc{}) - 1)}},\n",
                       cpp_text(f.key), doc_index, doc_index);
    ++doc_index;
  }
  cpp += "    {\"\", {}}};\n";
  cpp += "}  // namespace\n\n";
  cpp += "AssetDescriptor embedded_asset_table() {\n";
  cpp += "  return {kAssets, std::span<const std::string_view>(kScriptHashes, std::size(kScriptHashes) - 1),\n";
  cpp += "          std::span<const DocumentHashes>(kDocuments, std::size(kDocuments) - 1), " +
         cpp_text(dist.string()) + "};\n";
  cpp += "}\n\n}  // namespace pelvaro::shell\n";

  if (!write_if_changed(out_bin, blob) || !write_if_changed(out_cpp, cpp)) {
    fmt::print(stderr, "çıktı yazılamadı: {}\n", out_cpp.string());
    return 1;
  }
  return 0;
}
