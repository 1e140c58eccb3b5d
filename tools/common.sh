# Sourced first by every script: what they all need.
#   top              the top of the tree
#   sudo             ("sudo") when not root, () when root: "${sudo[@]}" cmd
#   debian_mirror    prints the archive this machine's own packages come from
#   cache            where the once-per-machine builds live (GONDOLA_CACHE)
#   one_build_per_cache NAME "$@"
#                    one_at_a_time on NAME in this cache: two caches never
#                    wait on each other
#   cached_build PLACE NAME BUILD "$@"
#                    the once-per-machine builds: see below
#   one_at_a_time, build_lock, build_in (tools/one-at-a-time.sh)
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Every script, and every server, tool and suite it starts, runs in a UTF-8
# locale: CI may start with none, and under the C locale a Firebird server
# and Wine turn "São Paulo" into "S?o Paulo". C.UTF-8 is always there.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    unset LC_ALL LC_CTYPE
    export LANG=C.UTF-8
fi
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
cache=${GONDOLA_CACHE:-/var/cache/gondola}

debian_mirror() {
    local mirror
    mirror=$(sed -n 's/^URIs: *\([^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
    [ -n "$mirror" ] || mirror=$(sed -n 's/^deb \(http[^ ]*\) .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
    [ -n "$mirror" ] || { echo "$(basename "$0"): no Debian mirror found in the apt sources" >&2; return 1; }
    printf '%s\n' "$mirror"
}

. "$top/tools/one-at-a-time.sh"

one_build_per_cache() {
    local name=$1
    shift
    one_at_a_time "$name-$(printf '%s' "$cache" | md5sum | cut -c1-8)" "$@"
}

# cached_build PLACE NAME BUILD "$@": prints PLACE and ends the script,
# first making PLACE if it is not ready (it holds the mark .gondola-ready).
# The script restarts under NAME's lock (one_build_per_cache) and looks
# again, so a second run waits for the first and then finds it done. BUILD,
# a function of the script, is given a staging path beside PLACE, on the
# same file system, that does not exist yet, and then the script's own
# arguments (for a lock of its own: one_at_a_time); it leaves in the stage
# what PLACE is to hold. The stage is then marked ready and moved into place whole: a run that
# finds PLACE finds it complete, and an interrupted one leaves nothing that
# looks done.
cached_build() {
    local place=$1 name=$2 build=$3
    shift 3
    [ -f "$place/.gondola-ready" ] && { echo "$place"; exit 0; }
    one_build_per_cache "$name" "$@"
    local staged="$place.partial"
    "${sudo[@]}" mkdir -p "$(dirname "$place")"
    "${sudo[@]}" rm -rf "$staged"
    "$build" "$staged" "$@"
    [ -d "$staged" ] || { echo "$(basename "$0"): the build left nothing in $staged" >&2; exit 1; }
    "${sudo[@]}" touch "$staged/.gondola-ready"
    "${sudo[@]}" rm -rf "$place"
    "${sudo[@]}" mv "$staged" "$place"
    echo "$place"
    exit 0
}
