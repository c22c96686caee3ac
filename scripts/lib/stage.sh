# SPDX-License-Identifier: MIT
# What the stages of the test command share (sourced by scripts/test.sh and scripts/windows/test-windows.sh).

# "N passed[, M skipped]" for the ctest run whose output is in the file: a test that may not mount
# a tmpfs or change users says so and skips.
ctest_counts() {
  local passed skipped
  passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$1" || true)
  skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped +[0-9.]+ sec$' "$1" || true)
  if [ "$skipped" -gt 0 ]; then echo "$passed passed, $skipped skipped"; else echo "$passed passed"; fi
}

# The version CMake wrote into the build folder (the one set in the top CMakeLists.txt).
project_version() {
  local file=$1/quillmark-version.txt
  [ -s "$file" ] || { echo "no $file: configure that build first" >&2; return 1; }
  cat "$file"
}

# Every stage runs with TMPDIR set to a fresh folder of its own under the system's temporary folder
# (never inside the checkout, which may be private), open to every user as /tmp is (1777), so that
# the unprivileged user of a test can make its files there too.
#   stage_tmpdir_begin NAME     makes it and exports TMPDIR
#   stage_tmpdir_end NAME       fails, naming what is left, unless it is empty; removes it
# Qt keeps its runtime files in $XDG_RUNTIME_DIR, else in a folder of the temporary folder: the
# stage gives it one of its own beside that folder.
stage_tmpdir_begin() {
  stage_tmpdir=$(mktemp -d "/tmp/quillmark-$1-tmp.XXXXXX")
  chmod 1777 "$stage_tmpdir"
  mkdir -m 0700 "$stage_tmpdir.runtime"
  export TMPDIR=$stage_tmpdir XDG_RUNTIME_DIR=$stage_tmpdir.runtime
}
stage_tmpdir_end() {
  local left
  left=$(cd "$stage_tmpdir" && find . -mindepth 1 -maxdepth 2 | sed 's|^\./||' | LC_ALL=C sort)
  rm -rf "$stage_tmpdir" "$stage_tmpdir.runtime"
  if [ -n "$left" ]; then
    echo "$1: the stage left files in its temporary folder:" >&2
    sed 's/^/  /' <<<"$left" >&2
    return 1
  fi
}
