#!/usr/bin/env bash
# Writes the seed corpus of each fuzz target into tests/fuzz/corpus/<target>/, in the
# input forms that the targets describe at their top. Run it after changing a form.
set -euo pipefail
export LC_ALL=C
CORPUS=$(cd "$(dirname "$0")" && pwd)/corpus

byte() { printf "\\x$(printf %02x "$1")"; }
# A text of the bytes read from the standard input, after its length: one byte (short)
# or two, low byte first (long).
short_bytes() { local f; f=$(mktemp); cat >"$f"; byte "$(stat -c %s "$f")"; cat "$f"; rm "$f"; }
long_bytes() {
  local f n; f=$(mktemp); cat >"$f"; n=$(stat -c %s "$f")
  byte $((n & 255)); byte $((n >> 8)); cat "$f"; rm "$f"
}
# A text as UTF-16LE; `stored` adds the terminator, as a string value holds it.
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }
stored() { utf16 "$1"; printf '\0\0'; }
repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s' "$1"; done; }
seed() { mkdir -p "$CORPUS/$1"; cat > "$CORPUS/$1/$2"; }

HIGH_SURROGATE=$'\x3d\xd8'  # U+D83D alone, as UTF-16LE
LOW_SURROGATE=$'\xe1\xdc'   # U+DCE1 alone

# --- loader: flags, then operations ------------------------------------------------------
subkey() { byte 0; utf16 "$1" | short_bytes; }
port() { byte 3; byte "$1"; }        # Port<n>; n + 128 gives pOrT<n>
unreadable() { byte 2; }
# A value of the last key, its bytes from the standard input: name index, type index.
raw_value() { byte 1; byte "$1"; byte "$2"; long_bytes; }
value() { stored "$3" | raw_value "$1" "$2"; }  # a string value of this text
named_value() { byte 1; byte 14; utf16 "$1" | short_bytes; byte "$2"; stored "$3" | long_bytes; }
# Name indexes (kPortValues): 0 Com, 1 Driver, 2 HexAddress, 3 BaudRate, 4 NumChannels,
# 5 Canal, 6 Paclen, 7 MaxFrame, 8 NumFwdChannels, 9 MaxBlock, 10 Disabled,
# 11 FwdPeriode, 12 Mode, 13 Label; 16 * n + 15 the name n in capitals. Types (kTypes):
# 0 REG_SZ, 1 REG_EXPAND_SZ, 2 REG_BINARY, 3 REG_DWORD, 4 REG_DWORD_BIG_ENDIAN,
# 5 REG_QWORD, 6 REG_MULTI_SZ, 7 REG_NONE, 8 a type no one names.

byte 0 | seed loader no_ports_key

{ byte 1; port 7
  value 1 0 BPQ; value 0 0 3; value 2 0 3F8; value 4 0 4; value 5 0 2; value 3 0 9600
  value 6 0 128; value 7 0 4; value 8 0 1; value 9 0 2000; value 11 0 "05/ 45 more"
  value 12 0 LWU; value 13 0 "VHF 1200"; value 10 0 false
} | seed loader one_full_port

{ byte 1; port 1; value 1 0 TCP; port $((99 + 128)); value 13 0 "last port"
  port 0; value 1 0 AGW; port 100; value 1 0 KAM
  for name in Port07 Port-5 PortX "Port 5" LongerThanNine Port Port٣ ＰＯＲＴ5; do
    subkey "$name"; value 1 0 DED
  done
  port 42; value 1 0 TLN; unreadable
} | seed loader many_subkeys

