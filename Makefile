# Pelvaro POS: build, test and run.
BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DPELVARO_WERROR=ON
endif
ifeq ($(SAN),1)
  BUILD := build-san
  CMAKE_FLAGS += -DPELVARO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
endif

.PHONY: deps frontend build test nodiscard-check bench run fuzz clean

deps:
	@./scripts/deps.sh

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

# The pages: npm ci when the lock file changed, the build into frontend/dist
# when a source changed (the desktop program embeds dist).
frontend: deps
	@./scripts/frontend.sh build

build: deps frontend $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every source of src/ compiled for syntax only with std::expected itself
# marked [[nodiscard]]: fails where a result of std::expected is dropped.
nodiscard-check: build
	JOBS=$(JOBS) ./scripts/nodiscard_check.sh $(BUILD)

# Every benchmark program in turn, then the page benchmarks (frontend/bench,
# the built pages against the Release core); or only BENCH=name, e.g.
# BENCH=record_sale, or BENCH=pages for the page benchmarks alone (with
# PAGE_BENCH=list-paint, only the page benchmarks whose file names hold it).
# Fails when any of them failed or missed a goal.
BENCH ?= *
PAGE_BENCH ?=
bench: deps frontend
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELVARO_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target benches
	@failed=""; if [ "$(BENCH)" != "pages" ]; then for b in build-bench/bench/bench_$(BENCH); do \
	  echo "== $$b"; $$b || failed="$$failed $$(basename $$b)"; \
	done; fi; \
	if [ "$(BENCH)" = "*" ] || [ "$(BENCH)" = "pages" ]; then \
	  echo "== frontend/bench"; \
	  PELVARO_PAGE_HOST="$(CURDIR)/build-bench/tests/pelvaro-page-host" ./scripts/frontend.sh exec npx vitest run --config vitest.bench.config.ts $(PAGE_BENCH) \
	    || failed="$$failed pages"; \
	fi; \
	if [ -n "$$failed" ]; then echo "bench FAILED:$$failed"; exit 1; fi

fuzz:
	@./scripts/deps.sh --fuzz
	CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DPELVARO_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

# The window where there is a display; elsewhere the headless host.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  exec ./$(BUILD)/pelvaro-pos; \
	else \
	  echo "Ekran yok (DISPLAY ve WAYLAND_DISPLAY boş): pencere yerine 'pelvaro-cli serve' başlıyor; pencere için bir masaüstü oturumunda 'make run' ya da './$(BUILD)/pelvaro-pos' çalıştırın."; \
	  exec ./$(BUILD)/pelvaro-cli serve; \
	fi

clean:
	rm -rf build build-san build-bench build-fuzz
