# Sourced by the package tests: a clean Debian 12 root from the host's apt sources, with the package
# installed by apt and what it depends on (its recommendations left out, so that a dependency
# missing from the package shows).
make_debian_root() { # NAME ROOT DEB LOG [MMDEBSTRAP-OPTION...]: NAME says who failed
    local name=$1 root=$2 deb=$3 log=$4 file
    shift 4
    local sources=()
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && sources+=("$file")
    done
    mmdebstrap --variant=apt --mode=root --quiet \
        --customize-hook="copy-in $deb /root" \
        --customize-hook='chroot "$1" apt-get install -y --no-install-recommends -q /root/'"$(basename "$deb")" \
        "$@" bookworm "$root" "${sources[@]}" >"$log" 2>&1 ||
        { tail -n 30 "$log" >&2; echo "$name: the root could not be made" >&2; exit 1; }
}