# Values stored in other forms than a string with its terminator, and long texts.
{ byte 1; port 9
  value 6 0 1234; value 13 0 "$(repeat L 300)"; printf ABCDE | raw_value 1 2
  value 11 0 "$(repeat 1 149)/30"; value 12 0 "$(repeat G 150)"
  printf '\x0c\0\0\0' | raw_value 0 3; printf '\0\0\x25\x80' | raw_value 3 4
  printf '\x10\x27\0\0\0\0\0\x01' | raw_value 8 5; printf '\x07\0\0' | raw_value 9 3
  printf 7 | raw_value 7 2; : | raw_value 4 1; value 10 0 "true and more"
  utf16 "80" | raw_value 5 0                          # no terminator
  { utf16 "2"; printf '\x33'; } | raw_value $((16 * 2 + 15)) 0  # an odd byte count
  { stored G; printf '\0\0'; } | raw_value 12 6
  printf '3F8\0\0' | raw_value 2 7; printf 'TNC 2\0' | raw_value 1 8
} | seed loader values_stored_otherwise

# Texts outside the ANSI code page, lone surrogates, names of any characters.
{ byte 1; port 3
  value 13 0 "Ωmega ☃ 日本 📡"; value 1 0 "日本"; value 11 0 "１５/ ６０"
  { utf16 "L"; printf '%s' "$HIGH_SURROGATE"; utf16 "ab"; printf '\0\0'; } | raw_value 12 0
  { printf '%s' "$LOW_SURROGATE$HIGH_SURROGATE"; } | raw_value 0 0
  named_value "Länge 📡" 0 "not read"
  subkey "Port📡"; value 1 0 X; subkey "ポート"; value 13 0 "ｶﾀｶﾅ"
} | seed loader texts_outside_the_code_page

{ byte 3; port 5; value 1 0 BPQ; value 12 0 UGB; value 11 0 "/30"
} | seed loader ports_key_unreadable

# --- driver_names: flags, value type, two folders, then entries ---------------------------
dll() { byte 1; utf16 "$1" | short_bytes; }  # the name and ".dll"
entry() { byte 0; utf16 "$1" | short_bytes; }
# The two "Drivers" values as string values of these texts.
folders() { stored "$1" | long_bytes; stored "$2" | long_bytes; }

{ byte 3; byte 0; folders 'C:\BBS\Drivers' ''
  dll bpq; byte 3; utf16 AGW | short_bytes; entry readme.txt; dll a_b; entry ..; entry abcd.dll
  dll ab; dll ''; entry x_y.dll
} | seed driver_names directories_key

{ byte $((1 | 4 | 8 | 16)); byte 1; folders 'C:\X' 'D:\Drivers\'
  dll tcp; byte 3; utf16 TLN | short_bytes; entry a.b.dll
} | seed driver_names folders_key

{ byte 3; byte 0; folders "C:\\$(repeat d 248)" ''
  dll DED; dll KAM
} | seed driver_names folder_at_the_path_limit

{ byte 3; byte 0; folders "C:\\$(repeat d 249)" ''
  dll DED
} | seed driver_names folder_beyond_the_path_limit

# 124 characters of two UTF-16 units: the pattern has 259 units and far more bytes.
{ byte 3; byte 0; folders "C:\\$(repeat 📡 124)" ''
  dll DED; dll 日; dll é_x; entry 日本.dll
} | seed driver_names folder_outside_the_bmp_at_the_path_limit

{ byte 3; byte 2; printf 'C:\\Bin\0rest' | long_bytes; : | long_bytes
  dll BPQ; { printf '%s' "$HIGH_SURROGATE"; utf16 _z; } | { byte 1; short_bytes; }
  { printf '%s' "$LOW_SURROGATE"; } | { byte 1; short_bytes; }
} | seed driver_names folder_stored_as_bytes

{ byte 3; byte 0; { utf16 'C:\Odd'; printf '\x5c'; } | long_bytes; : | long_bytes
  dll AGW
} | seed driver_names folder_stored_without_terminator

{ byte 0; byte 0; folders '' ''; dll BPQ; entry ..
} | seed driver_names no_folder_keys

