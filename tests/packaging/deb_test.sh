#!/usr/bin/env bash
# Unpacks the .deb that scripts/package made with dpkg-deb -x and checks its
# file list against expected_files.txt and its control fields.
set -euo pipefail
build=$1
source=$2
deb=$(ls "$build"/ocultacoes_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no .deb in $build (run scripts/package)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$work/root"
(cd "$work/root" && find . -type f | sort) >"$work/files.txt"
diff -u "$source/tests/packaging/expected_files.txt" "$work/files.txt" || fail "file list differs"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ocultacoes ] || fail "Package"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
depends=$(field Depends)
for needed in swe-basic-data libc6 libstdc++6 libswe; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(field Description | wc -l)" -gt 3 ] || fail "Description too short"
# Manual pages gzipped, the copyright file in place.
for page in "$work"/root/usr/share/man/man1/*; do
  gzip -t "$page" || fail "$page is not gzip"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$work/root/usr/share/doc/ocultacoes/copyright" || fail "copyright file"
echo "deb $deb: $(wc -l <"$work/files.txt") files, Depends: $depends"
