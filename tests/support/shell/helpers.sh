# Sourced by the shell tests: how they skip, fail and wait. A skip exits 77, which CTest counts as
# skipped (SKIP_RETURN_CODE); the reason goes to the output, where scripts/test-summary finds it.

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
wait_for() { # tries (of 0.1 s), then a command that succeeds once the wait is over
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
