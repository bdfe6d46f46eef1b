# Wraps CMake: `make play` for a local game, `make test` for the whole test suite.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_SANITIZE=ON -DVEX_WERROR=ON
PLAYER ?= Local Player

.PHONY: all configure build test play release release-configure install deb bench bench-deps clean format fuzz soak

# Each task first checks for the Debian packages it needs (and installs them as root).
deps-%:
	@scripts/install-deps $*

# The build tool's own directory messages add nothing to CMake's progress lines.
MAKEFLAGS += --no-print-directory

all: build

configure: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The reliability tests at length: SOAK times as many random sessions (alone and on several nodes
# at once), interleavings, kills and randomly damaged files as the test suite plays.
SOAK ?= 20
soak: build
	cd $(BUILD) && VEX_SOAK=$(SOAK) ctest --output-on-failure -j$(JOBS) \
		-R '^(DamagedFiles|Seeds/RandomPlay|KilledAtAnyMoment|SharedRandomPlay|SharedPlay)\.'

# Each fuzz target for FUZZ_SECONDS (run them side by side with -j), keeping the inputs they find
# in $(BUILD)/fuzz-corpus and any failing input beside them. The test suite runs each briefly.
FUZZ_SECONDS ?= 300
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/*_fuzz.cpp)))
fuzz: $(FUZZ_TARGETS:%=fuzz-%)

fuzz-%: build
	@mkdir -p $(BUILD)/fuzz-corpus/$*
	$(BUILD)/fuzz/bin/$* -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
		-artifact_prefix=$(BUILD)/fuzz-corpus/$*- $(BUILD)/fuzz-corpus/$* fuzz/corpus/$*

# A local session in this terminal on the universe in game/ (made on first use). It plays the
# optimised build, and only the two programs it runs are built, so a first game waits neither for
# the sanitizers nor for the tests.
play: release-configure
	cmake --build build-release -j$(JOBS) --target zarn zarninit
	@mkdir -p game
	@test -f game/SECTORS.DAT || (cd game && ../build-release/bin/zarninit)
	@printf 'VEXMOOR\r\nSYSOP\r\nSYSOP\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\n%s\r\n%s\r\nLOCAL\r\n1\r\n100\r\n30\r\n' \
		"$(firstword $(PLAYER))" "$(or $(word 2,$(PLAYER)),Player)" > game/DORINFO1.DEF
	@cd game && ../build-release/bin/zarn; echo "zarn ended with exit code $$?"

# An optimised build without sanitizers, for playing, installing and benchmarks.
release-configure: deps-release
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVEX_TESTS=OFF

release: release-configure
	cmake --build build-release -j$(JOBS)

# On the optimised build: the door's idle, screen and hang-up figures, the timings of the telnet
# host on loopback (its web page in Chromium beside shellinabox's), the host beside the programs
# it replaces and under floods, the shared game under load, how soon a waiting captain sees
# another's move, then whole runs of zarninit and zarnchek (and of zarnchek drawing the map).
# The bench's clients are installed; the peers the host is measured beside are unpacked into
# build-release/peers, never installed (installing them would start their services).
bench: bench-deps release
	build-release/bin/door_bench
	build-release/bin/host_bench
	build-release/bin/host_peer_bench
	build-release/bin/host_flood_bench
	build-release/bin/host_guess_bench
	build-release/bin/shared_bench
	build-release/bin/journal_bench
	build-release/bin/notice_bench
	build-release/bin/init_check_bench

bench-deps:
	@scripts/install-deps bench build-release/peers

PREFIX ?= /usr/local
install: release
	cmake --install build-release --prefix $(PREFIX)

# The Debian package of the optimised build, made by CPack: vexmoor_<version>_<architecture>.deb
# in this directory (install it with `apt install ./vexmoor_*.deb`).
deb: deps-deb release
	cd build-release && cpack -G DEB -B $(CURDIR)/build-release/package
	cp build-release/package/vexmoor_*.deb .

format:
	find common door init check host tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-release vexmoor_*.deb
