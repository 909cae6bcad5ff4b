# make run | make test | make bench | make fuzz | make package — each does its own set-up on a fresh Debian machine.
JOBS ?= $(shell nproc)
BUILD := build/default
ASAN := build/asan
FUZZ := build/fuzz
BENCHB := build/bench
PACKAGEB := build/package
FUZZ_SECONDS ?= 300

.PHONY: all deps build run test test-asan fuzz fuzz-smoke bench package package-test format clean

all: build

deps:
	@scripts/deps.sh test

$(BUILD)/build.ninja:
	cmake --preset default

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run.sh $(BUILD)

# End-to-end tests drive real X servers and processes; on a loaded machine one may
# miss a deadline, so a failed test gets one more run before the suite fails. Each test
# carries the time limit of its label; --timeout is only the limit of a test without one.
CTEST := ctest --output-on-failure --timeout 120 --repeat until-pass:2

test: build
	cd $(BUILD) && $(CTEST) -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) fuzz-smoke
	$(MAKE) package-test

test-asan: deps
	@[ -f $(ASAN)/build.ninja ] || cmake --preset asan
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(CTEST) -j $(JOBS) -L unit

$(FUZZ)/build.ninja:
	cmake --preset fuzz

fuzz-smoke: deps $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_all
	scripts/fuzz.sh $(FUZZ) 10

fuzz: deps $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_all
	scripts/fuzz.sh $(FUZZ) $(FUZZ_SECONDS)

bench:
	@scripts/deps.sh bench
	@[ -f $(BENCHB)/build.ninja ] || cmake --preset bench
	cmake --build $(BENCHB) -j $(JOBS)
	bench/run.sh $(BENCHB)

# The Debian package: the programs alone (no tests) built for /usr at -O2, as
# Debian builds (GCC 12 at -O3 reports false overlaps in std::string), then cpack.
package:
	@scripts/deps.sh package
	@[ -f $(PACKAGEB)/build.ninja ] || cmake --preset package
	cmake --build $(PACKAGEB) -j $(JOBS)
	cd $(PACKAGEB) && rm -f kestrine_*.deb && cpack -G DEB
	@ls $(PACKAGEB)/kestrine_*.deb

# Installs the package on this machine with apt-get and purges it again (needs
# root or sudo without a password; skipped otherwise).
package-test: package
	cd $(PACKAGEB) && ctest --output-on-failure --timeout 600 -L package

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
