# Tavelmo: `make run` and `make test` do every set-up step themselves.
#   make run              install what is missing, build, start the program
#   make test             the same set-up, then every test lane; ends with "N passed, N failed"
#   make build            build only (the program is build/tavelmo)
#   make build AUTOMATION=1   the same program with test hooks, in build-automation/
#   make bench            the benchmarks (print their figures)
#   make install          install the program and its desktop entry (PREFIX=/usr/local)

# The Node 20 that scripts/setup.sh installs when the system's is older comes
# first for every recipe (a folder that is not there is skipped); scripts/
# node-path.sh does the same for scripts run on their own.
NODE_BIN := $(CURDIR)/.tools/node/bin
ifeq ($(findstring :$(NODE_BIN):,:$(PATH):),)
export PATH := $(NODE_BIN):$(PATH)
endif

AUTOMATION ?= 0
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_SETTINGS ?=

ifeq ($(AUTOMATION),1)
BUILD_DIR := build-automation
else
BUILD_DIR := build
endif

.PHONY: setup build frontend native run test bench install clean

setup:
	@bash scripts/setup.sh

frontend:
	@if [ -f content/build.mjs ]; then node content/build.mjs; fi
	@if [ -x content/media/build-media.sh ]; then content/media/build-media.sh; fi
	node web/remote/phone/build.mjs
	npx vite build --logLevel warn

native:
	cmake -S . -B $(BUILD_DIR) -DTAVELMO_AUTOMATION=$(if $(filter 1,$(AUTOMATION)),ON,OFF) $(CMAKE_SETTINGS) > /dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: frontend native

run: setup build
	./build/tavelmo

test: setup
	@$(MAKE) --no-print-directory frontend
	@$(MAKE) --no-print-directory native AUTOMATION=1
	@bash scripts/test-all.sh

bench: setup build
	@bash scripts/bench-all.sh

install: build
	install -Dm755 build/tavelmo $(DESTDIR)$(PREFIX)/bin/tavelmo
	sed 's|@BINDIR@|$(PREFIX)/bin|' packaging/tavelmo.desktop.in > packaging/tavelmo.desktop.tmp
	install -Dm644 packaging/tavelmo.desktop.tmp $(DESTDIR)$(PREFIX)/share/applications/com.tavelmo.app.desktop
	rm -f packaging/tavelmo.desktop.tmp
	@if [ -z "$(DESTDIR)" ] && command -v update-desktop-database >/dev/null; then update-desktop-database $(PREFIX)/share/applications || true; fi
	@if [ -z "$(DESTDIR)" ] && command -v xdg-mime >/dev/null; then xdg-mime default com.tavelmo.app.desktop x-scheme-handler/tavelmo || true; fi

clean:
	rm -rf build build-automation dist
