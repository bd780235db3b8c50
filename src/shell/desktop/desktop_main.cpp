#include "shell/desktop/desktop_main.hpp"

#include <signal.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/big_stack_thread.hpp"
#include "platform/open_files.hpp"
#include "shell/desktop/desktop_app.hpp"

namespace pelvaro::shell {
namespace {

constexpr std::size_t kConfigStack = 8 * 1024 * 1024;
constexpr int kUsageError = 2;

}  // namespace

int desktop_main(int argc, char** argv, AssetDescriptor assets, DesktopBuildSwitches switches) {
  // A write past the file-size limit (ulimit -f) then fails with EFBIG and is
  // answered in words instead of ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
  // The local API's sockets and the program's own files draw on one limit.
  (void)platform::raise_open_file_limit();
  DesktopOptions options;
  std::optional<std::string> print_csp;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--automation") {
      if (!switches.automation) {
        fmt::print(stderr, "--automation bu sürümde kullanılamaz: pencereyi yalnızca test sürümü dışarıdan sürdürür\n");
        return kUsageError;
      }
      options.automation = true;
    } else if (a == "--print-csp" && i + 1 < argc) {
      print_csp = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }

  std::optional<AppContext> context;
  auto built = platform::run_on_thread_with_stack(kConfigStack, [&] { context = build_app_context(assets); });
  if (!built) {
    report_start_failure(fmt::format("unable to create thread with 8MiB stack: {}", built.error()),
                         "Pelvaro POS başlatılamadı: program için iş parçacığı oluşturulamadı.");
    return 101;
  }
  if (print_csp) {
    fmt::print("{}\n", content_security_policy(context->assets->csp_hashes(*print_csp)));
    return 0;
  }
  DesktopApp app(std::move(*context), options);
  rest.push_back(nullptr);
  return app.run(static_cast<int>(rest.size() - 1), rest.data());
}

}  // namespace pelvaro::shell
