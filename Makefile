# Wraps CMake: `make play` for a local game, `make test` for the whole test suite.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEX_SANITIZE=ON -DVEX_WERROR=ON
PLAYER ?= Local Player

.PHONY: all configure build test play release install bench clean format

# The build tool's own directory messages add nothing to CMake's progress lines.
MAKEFLAGS += --no-print-directory

all: build

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# A local session in this terminal on the universe in game/ (made on first use). Only the two
# programs it runs are built, so a first game does not wait for the tests.
play: configure
	cmake --build $(BUILD) -j$(JOBS) --target zarn zarninit
	@mkdir -p game
	@test -f game/SECTORS.DAT || (cd game && ../$(BUILD)/bin/zarninit)
	@printf 'VEXMOOR\r\nSYSOP\r\nSYSOP\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\n%s\r\n%s\r\nLOCAL\r\n1\r\n100\r\n30\r\n' \
		"$(firstword $(PLAYER))" "$(or $(word 2,$(PLAYER)),Player)" > game/DORINFO1.DEF
	@cd game && ../$(BUILD)/bin/zarn; echo "zarn ended with exit code $$?"

# An optimised build without sanitizers, for installing and benchmarks.
release:
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVEX_TESTS=OFF
	cmake --build build-release -j$(JOBS)

# Timings of the telnet host on loopback, on the optimised build.
bench: release
	build-release/bin/host_bench

PREFIX ?= /usr/local
install: release
	cmake --install build-release --prefix $(PREFIX)

format:
	find common door init check tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-release
