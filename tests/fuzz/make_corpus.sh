#!/usr/bin/env bash
# Writes the seed corpus of each fuzz target into tests/fuzz/corpus/<target>/, in the
# input forms that the targets describe at their top. Run it after changing a form.
set -euo pipefail
export LC_ALL=C
CORPUS=$(cd "$(dirname "$0")" && pwd)/corpus

byte() { printf "\\x$(printf %02x "$1")"; }
short_text() { byte ${#1}; printf '%s' "$1"; }
long_text() { byte $((${#1} & 255)); byte $((${#1} >> 8)); printf '%s' "$1"; }
seed() { mkdir -p "$CORPUS/$1"; cat > "$CORPUS/$1/$2"; }

# --- loader: flags, then operations ------------------------------------------------------
subkey() { byte 0; short_text "$1"; }
port() { byte 3; byte "$1"; }        # Port<n>; n + 128 gives pOrT<n>
unreadable() { byte 2; }
value() { byte 1; byte "$1"; byte "$2"; short_text "$3"; }  # name index, type index, bytes
# Name indexes: 0 Driver, 1 Com, 2 HexAddress, 3 NumChannels, 4 Canal, 5 BaudRate,
# 6 Paclen, 7 MaxFrame, 8 NumFwdChannels, 9 MaxBlock, 10 FwdPeriode, 11 Mode, 12 Label,
# 13 Disabled. Types: 0 REG_SZ, 1 REG_EXPAND_SZ, 2 REG_BINARY, 3 REG_DWORD.

byte 0 | seed loader no_ports_key

{ byte 1; port 7
  value 0 0 BPQ; value 1 0 3; value 2 0 3F8; value 3 0 4; value 4 0 2; value 5 0 9600
  value 6 0 128; value 7 0 4; value 8 0 1; value 9 0 2000; value 10 0 "05/ 45 more"
  value 11 0 LWU; value 12 0 "VHF 1200"; value 13 0 false
} | seed loader one_full_port

{ byte 1; port 1; value 0 0 TCP; port $((99 + 128)); value 12 0 "last port"
  port 0; value 0 0 AGW; port 100; value 0 0 KAM
  for name in Port07 Port-5 PortX "Port 5" LongerThanNine Port; do subkey "$name"; value 0 0 DED; done
  port 42; value 0 0 TLN; unreadable
} | seed loader many_subkeys

{ byte 1; port 9
  value 6 0 1234; value 12 0 "$(printf 'L%.0s' {1..60})"; value 0 2 ABCDE
  value 10 0 "$(printf '1%.0s' {1..149})/30"; value 11 0 "$(printf 'G%.0s' {1..150})"
  value 1 3 12; value 7 2 7; value 3 1 "" ; value 13 0 "true and more"
} | seed loader values_that_do_not_fit

{ byte 3; port 5; value 0 0 BPQ; value 11 0 UGB; value 10 0 "/30"
} | seed loader ports_key_unreadable

# --- driver_names: flags, value type, two folders, then entries ---------------------------
dll() { byte 1; short_text "$1"; }  # the name and ".dll"
entry() { byte 0; short_text "$1"; }

{ byte 3; byte 0; long_text 'C:\BBS\Drivers'; long_text ''
  dll bpq; byte 3; short_text AGW; entry readme.txt; dll a_b; entry ..; entry abcd.dll
  dll ab; dll ''; entry x_y.dll
} | seed driver_names directories_key

{ byte $((1 | 4 | 8 | 16)); byte 1; long_text 'C:\X'; long_text 'D:\Drivers\'
  dll tcp; byte 3; short_text TLN; entry a.b.dll
} | seed driver_names folders_key

{ byte 3; byte 0; long_text "C:\\$(printf 'd%.0s' {1..248})"; long_text ''
  dll DED; dll KAM
} | seed driver_names folder_at_the_path_limit

{ byte 3; byte 0; long_text "C:\\$(printf 'd%.0s' {1..249})"; long_text ''
  dll DED
} | seed driver_names folder_beyond_the_path_limit

{ byte 0; byte 0; long_text ''; long_text ''; dll BPQ; entry ..
} | seed driver_names no_folder_keys

# --- strtoint: the whole input is the text -----------------------------------------------
n=0
for text in '' 42 '   -2147483648' 2147483648 '$FFFFFFFF' 0x1g x10 '0X7fffffff' $'\t+7x' \
            000000000000000099 '-$1' '99999999999999999999' ' 12 '; do
  n=$((n + 1))
  printf '%s' "$text" | seed strtoint "text$n"
done
