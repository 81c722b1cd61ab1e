# The two commands a newcomer needs: `make run` opens the calculator, `make test` runs every test
# (warnings as errors, then again under AddressSanitizer and UndefinedBehaviorSanitizer).

BUILD_PACKAGES := cmake g++ ninja-build pkg-config libsdl2-dev libx11-dev unifont libpng-dev libncurses-dev
TEST_PACKAGES := $(BUILD_PACKAGES) time libgtest-dev libgmock-dev clang-format xvfb xdotool xclip weston imagemagick x11-utils xauth clang libclang-rt-14-dev libxdamage-dev libxtst-dev xterm openbox desktop-file-utils appstream mandoc lintian man-db dpkg-dev file cups printer-driver-cups-pdf poppler-utils libvterm-dev tmux kitty emscripten chromium firefox-esr nodejs npm g++-mingw-w64-x86-64-posix googletest wine nsis
WEB_PACKAGES := $(BUILD_PACKAGES) emscripten
WINDOWS_PACKAGES := $(BUILD_PACKAGES) g++-mingw-w64-x86-64-posix googletest
FUZZ_PACKAGES := $(BUILD_PACKAGES) clang libclang-rt-14-dev
PACKAGE_PACKAGES := $(BUILD_PACKAGES) dpkg-dev file

.PHONY: run test check build package web serve-web windows deps-run deps-test deps-web deps-windows deps-fuzz \
	deps-package bench fuzz \
	format clean

# Only the two programs, optimised: the tests and benchmarks need packages `make run` does not install.
run: build
	./build/run/app/zan

build: deps-run
	cmake --preset run
	cmake --build --preset run

# The everyday loop: the development build and its tests, as many at a time as the machine has
# cores; the tests labelled slow (they wait out a real timeout, repeat the window's runs on busy
# CPUs, or run the window tests again with OpenGL) are left to `make test`.
check: deps-test
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev --parallel $$(nproc)

test: deps-test
	cmake --preset ci
	cmake --build --preset ci
	ctest --preset ci
	$(MAKE) --no-print-directory package
	tests/install/check_package build/run
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize
	$(MAKE) --no-print-directory fuzz

# A .deb of the two programs, from the optimised build of `make run` (build/run), made by CPack.
package: deps-package
	$(MAKE) --no-print-directory build
	cd build/run && cpack -G DEB

# The page: the calculator compiled by Debian's Emscripten into build/web (index.html, zan.js,
# zan.wasm, the manifest, its icons and the service worker), which any static web server can serve;
# the glyph table and the icons come from the native make_glyphs and make_icon of build/run.
web: deps-web
	cmake --preset run
	cmake --build --preset run --target make_glyphs make_icon
	cmake --preset web
	cmake --build --preset web

# Windows, cross-built by mingw-w64 into build/windows: zan.exe, the libraries and their unit tests
# (which `make check` and `make test` run under wine, zan.exe too); the glyph table and the icon
# come from the native make_glyphs and make_icon of build/run, as the page's do.
windows: deps-windows
	cmake --preset run
	cmake --build --preset run --target make_glyphs make_icon
	cmake --preset windows
	cmake --build --preset windows

# The page on this machine only, at the address it prints (WEB_PORT, default 8000).
WEB_PORT ?= 8000
serve-web: web
	@echo "Open http://127.0.0.1:$(WEB_PORT)/ in a browser (Ctrl+C stops the server)."
	python3 -m http.server --bind 127.0.0.1 --directory build/web $(WEB_PORT)

# The benchmark table, from a Release build; the window figures need Xvfb and xdotool.
bench: deps-test
	cmake --preset bench
	cmake --build --preset bench
	bench/run build/bench

# libFuzzer under the sanitizers, a bounded time per target (ZAN_FUZZ_SECONDS, default 60).
fuzz: deps-fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	tools/run_fuzzers build/fuzz

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build

deps-run:
	@tools/install_packages $(BUILD_PACKAGES)

deps-test:
	@tools/install_packages $(TEST_PACKAGES)
	@tools/install_npm_packages tests/web

deps-web:
	@tools/install_packages $(WEB_PACKAGES)

deps-windows:
	@tools/install_packages $(WINDOWS_PACKAGES)

deps-fuzz:
	@tools/install_packages $(FUZZ_PACKAGES)

deps-package:
	@tools/install_packages $(PACKAGE_PACKAGES)
