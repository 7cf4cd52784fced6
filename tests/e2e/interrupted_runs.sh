#!/usr/bin/env bash
# Setup and the uninstaller killed where a kill must be survivable, then run again, checked from outside.
# Per-user and very silent, with no display. Each case starts from nothing or from version 1 installed,
# kills the run (its process group and every process of the prefix but the wineserver, as a deployment
# tool's timeout does; with --power-cut the wineserver first) at a chosen step (see StopAtStep.cpp) or
# after a random delay, then runs setup
# or the uninstaller to its end: it must end with 0 and leave one whole product, byte for byte, with its
# entry and links, or nothing at all; never a temporary file, a backup, a journal or an uninstaller's copy.
#   interrupted_runs.sh WORK HOST_PAYLOAD KIT KIT_NEXT PRINT_EXIT_CODE_EXE QUORVEL_EXE LICENSE VERSION
#                       NEXT_VERSION WINE_RUN... [--kills N] [--seed S] [--only PATTERN] [--power-cut]
# Each WINE_RUN is a prefix of its own, working through the cases beside the others. --kills: random
# moments per kind of run (default 20); --only: the cases whose lines in WORK/all-cases (kind, step:n or
# -, delay or -, the runs after it) match the extended regular expression. Ends with the counts per kind,
# where the kills landed and what the next run made of them; a failure keeps its logs in WORK/failed.
set -euo pipefail
work=$1 payload=$2 kit=$3 kit_next=$4 print_exit_code=$5 quorvel_exe=$6 license=$7 version=$8
next_version=$9
shift 9
runners=()
while [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; do
  runners+=("$1")
  shift
done
kills=20 seed=$((RANDOM * 32768 + RANDOM)) only=. power_cut=false
while [ $# -gt 0 ]; do
  case $1 in
  --kills) kills=$2 ;;
  --seed) seed=$2 ;;
  --only) only=$2 ;;
  --power-cut) power_cut=true && shift && continue ;;
  *) echo "interrupted_runs.sh: unknown option $1" >&2 && exit 2 ;;
  esac
  shift 2
done
RANDOM=$seed
echo "random moments: $kills per kind, seed $seed, ${#runners[@]} prefixes"

export USER=${USER:-$(id -un)} QUORVEL_NO_DISPLAY=1
program_windows="C:\\users\\$USER\\AppData\\Local\\Programs\\Braxhollow\\Quorvel"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
other_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
winpath() { printf 'Z:%s' "${1//\//\\}"; }
logs=$(winpath "$work/logs")

# The prefix of runner I, and the places that setup and the uninstaller write.
use_prefix() { # I
  worker=$1
  run=${runners[$1]}
  root=$(sed -n 's/^root="\(.*\)"$/\1/p' "$run")
  [ -n "$root" ] || { echo "interrupted_runs.sh: $run names no root" >&2; exit 2; }
  prefix=$root/prefix
  users=$prefix/drive_c/users/$USER
  program=$users/AppData/Local/Programs/Braxhollow/Quorvel
  group=$users/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Quorvel
  links=("$group/Quorvel.lnk" "$group/Uninstall Quorvel.lnk" "$users/Desktop/Quorvel.lnk")
  temp_folders=("$users/Temp" "$prefix/drive_c/windows/temp")
  own=$work/prefix-$1
}

# The processes of this prefix (one that has ended has no environment left).
prefix_processes() { grep -lsxzF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null || true; }
no_prefix_process() { [ -z "$(prefix_processes)" ]; }