# --- text: the whole input, read both as UTF-8 and as UTF-16LE ----------------------------
printf 'Port7 BPQ' | seed text ascii
printf 'Ωmega ☃ 日本 📡' | seed text outside_the_code_page
utf16 'Ωmega ☃ 日本 📡' | seed text outside_the_code_page_as_utf16
{ printf '%s' "$LOW_SURROGATE$HIGH_SURROGATE"; utf16 a; printf '%s' "$HIGH_SURROGATE"
} | seed text lone_surrogates_as_utf16
printf '\xed\xa0\xbd \xed\xb3\xa1\xed\xa0\xbd\xed\xb3\xa1' | seed text lone_surrogates_as_utf8
printf '\xc0\xaf \xe0\x80\xaf \xf4\x90\x80\x80 \xf8\x88\x80\x80\x80 \x80\xbf' | seed text invalid_and_overlong
printf '\xe6\x97 \xf0\x9f\x93 \xce' | seed text truncated_sequences
printf 'a\0b\0\0\0c\0\xa9\x03\0' | seed text embedded_zeros_odd_count

# --- regfile_reader: a byte picking the reading, then the file or the keys -----------------
crlf() { local line; for line in "$@"; do printf '%s\r\n' "$line"; done; }
lines16() { crlf "$@" | iconv -f UTF-8 -t UTF-16LE; }
# A whole file: the byte-order mark, the header line and these lines.
file16() { printf '\xff\xfe'; lines16 "Windows Registry Editor Version 5.00" "$@"; }
PORTS64='HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Orvane\Ports'
PORTS32='HKEY_LOCAL_MACHINE\SOFTWARE\Orvane\Ports'
# Keys to write: a port's key, or one to remove, Port<n % 99 + 1> ("pOrT" when n & 128).
rkey() { byte 0; byte "$1"; }
rremoved_key() { byte 1; byte "$1"; }
# A value of the last key, its bytes (or its text's units) from the standard input; type
# indexes as in the loader's list, 9 a text (its units and a terminator), 10 a type of
# the four bytes that follow.
rvalue() {
  byte 2; utf16 "$1" | short_bytes; byte "$2"; shift 2
  local b; for b in "$@"; do byte "$b"; done; long_bytes
}
rremoved_value() { byte 3; utf16 "$1" | short_bytes; }

{ byte 0
  file16 "" "[$PORTS64\\Port7]" '"Driver"="BPQ"' '"Label"="say \"73\" C:\\BBS ☃"' \
    '"Paclen"=dword:00000080' '"Beacon"=hex(1):43,00,51,00,0d,00,0a,00,00,00' \
    '"LongBlob"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\' \
    '  15,16,17,18,19,1a,1b,1c,1d,1e,1f' '"Two\r\nlines"="x"' '"Custom"=hex(1234):07' \
    '"Mode"=-' '@=-' "" "[-$PORTS64\\Port12]" ""
} | seed regfile_reader written_backup

{ byte 0; crlf REGEDIT4 "" "[$PORTS64\\Port7]" '"Driver"="BPQ"'
} | seed regfile_reader regedit4_file
{ byte 0; crlf "Windows Registry Editor Version 5.00" "" "[$PORTS64\\Port7]" '"Driver"="BPQ"'
} | seed regfile_reader utf8_file

{ byte 1
  lines16 "" "[$PORTS32\\Port99]" '@="default"' '"Ωname"=hex(7):6f,00,00,00,00,00' \
    "[$PORTS32\\pOrT5]" '"Qword"=hex(b):01,02,03,04,05,06,07,08' '"Tab	and"=hex(0):'
} | seed regfile_reader lines_of_32_bit_windows

{ byte 1
  lines16 "[$PORTS64\\Port07]" "[$PORTS64\\Port0]" "[$PORTS64\\Port100]" "[$PORTS64]" \
    "[$PORTS64\\Port5\\Sub]" "[-$PORTS64\\Port5]" '"Late"="x"'
} | seed regfile_reader other_keys

