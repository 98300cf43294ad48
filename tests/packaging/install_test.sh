#!/usr/bin/env bash
# Installs the build into a scratch prefix with cmake --install and runs
# every installed command from there: --version, and one real run each on a
# bundled event from share/ocultacoes/exemplos.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
bin=$prefix/bin
examples=$prefix/share/ocultacoes/exemplos

for command in ocultacoes ocultacoes-elementos ocultacoes-eventos ocultacoes-mapa ocultacoes-locais \
  ocultacoes-reducao; do
  [ -x "$bin/$command" ] || fail "$command not installed"
  version=$("$bin/$command" --version)
  [[ "$version" == "$command "[0-9]* ]] || fail "$command --version: $version"
  "$bin/$command" --help >/dev/null || fail "$command --help"
  [ -f "$prefix/share/man/man1/$command.1.gz" ] || fail "no manual page for $command"
done

# The star catalogue the search and the elements generator read, found from
# bin/../share/ocultacoes.
cmp -s "$prefix/share/ocultacoes/estrelas_zodiacais.bin" "$source/data/stars/estrelas_zodiacais.bin" ||
  fail "the star catalogue is not installed in share/ocultacoes"
cmp -s "$prefix/share/ocultacoes/limbo_lunar.bin" "$source/data/limb/limbo_lunar.bin" ||
  fail "the lunar limb heights are not installed in share/ocultacoes"
"$bin/ocultacoes-elementos" "HIP 80763" 2027-02-28 -o "$work/ANT.DAT" >"$work/antares.txt" ||
  fail "ocultacoes-elementos HIP 80763"
grep -q 'Antares' "$work/antares.txt" || fail "HIP 80763 is not Antares"

# The interactive program on a bundled event, answers piped.
out=$(cd "$examples" && printf 'eln26jan\n0\nManaus\n-3 7 8.4\n60 1 18.12\n90\nN\n' | "$bin/ocultacoes")
grep -q '^Imersao ' <<<"$out" || fail "ocultacoes: no immersion line"
grep -q '^Emersao ' <<<"$out" || fail "ocultacoes: no emersion line"

# Each companion command on that event (the elements generator makes its own).
"$bin/ocultacoes-elementos" Elnath 2026-01-02 -o "$work/ELN.DAT" >"$work/elementos.txt" ||
  fail "ocultacoes-elementos"
out=$(cd "$work" && printf 'eln\n0\nManaus\n-3 7 8.4\n60 1 18.12\n90\nN\n' | "$bin/ocultacoes")
grep -q '^Imersao ' <<<"$out" || fail "ocultacoes on the generated elements: no immersion"

"$bin/ocultacoes-mapa" "$examples/ELN26JAN.DAT" --formato geojson -o "$work/eln.geojson" ||
  fail "ocultacoes-mapa"
grep -q '"FeatureCollection"' "$work/eln.geojson" || fail "ocultacoes-mapa: not GeoJSON"

printf 'nome,latitude,longitude,altitude\nManaus,-3.1190,-60.0217,90\n' >"$work/sites.csv"
"$bin/ocultacoes-locais" "$examples/ELN26JAN.DAT" "$work/sites.csv" --formato csv >"$work/locais.csv" ||
  fail "ocultacoes-locais"
grep -q '^Manaus,' "$work/locais.csv" || fail "ocultacoes-locais: no row for Manaus"

"$bin/ocultacoes-eventos" --local "-3.1190,-60.0217,90" --de 2026-01-01 --ate 2026-01-04 \
  --formato csv --silencioso >"$work/eventos.csv" || fail "ocultacoes-eventos"
grep -qi 'elnath' "$work/eventos.csv" || fail "ocultacoes-eventos: Elnath of 2026-01-02 not found"
printf 'nome,latitude,longitude,altitude,ut,fenomeno,estrela\nManaus,-3.1190,-60.0217,90,2026-01-02T00:33:41.7Z,D,Elnath\n' \
  >"$work/cronometragens.csv"
"$bin/ocultacoes-reducao" "$work/cronometragens.csv" --formato csv >"$work/reducao.csv" ||
  fail "ocultacoes-reducao"
grep -q '^2,.*,reduzida,' "$work/reducao.csv" || fail "ocultacoes-reducao: the timing is not reduced"
echo "installed commands run from $prefix"
