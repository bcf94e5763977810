# The two commands for a fresh machine:  make run  and  make test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test fuzz bench clean

all: build

deps:
	@bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_WARNINGS_AS_ERRORS=ON

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Installs what is missing, builds everything, runs every test.
test: build
	bash scripts/test.sh $(BUILD)

# The fuzz targets, FUZZ_SECONDS each.
FUZZ_SECONDS ?= 60
fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_SECONDS)

bench: build
	$(BUILD)/bench/vantorel_bench

clean:
	rm -rf $(BUILD) build-fuzz