# Waits for a condition, at most SECONDS.
wait_until() { # SECONDS COMMAND...
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# Kills the run's process group, then what is left of the prefix's processes, and waits for every one to
# end. As a deployment tool's timeout does, the system itself stays: the wineserver, which holds the
# registry, ends normally and saves it. With --power-cut it is killed first, so that what it had not saved
# is lost too; Wine's RegFlushKey saves nothing, so the registry may then go back by up to half a minute,
# which Windows' does not once the key is flushed.
killed=""
kill_all() {
  [ -z "$killed" ] || kill -KILL -- "-$killed" 2>/dev/null || true
  local server left
  server=$(cat "$root/wineserver.pid" 2>/dev/null) || server=""
  ! $power_cut || [ -z "$server" ] || kill -KILL "$server" 2>/dev/null || true
  left=$(prefix_processes | cut -d/ -f3 | grep -vx "${server:-none}" || true)
  [ -z "$left" ] || kill -KILL $left 2>/dev/null || true
  $power_cut || "$run" --stop
  wait_until 60 no_prefix_process || echo "processes of $prefix outlived the kill: $(prefix_processes)" >&2
  rm -f "$root/wineserver.pid"
  killed=""
}

# States of the prefix, saved while its server is stopped: the user's folders (program folder, Start Menu,
# temporary folder), the home that holds the desktop, and the registry.
save_state() { # NAME
  rm -rf "$own/state-$1"
  mkdir -p "$own/state-$1"
  cp -a "$prefix"/*.reg "$users" "$root/home" "$own/state-$1/"
}
restore_state() { # NAME
  rm -rf "$users" "${root:?}/home" "$prefix/drive_c/windows/temp"/Quorvel-Uninstall-*
  cp -a "$own/state-$1/$USER" "$users"
  cp -a "$own/state-$1/home" "$root/home"
  cp -a "$own/state-$1"/*.reg "$prefix/"
}

reg() { "$run" --again-if-not-started reg.exe "$@"; }
has_key() { reg query "$1" >/dev/null 2>&1; }

# Starts LINE in a process group of its own; ENV... are NAME=VALUE for it alone. Its exit code goes to
# $own/status when it ends.
start_run() { # LINE ENV...
  local line=$1
  shift
  rm -f "$own/status" "$own/group"
  # Not a job of this shell, which would report its kill.
  ( (cd "$own" && exec env "$@" COMMAND_LINE="$line" setsid -w bash -c 'echo $$ >group && exec "$@"' - \
    "$run" "$print_exit_code" --line-from-environment >"$own/status" 2>/dev/null) &)
  wait_until 60 test -s "$own/group" || { echo "the run did not start" >&2; return 1; }
  killed=$(cat "$own/group")
}
ended() { grep -q '[0-9]' "$own/status" 2>/dev/null; }
over() { ended && no_copy_running; }

# Runs LINE to its end and sets $status; the uninstaller's copy is waited for too. Setup and the
# uninstaller open their log LOG (a Linux path) before anything else: a run that has not within a minute
# was never started by Wine, which happens rarely right after a kill (it hangs, or ends at once with
# nothing said, once even twice in a row); it is ended and run again, at most three times in all, noted in
# restarted.log beside the prefix as the runner notes its own second starts.
finish_run() { # LINE LOG
  local attempt runner
  rm -f "$2"
  for attempt in 1 2 3; do
    rm -f "$own/finished"
    (cd "$own" && COMMAND_LINE=$1 timeout 600 "$run" --again-if-not-started "$print_exit_code" \
      --line-from-environment 2>"$own/finished-errors" | tr -d '\r' >"$own/finished") &
    runner=$!
    if [ $attempt = 3 ] || wait_until 60 test -e "$2"; then
      wait "$runner" || true
      break
    fi
    echo "interrupted_runs: Wine did not start $1 after a kill; running it again" >>"$root/restarted.log"
    kill_all
    wait "$runner" || true
    "$run" --start
  done
  status=$(cat "$own/finished" 2>/dev/null)
  [ -n "$status" ] || status="none (it did not end): $(tr -d '\r' <"$own/finished-errors" | tail -3 | tr '\n' ' ')"
  wait_until 30 no_copy_running || true
  copy_removed
}
no_copy_running() {
  local pid
  for pid in $(prefix_processes | cut -d/ -f3); do
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qiE 'uninstall|cmd\.exe' && return 1
  done
  return 0
}
no_copy_folder() {
  local folder
  for folder in "${temp_folders[@]}"; do
    ! compgen -G "$folder/Quorvel-Uninstall-*" >/dev/null || return 1
  done
}
# The copy's folder goes after the copy has ended, through a command processor that tries once a second
# for a minute; a process list read at the moment it starts may miss it. Waited for, so that a folder that
# is still there is one that stays.
copy_removed() { wait_until 90 no_copy_folder || true; }

setup_line() { # V LOG
  echo "\"$(winpath "$work/v$1/setup.exe")\" /CURRENTUSER /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /LOG=\"$logs\\$worker-$2.log\""
}
uninstall_line() { # LOG
  echo "\"$program_windows\\Uninstaller.exe\" /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"$logs\\$worker-$1.log\""
}

# The kinds of run: the line, the starting state, the version it leaves (0: none), and the version that
# setup run after it installs.
declare -A kind_line kind_from kind_leaves kind_setup
kind_line=([install]="setup_line 1" [upgrade]="setup_line 2" [uninstall]="uninstall_line")
kind_from=([install]=none [upgrade]=v1 [uninstall]=v1)
kind_leaves=([install]=1 [upgrade]=2 [uninstall]=0)
kind_setup=([install]=1 [upgrade]=2 [uninstall]=1)
versions=([1]=$version [2]=$next_version)

# Digests of a folder's files and sub-folders, setup.log and Uninstaller.lst aside (checked apart).
contents() { # FOLDER
  (cd "$1" && find . -mindepth 1 -type d -printf 'folder %P\n' &&
    find . -type f ! -name setup.log ! -name Uninstaller.lst -printf '%P\0' | xargs -0r md5sum) | sort
}

# The program folder against version V's files: which differ, are missing or are extra.
compare() { # V
  local other=$((3 - $1)) actual
  actual=$(contents "$program")
  [ "$actual" != "$(cat "$work/contents-$1")" ] || return 0
  [ "$actual" != "$(cat "$work/contents-$other")" ] || { echo "holds version ${versions[$other]} whole instead"; return; }
  join -j2 -a1 -a2 -o 0,1.1,2.1 -e - <(sort -k2 "$work/contents-$1") <(sort -k2 <<<"$actual") |
    awk -v version="${versions[$1]}" '
      $2 == "-" { extra[++e] = $1 } $3 == "-" { missing[++m] = $1 } $2 != "-" && $3 != "-" && $2 != $3 { differ[++d] = $1 }
      function list(what, a, n,   i, s) {
        for (i = 1; i <= n && i <= 6; i++) s = s " " a[i]
        if (n) printf "%s %d:%s%s\n", what, n, s, n > 6 ? " ..." : ""
      }
      END { list("differ from " version, differ, d); list("missing", missing, m); list("extra", extra, e) }'
}

# What is wrong with the prefix after a run that must have left version V (0: nothing), one a line.
problems() { # V
  local v=$1 link folder left
  left=$(find "$program" -name '~qv*' -printf '%P\n' 2>/dev/null | head -6)
  [ -z "$left" ] || echo "left in the program folder: $(echo $left)"
  for folder in "${temp_folders[@]}"; do
    left=$(cd "$folder" 2>/dev/null && ls -d Quorvel-Uninstall-* 2>/dev/null | head -3) || true
    [ -z "$left" ] || echo "an uninstaller's copy left in ${folder#$prefix/}: $(echo $left)"
  done
  ! has_key "$other_key" || echo "an entry for all users"
  if [ "$v" = 0 ]; then
    [ ! -e "$program" ] || echo "the program folder stays:$(cd "$program" && find . -mindepth 1 -printf ' %P' | cut -c1-200)"
    [ -e "$program" ] || [ ! -e "$(dirname "$program")" ] || echo "the folder above the program folder stays"
    ! has_key "$key" || echo "the entry stays"
    [ ! -e "$group" ] || echo "the Start Menu folder stays: $(ls "$group" | tr '\n' ' ')"
    [ ! -e "${links[2]}" ] || echo "the desktop link stays"
    return
  fi
  [ -d "$program" ] || { echo "no program folder"; return; }
  compare "$v"
  [ -f "$program/setup.log" ] || echo "no setup.log"
  if [ -f "$program/Uninstaller.lst" ]; then
    # After an upgrade the list also names the earlier version's files, never anything else.
    left=$(comm -23 "$work/names-$v" <(tr -d '\r' <"$program/Uninstaller.lst" | sort))
    [ -z "$left" ] || echo "Uninstaller.lst misses $(wc -l <<<"$left") files: $(echo $left | cut -c1-200)"
    left=$(comm -13 "$work/names-any" <(tr -d '\r' <"$program/Uninstaller.lst" | sort))
    [ -z "$left" ] || echo "Uninstaller.lst names files of no version: $(echo $left | cut -c1-200)"
  else
    echo "no Uninstaller.lst"
  fi
  local entry
  entry=$(reg query "$key" 2>/dev/null | tr -d '\r') || entry=""
  if [ -z "$entry" ]; then
    echo "no entry"
  else
    grep -q "DisplayVersion *REG_SZ *${versions[$v]}\$" <<<"$entry" ||
      echo "the entry is not of ${versions[$v]}: $(grep DisplayVersion <<<"$entry")"
  fi
  for link in "${links[@]}"; do
    [ -f "$link" ] || echo "no link ${link##*/}"
  done
}

