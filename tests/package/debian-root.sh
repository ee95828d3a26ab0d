# Sourced by the package tests: a clean Debian 12 root from the host's apt sources, with the package
# installed by apt and what it depends on (its recommendations left out, so that a dependency
# missing from the package shows).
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
