# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps build run test bench fuzz install package format clean

all: build

deps:
	@tools/install-deps.sh run

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/ostrilo

# The format check, then the core on its own (it must build without anything of the platform or the windows), then
# everything, then every test.
test:
	@tools/install-deps.sh test
	@tools/check-format.sh
	$(MAKE) --no-print-directory deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target ostrilo_app ostrilo_favorites ostrilo_discovery ostrilo_monitor
	$(MAKE) --no-print-directory build
	tests/run-all.sh $(BUILD)

bench:
	@tools/install-deps.sh bench
	$(MAKE) --no-print-directory build
	bench/run-all.sh $(BUILD)

fuzz:
	@tools/install-deps.sh fuzz
	fuzz/run-all.sh

# `make install PREFIX=/usr DESTDIR=/tmp/root`; a staged root is what a packager wants.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# $(BUILD)/ostrilo_<version>_<arch>.deb
package:
	@tools/install-deps.sh package
	$(MAKE) --no-print-directory build
	cd $(BUILD) && cpack -G DEB

format:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp')

clean:
	rm -rf $(BUILD) build-fuzz