# A case's result, printed in one piece (the prefixes work side by side); its logs are kept on a failure.
report() { # CASE PROBLEMS
  if [ -z "$2" ]; then
    printf 'ok    %s\n' "$1"
  else
    printf 'FAIL  %s\n%s\n' "$1" "$(sed 's/^/        /' <<<"$2")"
    printf '%s: %s\n' "$1" "$(head -1 <<<"$2")" >>"$work/failures"
    # An uninterrupted run has no follow-up.
    local first=${next:-run}
    local kept=$work/failed/$case_number-${first%% *}
    mkdir -p "$kept"
    printf '%s\n%s\n' "$1" "$2" >"$kept/what.txt"
    cp "$work/logs/$worker"-* "$kept/" 2>/dev/null || true
  fi
}

# A prefix made, with nothing and with version 1 installed saved; the first one also runs each kind to
# its end, for its length and the steps it reaches (in their order, with how often).
prepare_prefix() { # I
  use_prefix "$1"
  trap kill_all EXIT
  "$run" --stop
  rm -rf "$prefix" "${root:?}/home" "$own"
  mkdir -p "$own"
  "$run" --start
  "$run" --stop
  save_state none
  local kind start found steps case_number=uninterrupted-$1
  for kind in install upgrade uninstall; do
    [ "$1" = 0 ] || [ $kind = install ] || break
    restore_state "${kind_from[$kind]}"
    "$run" --start
    steps=$own/steps-$kind
    # Started as the killed runs are, and timed to the end of its last process.
    start=$EPOCHREALTIME
    start_run "$(${kind_line[$kind]} $kind)" QUORVEL_STEP_LOG="$(winpath "$steps")"
    wait_until 600 over || true
    echo "$EPOCHREALTIME $start" | awk '{ printf "%.2f\n", $1 - $2 }' >"$own/length-$kind"
    copy_removed
    status=$(tr -d '\r' <"$own/status")
    killed=""
    found=$(problems "${kind_leaves[$kind]}")
    [ "$status" = 0 ] || found="ended with $status"$'\n'"$found"
    report "$kind, uninterrupted in prefix $1 ($(cat "$own/length-$kind") s)" "$found"
    "$run" --stop
    [ $kind != install ] || save_state v1
    if [ "$1" = 0 ]; then
      cp "$own/length-$kind" "$work/length-$kind"
      awk '!($0 in n) { order[++k] = $0 } { n[$0]++ } END { for (i = 1; i <= k; i++) print order[i], n[order[i]] }' \
        "$steps" >"$work/counts-$kind" 2>/dev/null || true
      echo "      steps: $(tr '\n' ',' <"$work/counts-$kind" | sed 's/,$//; s/,/, /g')"
    fi
  done
}

