# Sourced by the package tests: a clean Debian 12 root from the host's apt sources, with the package
# installed by apt and what it depends on (its recommendations left out, so that a dependency
# missing from the package shows); and, at the end, the check that nothing the test started there
# runs on.
. "$(dirname "${BASH_SOURCE[0]}")/../desktop/wait-until.sh"

make_debian_root() { # NAME ROOT DEB LOG [MMDEBSTRAP-OPTION...]: NAME says who failed
    local name=$1 root=$2 deb=$3 log=$4
    shift 4
    make_debian_base "$name" "$root" "$log" \
        --customize-hook="copy-in $deb /root" \
        --customize-hook='chroot "$1" apt-get install -y --no-install-recommends -q /root/'"$(basename "$deb")" \
        "$@"
}

make_debian_base() { # NAME TARGET LOG [MMDEBSTRAP-OPTION...]: a bare root (a folder, or a tarball
    # when TARGET ends in .tar.zst), with what the options add
    local name=$1 target=$2 log=$3 file
    shift 3
    local sources=()
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && sources+=("$file")
    done
    mmdebstrap --variant=apt --mode=root --quiet "$@" bookworm "$target" "${sources[@]}" \
        >"$log" 2>&1 ||
        { tail -n 30 "$log" >&2; echo "$name: the root could not be made" >&2; exit 1; }
}

processes_left() { # ROOT [PID-NAMESPACE...]: "PID COMMAND" of each process whose root is ROOT (a
    # chroot into it, from any mount namespace; "ROOT (deleted)" once it is removed) or that runs
    # in one of the PID namespaces (as /proc/PID/ns/pid reads: pid:[N]), one a line
    local root pid
    root=$(realpath -m "$1")
    shift
    {
        find /proc/[0-9]*/root -maxdepth 0 -printf '%h\t%l\n'
        find /proc/[0-9]*/ns/pid -maxdepth 0 -printf '%h\t%l\n' | sed 's|/ns\t|\t|'
    } 2>/dev/null | awk -F '\t' -v root="$root" -v namespaces=" $* " '
        $2 == root || $2 == root " (deleted)" || ($2 != "" && index(namespaces, " " $2 " ")) {
            sub("^/proc/", "", $1)
            print $1
        }' | sort -un | while read -r pid; do
        printf '%s %s\n' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
    done
}

nothing_left() { # ROOT [PID-NAMESPACE...]: true when no process of ROOT or the namespaces is left
    [ -z "$(processes_left "$@")" ]
}

end_processes_left() { # NAME ROOT [PID-NAMESPACE...]: true when nothing of the test's root or
    # namespaces outlives it (what was killed has 30 s to go); else names what is left, kills it,
    # so that nothing runs on from a removed root, and fails
    local name=$1 left pid
    shift
    wait_until 30 nothing_left "$@" && return 0
    left=$(processes_left "$@")
    echo "$name: processes left behind:" >&2
    printf '%s\n' "$left" >&2
    for pid in $(cut -d' ' -f1 <<<"$left"); do
        kill -KILL "$pid" 2>/dev/null || true
    done
    return 1
}
