# The two commands a newcomer needs: `make run` and `make test`.
# `make package` makes the Debian package build/ledgora_<version>_<arch>.deb,
# with the user guide that `make guide` builds (pictures from `make screenshots`).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build package screenshots guide deps format clean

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
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

deps:
	scripts/install-deps.sh

# Every C++ source of the repository, whatever its folder.
format:
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD_DIR)