# What a kill left, read from the files alone: the journal, the files of the program folder, the entry
# as the registry's file has it.
left_by_kill() {
  local journal=$program/~qvsetup.journal
  if [ ! -e "$journal" ]; then
    printf 'no journal'
  elif grep -qx end "$journal"; then
    printf 'a journal with its end'
  else
    printf 'a journal without its end'
  fi
  printf ', %s files, ' "$(find "$program" -type f 2>/dev/null | wc -l)"
  grep -qF 'Uninstall\\Quorvel]' "$prefix/user.reg" && printf 'the entry' || printf 'no entry'
}

# One case: KIND killed at STOP ("step:n") or after DELAY seconds, then each of NEXT (setup, uninstaller)
# run to its end from the state the kill left.
kill_case() { # KIND STOP|- DELAY|- NEXT...
  local kind=$1 stop=$2 delay=$3 next where label found link outcome
  shift 3
  restore_state "${kind_from[$kind]}"
  "$run" --start
  rm -f "$own/stopped" "$own/steps" "$work/logs/$worker-"*
  if [ "$stop" != - ]; then
    start_run "$(${kind_line[$kind]} killed)" QUORVEL_STOP_AT="$stop" QUORVEL_STOPPED="$(winpath "$own/stopped")" ||
      { report "$kind killed at $stop" "it did not start"; kill_all; return; }
    wait_until 300 eval '[ -e "$own/stopped" ] || ended' || true
    where="at $stop"
    [ -e "$own/stopped" ] || where="not at $stop (it ended with $(cat "$own/status"))"
    label=$where
  else
    start_run "$(${kind_line[$kind]} killed)" QUORVEL_STEP_LOG="$(winpath "$own/steps")" ||
      { report "$kind killed after $delay s" "it did not start"; kill_all; return; }
    sleep "$delay"
    where="past $(tail -1 "$own/steps" 2>/dev/null || true)"
    [ "$where" != "past " ] || where="before any step"
    if over; then
      where="after its end"
    elif ended; then
      where+=", after the exit code"
      # A tool kills only while it waits for the exit code; after it, only a power cut comes.
      $power_cut || wait_until 60 over || true
    fi
    label="after $delay s, $where"
  fi
  kill_all
  left_by_kill=$(left_by_kill)
  [ $# = 1 ] || save_state killed
  for next in "$@"; do
    [ "$next" = "$1" ] || restore_state killed
    "$run" --start
    if [ "$next" = setup ]; then
      finish_run "$(setup_line "${kind_setup[$kind]}" again)" "$work/logs/$worker-again.log"
      found=$(problems "${kind_setup[$kind]}")
    elif cmp -s "$program/Uninstaller.exe" "$kit/Uninstaller.exe"; then
      # Only a whole program can be started: a kill while setup wrote a new one leaves part of it, which
      # nothing points at yet and which the next setup takes back by the journal.
      finish_run "$(uninstall_line uninstall)" "$work/logs/$worker-uninstall.log"
      found=$(problems 0)
    elif [ "$kind" = uninstall ]; then
      # Killed after the uninstaller removed itself: the rest must be gone already.
      status=0 next="no uninstaller to run"
      found=$(problems 0)
    else
      # Killed before the uninstaller was there whole: nothing may point at it. The files are the next
      # setup's.
      status=0 next="no uninstaller to run"
      found=$(! has_key "$key" || echo "an entry, with no uninstaller"
        for link in "${links[@]}"; do [ ! -e "$link" ] || echo "the link ${link##*/}, with no uninstaller"; done)
    fi
    [ "$status" = 0 ] || found="ended with $status"$'\n'"$found"
    [ -z "$found" ] || found+=$'\n'"(the kill left $left_by_kill)"
    report "$kind killed $label, then $next" "$found"
    outcome="$kind ${where%%[:(]*}, then $next: $([ -z "$found" ] && echo passed || echo failed)"
    printf '%s\n' "$outcome" >>"$work/outcomes"
    kill_all
  done
}

# Takes the cases one at a time, in their order, beside the other prefixes.
work_cases() { # I
  use_prefix "$1"
  trap kill_all EXIT
  local case_number line
  while :; do
    case_number=$(flock "$work/cases" bash -c 'n=$(($(cat "$1" 2>/dev/null || echo 0) + 1)) && echo $n >"$1" && echo $n' \
      - "$work/next-case")
    line=$(sed -n "${case_number}p" "$work/cases")
    [ -n "$line" ] || break
    read -ra line <<<"$line"
    kill_case "${line[@]}"
  done
}

# Two versions of a product of 2,000 files, most in one sub-folder. Version 2 changes some, adds some
# (and a sub-folder) and drops some (and a sub-folder), which setup removes.
rm -rf "$work"
mkdir -p "$work/logs"
make_product() { # FOLDER VERSION
  local n
  mkdir -p "$1/data" "$1/lang" "$1/docs/old"
  cp "$quorvel_exe" "$1/Quorvel.exe"
  printf 'Quorvel %s\r\n' "$2" >"$1/readme.txt"
  for n in $(seq -w 1 1900); do printf 'record %s\r\n' "$n" >"$1/data/record-$n.txt"; done
  for n in $(seq -w 1 60); do printf 'language %s\r\n' "$n" >"$1/lang/lang-$n.txt"; done
  for n in $(seq -w 1 30); do printf 'page %s\r\n' "$n" >"$1/docs/page-$n.txt"; done
  for n in $(seq -w 1 8); do printf 'old page %s\r\n' "$n" >"$1/docs/old/page-$n.txt"; done
}
make_product "$work/product-1" "$version"
cp -a "$work/product-1" "$work/product-2"
printf 'Quorvel %s\r\n' "$next_version" >"$work/product-2/readme.txt"
for n in $(seq -w 1 40 1900); do printf 'record %s of %s\r\n' "$n" "$next_version" >"$work/product-2/data/record-$n.txt"; done
rm -r "$work/product-2/docs/old" "$work/product-2/lang/lang-"{01..20}.txt
mkdir "$work/product-2/plugins"
for n in $(seq -w 1 12); do printf 'plugin %s\r\n' "$n" >"$work/product-2/plugins/plugin-$n.dll"; done
for n in $(seq -w 1901 1930); do printf 'record %s\r\n' "$n" >"$work/product-2/data/record-$n.txt"; done
mkdir -p "$work/kit-2"
cp "$kit_next/setup.exe" "$kit/Uninstaller.exe" "$work/kit-2/"
"$payload" dist --programs "$kit" "$work/product-1" "$license" "$work/v1" >/dev/null
"$payload" dist --programs "$work/kit-2" "$work/product-2" "$license" "$work/v2" >/dev/null
# What each version leaves: its files with the uninstaller, and the names its list gives.
for v in 1 2; do
  cp "$kit/Uninstaller.exe" "$work/product-$v/"
  contents "$work/product-$v" >"$work/contents-$v"
  rm "$work/product-$v/Uninstaller.exe"
  (cd "$work/product-$v" && find . -type f -printf '%P\n' | tr / '\\' | sort) >"$work/names-$v"
done
sort -u "$work/names-1" "$work/names-2" >"$work/names-any"

workers=()
stop_prefixes() {
  local i
  [ ${#workers[@]} = 0 ] || kill "${workers[@]}" 2>/dev/null || true
  wait
  for i in "${!runners[@]}"; do
    use_prefix "$i"
    killed=""
    kill_all
  done
}
trap stop_prefixes EXIT
# Runs JOB in the prefixes I..., at once; a prefix that stops short is a failure.
in_prefixes() { # JOB I...
  local i job=$1
  shift
  for i in "$@"; do
    "$job" "$i" &
    workers[$i]=$!
  done
  for i in "${!workers[@]}"; do
    wait "${workers[$i]}" || echo "prefix $i: $job stopped short with status $?" | tee -a "$work/failures"
  done
  workers=()
}
# The first prefix alone, so that its runs are timed without the others.
prefixes=("${!runners[@]}")
in_prefixes prepare_prefix 0
in_prefixes prepare_prefix "${prefixes[@]:1}"

# Every step each run reaches, at the middle of its occurrences, followed by both; the uninstaller's
# removals also at the first and the last, and half-way followed by setup. Then the random moments, the
# kills of setup followed by setup and the uninstaller in turn, the uninstaller's by itself again and by
# setup after every tenth. The longest first, so that the prefixes end together.
# (The draws are made here: a subshell would draw from a generator seeded anew.)
for kind in upgrade install uninstall; do
  [ -s "$work/counts-$kind" ] || continue
  while read -r step count; do
    middle=$(((count + 1) / 2))
    if [ $kind != uninstall ]; then
      echo "$kind $step:$middle - setup uninstaller"
    else
      echo "$kind $step:$middle - uninstaller setup"
      [ "$count" -lt 3 ] || printf '%s\n' "$kind $step:1 - uninstaller" "$kind $step:$count - uninstaller"
    fi
  done <"$work/counts-$kind" >>"$work/all-cases"
done
for i in $(seq "$kills"); do
  for kind in upgrade install uninstall; do
    next=$([ $((i % 2)) = 1 ] && echo setup || echo uninstaller)
    [ $kind != uninstall ] || next=$([ $((i % 10)) = 0 ] && echo setup || echo uninstaller)
    draw=$RANDOM
    echo "$kind - $(awk -v r=$draw -v l="$(cat "$work/length-$kind")" 'BEGIN { printf "%.2f", r / 32768 * l }') $next" \
      >>"$work/all-cases"
  done
done
grep -E -- "$only" "$work/all-cases" >"$work/cases" || true
echo "$(wc -l <"$work/cases") kills"
in_prefixes work_cases "${prefixes[@]}"

echo
echo "where the kills landed, and what the next run made of them:"
if [ -f "$work/outcomes" ]; then
  sort "$work/outcomes" | uniq -c | sed "s/^/  /"
  for kind in install upgrade uninstall; do
    { grep "^$kind " "$work/outcomes" || true; } | awk -v kind=$kind '{ n++ } / passed$/ { p++ } END { printf "  %s: %d runs after a kill, %d passed, %d failed\n", kind, n, p, n - p }'
  done
fi
if [ -s "$work/failures" ]; then
  echo
  echo "$(wc -l <"$work/failures") runs failed (their logs are in $work/failed):"
  sed 's/^/  /' "$work/failures"
  exit 1
fi
echo "every run passed"
