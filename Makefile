# The two commands of the README. Both install what is missing and build into build/.
# `make package` builds the Debian package into build/ as well; `make windows` the Windows
# program, cross-built into build-windows/ and packed as a zip there.
BUILD_DIR := build
WINDOWS_BUILD_DIR := build-windows

.PHONY: run test package setup windows windows-test

setup:
	@scripts/install-deps.sh
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR)

run: setup
	$(BUILD_DIR)/dist/tallowquince

test: setup
	cd $(BUILD_DIR) && ctest --output-on-failure -j2

package: setup
	cd $(BUILD_DIR) && cpack -G DEB

windows:
	@scripts/install-deps.sh --windows
	@scripts/windows-sdk.sh >/dev/null
	@cmake -S . -B $(WINDOWS_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake \
		-DTQ_WINDOWS_SDK="$$(scripts/windows-sdk.sh --prefix)" >/dev/null
	@cmake --build $(WINDOWS_BUILD_DIR) --target all windows-zip

# Wine's tray icon now and then passes no click on to the program (about one run of three
# here), so the end-to-end test under Wine gets up to four runs.
windows-test: windows
	cd $(WINDOWS_BUILD_DIR) && ctest --output-on-failure -j2 -E e2e_windows
	cd $(WINDOWS_BUILD_DIR) && ctest --output-on-failure -R e2e_windows --repeat until-pass:4
