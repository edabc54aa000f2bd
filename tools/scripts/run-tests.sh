#!/usr/bin/env bash
# make test: native unit tests (ASan/UBSan), the Win32 build under Wine (whole in the
# 32-bit prefix, the version-dependent part also in WoW64 and posed), a short fuzz round.
set -uo pipefail
cd "$(dirname "$0")/../.."
rc=0
(cd build/native && ctest --output-on-failure -j "$(nproc)") || rc=1
python3 tests/e2e/run.py || rc=1
# The version-dependent e2e tests posing as Windows XP, 7 and 10, in the 32-bit
# and in the WoW64 prefix (make test-matrix runs the whole suite in both).
python3 tests/e2e/matrix.py --ci || rc=1
# Every fuzz target a few seconds: they keep building and keep passing.
FUZZ_SECONDS=2 bash tools/scripts/fuzz.sh || rc=1
unit=$(cd build/native && ctest -N | sed -n 's/^Total Tests: //p')
echo "unit tests: ${unit:-0} run (see ctest summary above)"
exit $rc
