#!/bin/sh
# `cmake --install` into a scratch prefix, then the installed command used from
# another folder: make, run --screenshot, run --window (which loads the window
# module), and the bash completion reading the command's help.
#   sh installed_command_test.sh BUILD-FOLDER PHOTO
set -eu
build=$1 photo=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
selfshow=$scratch/prefix/bin/selfshow
for file in bin/selfshow lib/selfshow/libselfshow_make.so lib/selfshow/libselfshow_window.so \
            share/man/man1/selfshow.1 share/man/man1/selfshow-make.1 share/man/man1/selfshow-run.1 \
            share/bash-completion/completions/selfshow share/zsh/vendor-completions/_selfshow \
            share/doc/selfshow/LICENSE; do
  [ -f "$scratch/prefix/$file" ] || fail "not installed: $file"
done

mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
"$selfshow" make "$photo" -o photo.exe >/dev/null || fail "installed make failed"
status=0
"$selfshow" run --screenshot shot.png photo.exe >/dev/null || status=$?
[ "$status" -eq 13 ] || fail "installed run returned $status, not 13 (Enter)"
[ "$(head -c 4 shot.png | od -An -c | tr -d ' ')" = "211PNG" ] || fail "no PNG screenshot"

# The window: under Xvfb the scripted key ends the run; without a display the
# error must come from the loaded window module, not from loading it. As in
# tests/window, without the leak check of a sanitized build: Mesa's GL
# driver, which SDL loads and unloads, leaves leaks of its own.
if command -v xvfb-run >/dev/null; then
  status=0
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 xvfb-run -a "$selfshow" run --window --keys x photo.exe >/dev/null 2>window.log || status=$?
  [ "$status" -eq 120 ] || fail "installed run --window returned $status: $(cat window.log)"
else
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$selfshow" run --window photo.exe >/dev/null 2>window.log || status=$?
  grep -q "no display" window.log || fail "run --window without a display: $(cat window.log)"
fi

# Completion, as bash runs it: the commands and a command's options.
completions() {
  bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _selfshow; printf "%s\n" "${COMPREPLY[@]}"' \
       complete "$scratch/prefix/share/bash-completion/completions/selfshow" "$selfshow" "$@"
}
[ "$(completions ma)" = make ] || fail "completing 'ma' gave: $(completions ma)"
completions make --ta | grep -qx -- --target || fail "completing 'make --ta' gave: $(completions make --ta)"
echo "installed command: make, run --screenshot, run --window and completion from $scratch/elsewhere"
