# The two commands a newcomer needs: `make run` and `make test`.
# `make package` makes the Debian package build/ledgora_<version>_<arch>.deb,
# with the user guide that `make guide` builds (pictures from `make screenshots`).
# `make check-format`, `make test-sanitizers` and `make bench-quick` are the
# checks CI adds (HACKING.md).

# bash, and a pipeline fails when any of its commands does.
SHELL := bash
.SHELLFLAGS := -o pipefail -c
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Extra configure options, e.g. CMAKE_ARGS=-DLEDGORA_WERROR=ON as CI passes.
CMAKE_ARGS ?=

.PHONY: run test build package screenshots guide deps format check-format test-sanitizers bench-quick clean

run: build
	scripts/run.sh

test: build
	cd $(BUILD_DIR) && QTWEBENGINE_DISABLE_SANDBOX=1 ctest --output-on-failure -j$(JOBS)

package: guide
	cmake --build $(BUILD_DIR) --target package

screenshots: build
	cmake --build $(BUILD_DIR) --target screenshots

guide: build
	cmake --build $(BUILD_DIR) --target guide

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

deps:
	scripts/install-deps.sh

# Every C++ file of the repository, tracked or new: what .gitignore leaves
# out (build trees, node_modules) is not source. `format` and `check-format`
# cover the same files.
CXX_SOURCES = git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' \
	| while IFS= read -r -d '' f; do if [ -e "$$f" ]; then printf '%s\0' "$$f"; fi; done

format:
	$(CXX_SOURCES) | xargs -0 -r clang-format -i

check-format:
	$(CXX_SOURCES) | xargs -0 -r clang-format --dry-run -Werror

# The suites that need no window and no web engine (store, audit, import,
# attachments, completeness, statistics queries), built with AddressSanitizer
# and UndefinedBehaviorSanitizer in their own tree. Leak detection is off:
# see HACKING.md.
SANITIZER_DIR ?= build-asan
SANITIZER_TESTS = tst_datafile tst_personnes tst_entrymentions tst_server tst_serverrestart tst_references tst_sqldriver tst_history \
	tst_sharedfile tst_outputfile tst_seal tst_roles tst_journal tst_dsn_reader tst_dsn_mapping tst_csv tst_xlsx tst_import_preview \
	tst_admin_import tst_vocabulary tst_attachments tst_legalmentions tst_statsqueries tst_statscharts \
	tst_workstationmemory
empty :=
space := $(empty) $(empty)

test-sanitizers: deps
	cmake -S . -B $(SANITIZER_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEDGORA_BENCHMARKS=OFF \
		-DLEDGORA_SANITIZE=address,undefined $(CMAKE_ARGS)
	cmake --build $(SANITIZER_DIR) -j$(JOBS) --target $(SANITIZER_TESTS)
	cd $(SANITIZER_DIR) && ASAN_OPTIONS=detect_leaks=0 \
		UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 QTWEBENGINE_DISABLE_SANDBOX=1 \
		ctest --output-on-failure -j$(JOBS) -R '^($(subst $(space),|,$(SANITIZER_TESTS)))$$'

# Every benchmark once in its quick mode (bench/benchmode.h): small sizes, no
# figure judged, a few seconds each. A benchmark that fails, or runs past
# BENCH_TIMEOUT seconds, fails the target once all have run.
BENCHMARKS = bench_store bench_stats bench_register bench_keeping bench_completeness bench_seal bench_print \
	bench_personlist bench_startup bench_validations bench_import
BENCH_TIMEOUT ?= 300

bench-quick: build
	@failed=""; for bench in $(BENCHMARKS); do \
		echo "--- $$bench"; start=$$SECONDS; \
		if (cd $(BUILD_DIR)/bench && LEDGORA_BENCH_QUICK=1 QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
			timeout $(BENCH_TIMEOUT) ./$$bench); then echo "--- $$bench: $$((SECONDS - start)) s"; \
		else echo "--- $$bench FAILED"; failed="$$failed $$bench"; fi; \
	done; \
	if [ -n "$$failed" ]; then echo "benchmarks failed:$$failed"; exit 1; fi

clean:
	rm -rf $(BUILD_DIR) $(SANITIZER_DIR)
