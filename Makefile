# Quick start: `make demo` runs the product on the embedded demo database, `make test` builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build test demo asan windows windows-test windows-syntax format format-check clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

# All tests again (windows on the offscreen platform), under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: deps
	@cmake -S . -B build-asan -DKORVA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 ctest --output-on-failure -j $(JOBS)

# The module for Windows (i686, the users' 32-bit ABI, and x86_64): the cross toolchain once (long), then the
# DLL, the programs and the folder a plant copies, in build-windows/ARCH/dist.
windows: deps
	@bash scripts/windows/build.sh

# The same, then its tests under Wine and its files beside the Linux build's.
windows-test: build
	@bash scripts/windows/build.sh --test

# Without the cross toolchain: every source but the POSIX files compiled for syntax by Debian's MinGW-w64
# compilers (32 and 64 bits), so that a change to the Windows side at least compiles.
windows-syntax:
	@bash scripts/windows/syntax-check.sh

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) build-asan build-windows
