# patch-make (maker/), run under Wine for scripts/publish and
# scripts/convert-settings. Needs scripts/lib/environment.sh,
# scripts/lib/checker.sh (windows_path) and a Wine prefix.

# Runs patch-make, the Windows program MAKER, with the further arguments;
# what it prints (UTF-8 when piped) goes out with LF line ends. Returns
# patch-make's exit code. A failure without a word (Wine could not start it:
# a command line longer than Windows hands on, 32,767 characters, ends so)
# is told in patch-make's own form.
run_patch_make() {
    local maker=$1 status output
    shift
    set +e
    output=$(
        wine "$maker" "$@" </dev/null 2>&1 | tr -d '\r'
        exit "${PIPESTATUS[0]}"
    )
    status=$?
    set -e
    if [ "$status" -ne 0 ] && [ -z "$output" ]; then
        output="patch-make: エラー: patch-make が何も表示せずに終わりました (終了コード $status)。Wine が起動できなかったか、オプションが長すぎます (Windows のプログラムに渡せるのはコマンド ライン全体で 32,767 文字までです)。長い値はリリースファイルに書いてください。"
        status=2
    fi
    [ -z "$output" ] || printf '%s\n' "$output"
    return "$status"
}

# The Linux path of a Windows path patch-make printed (Z:\root\x -> /root/x).
linux_path() {
    winepath -u "$1" 2>/dev/null
}

# TEXT as a sed pattern that matches it literally.
sed_literal() {
    printf '%s' "$1" | sed 's/[][\\.*^$#]/\\&/g'
}

# Copies standard input to standard output with each Windows path given to
# patch-make shown again as the user typed it: pairs of arguments, the
# Windows form then the typed one.
shown_as_typed() {
    local expressions=()
    while [ $# -ge 2 ]; do
        expressions+=(-e "s#$(sed_literal "$1")#$(printf '%s' "$2" | sed 's/[\\&#]/\\&/g')#g")
        shift 2
    done
    if [ ${#expressions[@]} -eq 0 ]; then
        cat
    else
        sed "${expressions[@]}"
    fi
}
