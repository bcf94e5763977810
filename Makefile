# The two commands for a fresh machine:  make run  and  make test.
BUILD ?= build
JOBS ?= $(shell nproc)
PROJECT ?= samples/BasicGame
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_WARNINGS_AS_ERRORS=ON
DOTNET_FLAGS = -nologo -v q

.PHONY: all deps deps-run native native-run native-asan native-tsan csharp csharp-run windows windows-dist build run test fuzz fuzz-corpus bench lint install uninstall export clean

all: build

deps:
	@bash scripts/deps.sh test

# What running a game needs, and no more: no test tools, no Windows toolchain.
deps-run:
	@bash scripts/deps.sh run

native: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DVANTOREL_BUILD_TESTS=ON -DVANTOREL_BUILD_BENCH=ON
	cmake --build $(BUILD) -j$(JOBS)

# The engine alone, in the same tree (its tests and benchmarks switched off).
native-run: deps-run
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF
	cmake --build $(BUILD) -j$(JOBS) --target vantorel

# The same engine and tests under AddressSanitizer and UndefinedBehaviorSanitizer.
native-asan: deps
	cmake -S . -B $(BUILD)-asan $(CMAKE_FLAGS) -DVANTOREL_SANITIZE=ON -DVANTOREL_BUILD_BENCH=OFF
	cmake --build $(BUILD)-asan -j$(JOBS)

# The same engine and tests under ThreadSanitizer, for the audio threads.
native-tsan: deps
	cmake -S . -B $(BUILD)-tsan $(CMAKE_FLAGS) -DVANTOREL_SANITIZE_THREAD=ON -DVANTOREL_BUILD_BENCH=OFF
	cmake --build $(BUILD)-tsan -j$(JOBS)

# The game API, the script host, the samples and their tests.
csharp: deps
	dotnet build engine/csharp/Vantorel.sln $(DOTNET_FLAGS)

build: native csharp

# The script host, and the project when it has a .csproj of its own.
csharp-run: deps-run
	dotnet build engine/csharp/ScriptHost/Vantorel.ScriptHost.csproj $(DOTNET_FLAGS)
	@if ls $(PROJECT)/*.csproj >/dev/null 2>&1; then dotnet build $(PROJECT) $(DOTNET_FLAGS); fi

# vantorel.exe, its unit tests and the Windows peers, cross-built with mingw-w64
# into build-windows/ (run under Wine by the test command).
windows: deps
	bash scripts/windows.sh

# The Windows build in the install layout (build-windows/dist/Vantorel): vantorel.exe with
# its script host and packages beside it, to copy to a Windows machine.
windows-dist: windows
	bash scripts/windows-dist.sh

# Builds the engine, the script host and the game, and opens the default
# project (or PROJECT=folder).
run: native-run csharp-run
	./$(BUILD)/vantorel $(PROJECT)

# Installs what is missing, builds everything, runs every test.
test: build native-asan native-tsan windows
	bash scripts/test.sh $(BUILD) $(BUILD)-asan $(BUILD)-tsan
	dotnet test engine/csharp/Vantorel.sln $(DOTNET_FLAGS) --no-build
	bash scripts/test-windows.sh

# The fuzz targets, FUZZ_SECONDS each, FUZZ_PARALLEL at a time, from the committed corpus
# (tests/fuzz/corpus); fuzz-corpus grows and minimises that corpus (commit the result).
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
fuzz: deps
	JOBS=$(JOBS) bash scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

FUZZ_CORPUS_SECONDS ?= 300
FUZZ_CORPUS_PARALLEL ?= 4
fuzz-corpus: deps
	JOBS=$(JOBS) bash scripts/fuzz-corpus.sh $(FUZZ_CORPUS_SECONDS) $(FUZZ_CORPUS_PARALLEL)

# Figures, not tests: the hot functions, whole-run frame rates against the
# in-process reference, start-up of BasicGame, and a real game's frame loop.
bench: build
	$(BUILD)/bench/vantorel_bench
	python3 bench/frames/run.py $(BUILD)
	python3 bench/startup/run.py $(BUILD)

lint: native
	bash scripts/lint.sh $(BUILD)

# The engine in PREFIX/bin (a link into PREFIX/lib/vantorel), the Vantorel NuGet package in a
# local feed registered as NuGet source vantorel-local, and dotnet new vantorel-game; a Release
# build in build-release/. PREFIX=$$HOME/.local needs no root.
PREFIX ?= /usr/local
install: deps-run
	JOBS=$(JOBS) bash scripts/install.sh "$(PREFIX)"

# Removes exactly what install put in PREFIX (its manifest lists it), the source and the template.
uninstall:
	bash scripts/uninstall.sh "$(PREFIX)"

# A folder that runs PROJECT without the .NET SDK or this checkout (scripts/export.sh), for
# TARGET linux-x64 (default) or win-x64 (needs mingw-w64), in EXPORT_TO.
TARGET ?= linux-x64
EXPORT_TO ?= build-export/$(notdir $(abspath $(PROJECT)))-$(TARGET)
export: deps-run
	rm -rf "$(EXPORT_TO)"
	JOBS=$(JOBS) bash scripts/export.sh "$(PROJECT)" "$(EXPORT_TO)" --target $(TARGET)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan build-fuzz build-windows build-windows-release build-export
