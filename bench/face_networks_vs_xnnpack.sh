#!/usr/bin/env bash
# The face networks on the project's runtime next to XNNPACK in the same run: XNNPACK's
# reference tool (a measuring tool outside the repository, see its README) first, then
# face_landmarker_bench, then each network as a ratio. XNNPACK's attention network is its
# trunk plus its heads (it cannot run the three custom operators between them); ours is the
# whole graph. Release build with benchmarks.
#
#   bench/face_networks_vs_xnnpack.sh [XNNPACK_REFERENCE_DIR] [RUNS]
#   (default ../shared/tools/xnnpack-reference, 300 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
reference="${1:-../shared/tools/xnnpack-reference}"
runs="${2:-300}"
cmake --build --preset release --target face_landmarker_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$reference/run.sh" build/models "$runs" | tee "$work/xnnpack.txt"
build/release/bin/face_landmarker_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=1 | tee "$work/ours.txt"

/usr/bin/python3 - "$work/xnnpack.txt" "$work/ours.txt" <<'PY'
import re, sys
xnn = {m.group(1): float(m.group(2))
       for m in re.finditer(r"xnnpack (\S+)\s+median ([0-9.]+) ms", open(sys.argv[1]).read())}
ours = {m.group(1): float(m.group(2))
        for m in re.finditer(r"^(\S+?)(?:/real_time)?_median\s+([0-9.]+) ms", open(sys.argv[2]).read(), re.M)}
pairs = [("detector", "network/detector", xnn.get("detector")),
         ("468 points", "network/mesh_468", xnn.get("landmark")),
         ("478 points (trunk + heads)", "network/attention_478",
          xnn["trunk"] + xnn["heads"] if "trunk" in xnn and "heads" in xnn else None)]
print()
print("%-28s %10s %10s %7s" % ("network", "XNNPACK", "ours", "ratio"))
for label, key, reference in pairs:
    mine = ours.get(key)
    if reference and mine:
        print("%-28s %8.3f ms %7.3f ms %6.2fx" % (label, reference, mine, mine / reference))
for key in ("face_landmarker/found_afresh/640x360", "face_landmarker/followed/640x360", "component_start"):
    if key in ours:
        print("%-40s %7.3f ms" % (key, ours[key]))
PY
