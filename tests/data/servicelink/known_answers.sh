#!/usr/bin/env bash
# Computes the known-answer vectors of the session tests with the openssl command-line tool alone,
# so the tests do not check our sealing code against itself. Prints one hex line per vector.
#
# Sealed form: block 0 = E(seed); then the data and a final block (rest of the data, zeros, count
# of the rest in byte 7), CBC-chained from block 0.
set -euo pipefail

K3=0123456789ABCDEFFEDCBA9876543210  # two-key triple DES key
K1=FEDCBA9876543210                  # single DES key: bytes 8-15 of K3

# seal CIPHER KEY SEEDHEX PLAINHEX -> hex
seal() {
  local cipher=$1 key=$2 seed=$3 plain=$4 legacy=()
  [ "$cipher" = des ] && legacy=(-provider legacy -provider default)
  local n=$(( ${#plain} / 2 )) rest
  rest=$(( n % 8 ))
  local padded=$plain
  for ((i = rest; i < 7; i++)); do padded+=00; done
  padded+=$(printf '%02x' "$rest")
  local iv
  iv=$(echo -n "$seed" | xxd -r -p | openssl enc "${legacy[@]}" -$cipher-ecb -K "$key" -nopad | xxd -p -c 256)
  echo -n "$iv"
  echo -n "$padded" | xxd -r -p | openssl enc "${legacy[@]}" -$cipher-cbc -K "$key" -iv "$iv" -nopad | xxd -p -c 4096
}
le32() { printf '%08x' "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'; }
crc() { python3 -c "import sys,zlib; print(zlib.crc32(bytes.fromhex(sys.argv[1])))" "$1"; }

HELLO=$(echo -n 'Hello, sealed!' | xxd -p)
echo "triple: $(seal des-ede $K3 0001020304050607 "$HELLO")"
echo "single: $(seal des $K1 0001020304050607 "$HELLO")"

# Command frame "PS", request type 0, session id 11 22 33 44.
PS=$(echo -n PS | xxd -p)
HEADER=11223344$(le32 "$(crc "$PS")")00$(le32 16)
echo "ps frame: 02$(seal des-ede $K3 1011121314151617 "$HEADER")$(seal des-ede $K3 2021222324252627 "$PS")"

# Reply frame of type 4 (single DES payload) carrying a new session id 55 66 77 88.
PART=$(echo -n JPEG-part | xxd -p)
HEADER=55667788$(le32 "$(crc "$PART")")04$(le32 24)
echo "reply frame: 03$(seal des-ede $K3 3031323334353637 "$HEADER")$(seal des $K1 4041424344454647 "$PART")"
