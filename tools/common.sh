# Sourced first by every script: what they all need.
#   top              the top of the tree
#   sudo             ("sudo") when not root, () when root: "${sudo[@]}" cmd
#   debian_mirror    prints the archive this machine's own packages come from
#   cache            where the once-per-machine builds live (GONDOLA_CACHE)
#   one_build_per_cache NAME "$@"
#                    one_at_a_time on NAME in this cache: two caches never
#                    wait on each other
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
