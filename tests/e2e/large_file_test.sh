#!/usr/bin/env bash
# A file past 2 GiB (3 GiB, sparse, all zeros) given to the commands: each
# opens it, finds it is not version 1.07 and says so, as for a small file;
# none fails with EOVERFLOW ("Value too large for defined data type"), as a
# 32-bit build with 32-bit file offsets would at its stat or its reads.

. "$(dirname "$0")/e2e_lib.sh"

big=$GAME/BIG.EXE
truncate -s 3G "$big" || fail "no sparse 3 GiB file here"
expected="tabulith: $big is not version 1.07 of Dune II: at offset $signatureOffset it reads \"\" where \"DUNE2.EXE\" belongs"
for command in "dump 1" "get 1 units 0 hit" "check 2"; do
  read -r name status args <<<"$command"
  got=0
  # shellcheck disable=SC2086  # the arguments are words
  "$TABULITH" "$name" -f "$big" $args >"$WORK/out" 2>"$WORK/err" || got=$?
  [ "$got" == "$status" ] || fail "$name: status $got, expected $status: $(cat "$WORK/err")"
  [ "$(cat "$WORK/err")" == "$expected" ] || fail "$name: standard error
$(cat "$WORK/err")
expected
$expected"
done
exit 0
