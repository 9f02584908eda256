#!/usr/bin/env bash
# Runs one test program with user folders of its own: APPDATA, XDG_RUNTIME_DIR, HOME and the XDG folders are fresh
# folders made under OSTRILO_TEST_DIRS (set by tests/run-all.sh, which removes them all after the run), so tests
# that run at the same time never share a data folder or a single-instance lock. Without OSTRILO_TEST_DIRS (test
# discovery at build time, a test started by hand) the program runs as it is.
#
# Usage: own-dirs.sh PROGRAM [ARGS...]
[ -n "${OSTRILO_TEST_DIRS:-}" ] || exec "$@"
dir=$(mktemp -d "$OSTRILO_TEST_DIRS/test.XXXXXX") || exit 1
mkdir -p "$dir"/{home,run,data,config,cache,appdata}
chmod 0700 "$dir/run"
export HOME=$dir/home XDG_RUNTIME_DIR=$dir/run XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config \
    XDG_CACHE_HOME=$dir/cache APPDATA=$dir/appdata TMPDIR=$dir
# exec: CTest's time-out then stops the test itself, not just this script.
exec "$@"
