#!/usr/bin/env bash
# The console program run from a Unix shell as `wine orvanecfg.com ...`, on the ports of
# the prefix in WINEPREFIX: what it prints to a pipe, the file of `export --to`, and its
# exit codes. console_from_unix_test.sh <orvanecfg.com>
set -uo pipefail
com=$1
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
ports='HKLM\Software\Orvane\Ports'
label='Nœud 東京 ✓ 📡'  # outside every ANSI code page that holds the others
work=$(mktemp -d)
cleanup_keys() { wine reg delete 'HKLM\Software\Orvane' /f /reg:32 >/dev/null 2>&1 || true; }
cleanup() { cleanup_keys; rm -rf "$work"; }
trap cleanup EXIT
cleanup_keys
wine reg add "$ports\\Port12" /v Driver /d TCP /f /reg:32 >/dev/null 2>&1
wine reg add "$ports\\Port12" /v Label /d 'Node B' /f /reg:32 >/dev/null 2>&1
wine reg add "$ports\\Port7" /v Driver /d BPQ /f /reg:32 >/dev/null 2>&1
wine reg add "$ports\\Port7" /v Label /d "$label" /f /reg:32 >/dev/null 2>&1

# expect <what> <exit code> <standard output> <how standard error starts> -- arguments...
expect() {
  local what=$1 code=$2 out=$3 err=$4; shift 5
  local got_out got_code
  got_out=$(wine "$com" "$@" 2>"$work/err"; echo "rc=$?")
  got_code=${got_out##*rc=}
  got_out=${got_out%rc=*}
  [ "$got_code" = "$code" ] || fail "$what: exit code $got_code, not $code"
  [ "$got_out" = "$out" ] || fail "$what: printed $(printf %q "$got_out"), not $(printf %q "$out")"
  local got_err; got_err=$(grep -v -E '^[0-9a-f]+:(fixme|err):' "$work/err")
  [[ "$got_err" == "$err"* ]] || fail "$what: said $(printf %q "$got_err")"
}

expect list 0 $'7\tBPQ\t'"$label"$'\r\n12\tTCP\tNode B\r\n' "" -- list
expect show 0 $'Driver=BPQ\r\nLabel='"$label"$'\r\n' "" -- show 7
expect "a missing port" 1 "" "Port 40 does not exist" -- show 40
expect "not a port" 2 "" '"x" is not a port' -- show x
expect "unknown command" 2 "" 'Unknown command "frob"' -- frob
expect "no command" 2 "" "Usage: orvanecfg COMMAND" --

# export: on the pipe in UTF-8, into the file in UTF-16LE with its mark, the same text.
wine "$com" export 7 12 --to 'C:\orvane_console_export.reg' 2>/dev/null || fail "export --to: exit code $?"
file="$WINEPREFIX/drive_c/orvane_console_export.reg"
[ "$(head -c 2 "$file" | od -An -tx1 | tr -d ' ')" = fffe ] || fail "export --to: no UTF-16LE mark"
wine "$com" export 2>/dev/null >"$work/stdout.reg" || fail "export: exit code $?"
tail -c +3 "$file" | iconv -f UTF-16LE -t UTF-8 >"$work/file.txt"
cmp -s "$work/file.txt" "$work/stdout.reg" || fail "export: the pipe and the file differ"
grep -q "\"Label\"=\"$label\"" "$work/stdout.reg" || fail "export: the label is not whole"
rm -f "$file"

[ "$failures" -eq 0 ] && echo "console from a Unix shell: passed"
exit $((failures > 0))