{ byte 1
  lines16 '"Early"="x"' "" "[$PORTS64\\Port1]" '"A"="a\tb"' '"B"=hex:1,02' '"C"=dword:0000001' \
    '"D"=hex(1x):00' '"E"=-' '"F"="after a removal"' '"G"="unterminated'
  lines16 '"H"=hex:01,\'; printf '%s' "$HIGH_SURROGATE"; printf '\n'
} | seed regfile_reader broken_lines

# A zero character inside a value's name, a text in quotes and a key's name; and inside
# a text as hex(1), the one place where it is read.
{ byte 1
  lines16 "" "[$PORTS64\\Port1]" '"Inside"=hex(1):61,00,00,00,62,00,00,00'
  utf16 '"Na'; printf '\0\0'; lines16 'me"="x"'
  utf16 '"Label"="VH'; printf '\0\0'; lines16 'F"'
  utf16 "[$PORTS64\\Port2"; printf '\0\0'; lines16 ']'
} | seed regfile_reader zeros_inside

{ byte 2; byte 1
  rkey 6; utf16 BPQ | rvalue Driver 9; printf '\x80\0\0\0' | rvalue Paclen 3
  repeat x 60 | rvalue Blob 2; rremoved_value Mode; rremoved_value ''
  rremoved_key 11; rkey 140; printf '\x07' | rvalue Custom 10 0 0 18 52
} | seed regfile_reader written_keys

{ byte 2; byte 2
  rkey 2; utf16 "Ωmega ☃ 表ソ 📡" | rvalue Label 9; utf16 "CQ"$'\r\n'"de" | rvalue Beacon 9
  { utf16 a; printf '%s' "$HIGH_SURROGATE"; } | rvalue Lone 9
  { printf '%s' "$LOW_SURROGATE"; } | rvalue "" 0; utf16 'a"b\c' | rvalue 'a"b\c'$'\r\n' 9
  rremoved_value "Länge 📡"
} | seed regfile_reader texts_outside_the_code_page

# --- restore_preview: operations on the registry and on the backup -----------------------
# In the registry: a value of Port<n % 99 + 1> (type index % 4), or many ("count" low byte,
# high byte) named 0#name, 1#name...
pvalue() { byte 0; byte "$1"; utf16 "$2" | short_bytes; byte "$3"; long_bytes; }
pmany() { byte 1; byte "$1"; byte "$2"; byte "$3"; utf16 "$4" | short_bytes; }
# In the backup: a key (to remove when n & 128), a value of it (removed when type & 128),
# or many values (how: 1 capitals, 2 each one more than in the registry).
pkey() { byte 2; byte "$1"; }
pset() { byte 3; utf16 "$1" | short_bytes; byte "$2"; long_bytes; }
pmany_set() { byte 4; byte "$1"; byte "$2"; utf16 "$3" | short_bytes; byte "$4"; }

{ stored 128 | pvalue 2 Paclen 0; stored VHF | pvalue 2 Label 0
  pkey 2; stored 80 | pset Paclen 0; printf '' | pset Label 128
  pkey 4; stored Again | pset Label 0; pkey $((128 + 6))
} | seed restore_preview small_backup
{ pmany 0 16 62 Value; pkey 0; pmany_set 16 62 VALUE 3
} | seed restore_preview large_key_in_capitals
{ pmany 9 64 156 Value; pkey $((128 + 9)); pkey 9; pmany_set 32 78 Value 2
} | seed restore_preview large_key_put_back_whole
{ printf '\x80\0\0\0' | pvalue 3 "Σίγμα" 1; pkey 3; stored x | pset "ΣΊΓΜΑ" 0
  pmany_set 0 2 "ß" 0; pmany 3 0 2 "SS"
} | seed restore_preview names_folded

# --- strtoint: the whole input is the text -----------------------------------------------
n=0
for text in '' 42 '   -2147483648' 2147483648 '$FFFFFFFF' 0x1g x10 '0X7fffffff' $'\t+7x' \
            000000000000000099 '-$1' '99999999999999999999' ' 12 '; do
  n=$((n + 1))
  printf '%s' "$text" | seed strtoint "text$n"
done
