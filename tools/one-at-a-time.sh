# Sourced by the scripts that two runs may start at once (a tools/test and a
# tools/package-windows, say), on work they share: the packages, the
# one-time builds in the cache, build-windows/.
#
# one_at_a_time NAME "$@"  restarts the calling script under flock(1) on
#   NAME's lock, so that it runs while no other run holds it; a second run
#   waits, then finds the work done (each script looks for its ready mark
#   again at the start). flock -o keeps the lock in flock itself: a server
#   or daemon the script starts does not hold it on. A script run below one
#   that holds the lock already goes on at once.
one_at_a_time() {
    local name=$1
    shift
    local lock="${TMPDIR:-/tmp}/gondola-$name.lock"
    case ":${GONDOLA_HELD_LOCKS:-}:" in *":$name:"*) return 0 ;; esac
    # By its absolute path: the script may have left the folder it was
    # started from ("cd tools && ./package-windows").
    local script
    script="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "$0")"
    GONDOLA_HELD_LOCKS="${GONDOLA_HELD_LOCKS:+$GONDOLA_HELD_LOCKS:}$name" exec flock -o "$lock" bash "$script" "$@"
}

# build_lock DIR: the lock file of a build folder. The scripts run CMake and
# Ninja there under flock on it, so that two of them (a tools/demo and a
# tools/test, say) never build in one folder at once.
build_lock() {
    local dir
    dir=$(mkdir -p "$1" && cd "$1" && pwd)
    printf '%s/gondola-build-%s.lock' "${TMPDIR:-/tmp}" "$(printf '%s' "$dir" | md5sum | cut -c1-12)"
}

# build_in DIR CONFIGURE-ARGS... [-- BUILD-ARGS...]: configures DIR from the
# top of the tree and builds it, both under DIR's lock, so that no other
# script configures it otherwise between the two.
build_in() {
    local dir=$1 configure=() fd status=0
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do configure+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    exec {fd}>"$(build_lock "$dir")"
    flock "$fd"
    cmake -S . -B "$dir" -G Ninja "${configure[@]}" >/dev/null && cmake --build "$dir" "$@" || status=$?
    exec {fd}>&-
    return $status
}

# The lock on a checkout's build-windows/: tools/cross-build-windows,
# tools/package-windows and tools/test-windows all write there.
build_windows_lock() { printf 'build-windows-%s' "$(printf '%s' "$1" | md5sum | cut -c1-12)"; }
