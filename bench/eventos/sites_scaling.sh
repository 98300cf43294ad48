#!/usr/bin/env bash
# Time and peak memory of ocultacoes-eventos over a month (January 2027)
# for 10,000 and 100,000 sites at random in South America (no time zone
# given), with the built-in catalogue, the CSV written to a file. The
# time should grow with the number of sites, not with its square.
#
#   bench/eventos/sites_scaling.sh [build/test/src/eventos/ocultacoes-eventos]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command=${1:-$here/../../build/test/src/eventos/ocultacoes-eventos}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for count in 10000 100000; do
  "$here/synthetic_input.py" locais "$count" --caixa=-55,12,-82,-34 > "$scratch/sites.csv"
  /usr/bin/time -f "$count sites: %e s, %M KB" "$command" --locais "$scratch/sites.csv" \
    --de 2027-01-01 --ate 2027-02-01 --silencioso -o "$scratch/eventos.csv" --sobrescrever
  echo "  $(($(wc -l < "$scratch/eventos.csv") - 1)) rows"
done
