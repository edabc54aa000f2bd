# Top-level entry points. Native build (logic + unit tests + stubpack) in
# build/native, MinGW-w64 i686 build (stub.exe, helpers) in build/win32.
JOBS ?= $(shell nproc)
NATIVE := build/native
WIN32 := build/win32

.PHONY: all deps native win32 test test-matrix unit e2e fuzz demo bench screenshots clean

all: native win32

deps:
	bash tools/scripts/deps.sh

native:
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

win32: native
	@cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=MinSizeRel \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	  -DPEFIX=$(CURDIR)/$(NATIVE)/pefix >/dev/null
	cmake --build $(WIN32) -j $(JOBS)

unit: native
	cd $(NATIVE) && ctest --output-on-failure

e2e: all
	python3 tests/e2e/run.py

# Fuzz targets (clang, libFuzzer) in build/fuzz, each run FUZZ_SECONDS (default 60).
fuzz: native
	bash tools/scripts/fuzz.sh

test: deps all
	bash tools/scripts/run-tests.sh

# The e2e suite in the 32-bit and the WoW64 prefix, and the version-dependent
# tests posing as Windows XP, 7 and 10 in each; prints a table of the parts.
test-matrix: deps all
	python3 tests/e2e/matrix.py

demo: deps all
	python3 tests/e2e/demo.py

bench: all
	python3 bench/run.py

screenshots: all
	python3 tests/e2e/screenshots.py

clean:
	rm -rf build
