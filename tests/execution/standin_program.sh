#!/usr/bin/env bash
# A stand-in for a compiled test program: writes the messages of the scenario named by
# STANDIN_SCENARIO to the result pipe, including what the real framework never sends. With
# STANDIN_PIDFILE set, its process id and those of the processes it leaves running are appended
# to that file.
export LC_ALL=C  # lengths count bytes
pipe="${VORANTIS_COMMUNICATION_PIPE:?}"
# Starts a process in the background that outlives the program unless it is ended.
leave_sleeper() { sleep 10 & if [ -n "$STANDIN_PIDFILE" ]; then echo $! >> "$STANDIN_PIDFILE"; fi; }
# Starts a process in the background that leaves the program's process group and session,
# holding the pipe and standard error unless told otherwise ("$@" is a redirection), and that
# never ends by itself.
leave_escaper() { setsid sleep 100000 "$@" & if [ -n "$STANDIN_PIDFILE" ]; then echo $! >> "$STANDIN_PIDFILE"; fi; }
# Starts a process in the background that writes frames of length 0 into the pipe without pause.
leave_writer() { cat /dev/zero >&"$pipe" & if [ -n "$STANDIN_PIDFILE" ]; then echo $! >> "$STANDIN_PIDFILE"; fi; }
if [ -n "$STANDIN_PIDFILE" ]; then echo $$ >> "$STANDIN_PIDFILE"; fi

# A 4-byte little-endian length, from a number that may be negative.
length() {
  local n=$(( $1 & 0xffffffff )) bits
  for bits in 0 8 16 24; do printf "\\$(printf %03o $(( (n >> bits) & 255 )))"; done
}
# One frame as the framework sends it: the length counts the terminating NUL.
send() { { length $(( ${#1} + 1 )); printf '%s\0' "$1"; } >&"$pipe"; }
# The framework's mark on standard output before a message, then the message.
marked() { printf '\033_Vorantis\033\\'; send "$1"; }

case "$STANDIN_SCENARIO" in
  normal)
    for m in VORANTIS TESTCOUNT:2 TEST:First TESTOK TEST:Second TESTOK END; do send "$m"; done ;;
  arguments)
    IFS='|'
    send "ARGS:$*"
    send "DIR:$(pwd -P)"
    send "STDOUT:$(readlink /proc/$$/fd/1)"
    send "VARIABLE:$VORANTIS_COMMUNICATION_PIPE"
    send "SEED:$KORVALANG_SEED"
    send END ;;
  empty-frames)
    { length 0; length -1; length -2147483648; } >&"$pipe"
    send TESTOK; send END ;;
  split-writes)
    { printf '\013'; sleep 0.05; printf '\000\000'; sleep 0.05; printf '\000TES'
      sleep 0.05; printf 'T:Split\0'; } >&"$pipe"
    send END ;;
  nul-handling)
    { length 5; printf 'NONUL'; length 6; printf 'AB\0CD\0'; } >&"$pipe"
    send END ;;
  utf8) send "TEST:Größe"; send END ;;
  # Output and a failure message that are no text: bytes that are not UTF-8, controls, quotes.
  # Marked as the framework marks its messages, so that the output belongs to the test for sure.
  raw-bytes)
    for m in VORANTIS TESTCOUNT:1 TEST:First; do marked "$m"; done
    printf 'cut \377\376 off "quoted" back\\slash\001\033[2J\tend\n'
    for m in "MESSAGE:bad $(printf '\377') byte" NAME:First FILE:where.kl LINE:12 FAIL END; do
      marked "$m"
    done ;;
  count) send VORANTIS; send "TESTCOUNT:$STANDIN_COUNT"; send END ;;
  dies) send VORANTIS; send TEST:Crash; kill -SEGV $$ ;;
  exit-without-end) send VORANTIS; exit 1 ;;
  exit2) exit 2 ;;
  exit2-in-test) send VORANTIS; send TESTCOUNT:1; send TEST:First; exit 2 ;;
  cut-frame) { length 20; printf 'ASSERTF'; } >&"$pipe"; exit 1 ;;
  # Whole words of a message cut short by the end of the program: still no message.
  cut-fail) send VORANTIS; send TEST:First; { length 40; printf 'ASSERTFAIL:x = 1'; } >&"$pipe"; exit 1 ;;
  huge-frame) send VORANTIS; send TEST:Big; { length 2000000000; printf 'TESTOK'; } >&"$pipe"
              exec sleep 10 ;;
  # A process started in the background inherits the pipe and outlives the program.
  leaves-sleeper) send VORANTIS; send TESTCOUNT:1; send TEST:First; leave_sleeper; exit 0 ;;
  many-then-leaves-sleeper)  # 200 TESTOK frames in one write, then gone at once
    printf '\007\000\000\000TESTOK\000%.0s' $(seq 200) >&"$pipe"
    leave_sleeper; exit 0 ;;
  # Its own messages first, then a writer that outlives it and never stops.
  leaves-writer) send VORANTIS; send TESTCOUNT:1; send TEST:First; send TESTOK; leave_writer; exit 0 ;;
  ends-leaving-sleeper)
    leave_sleeper
    for m in VORANTIS TESTCOUNT:2 TEST:First TESTOK TEST:Second TESTOK END; do send "$m"; done ;;
  # A process that leaves the group holding nothing of the program's, whose own child holds the
  # pipe: out of reach, both outlive the program.
  escapes-beyond-reach)
    send VORANTIS; send TESTCOUNT:1; send TEST:First
    setsid sh -c 'sleep 100000 & echo $! >> "$STANDIN_PIDFILE"
                  eval "exec sleep 100000 $VORANTIS_COMMUNICATION_PIPE>&-"' >/dev/null 2>&1 &
    echo $! >> "$STANDIN_PIDFILE"; exit 0 ;;
  escapes) send VORANTIS; send TESTCOUNT:1; send TEST:First; leave_escaper; exit 0 ;;
  escapes-with-stderr)
    leave_escaper {pipe}>&-
    for m in VORANTIS TESTCOUNT:2 TEST:First TESTOK TEST:Second TESTOK END; do send "$m"; done ;;
  # More than a pipe holds on standard error, before the messages and after the last one.
  writes-error)
    { printf 'to standard error\n'; head -c 200000 /dev/zero | tr '\0' x; } >&2
    for m in VORANTIS TESTCOUNT:2 TEST:First TESTOK TEST:Second TESTOK END; do send "$m"; done
    exec {pipe}>&-
    head -c 200000 /dev/zero | tr '\0' y >&2 ;;
  slow) sleep 0.3; send END ;;
  unknown-word)
    for m in VORANTIS TESTCOUNT:2 TEST:First BOGUS:word TESTOK TEST:Second TESTOK END; do send "$m"; done ;;
  ends-in-test) send VORANTIS; send TESTCOUNT:2; send TEST:First; send TESTOK; send TEST:Second; exit 0 ;;
  hangs) send VORANTIS; send TESTCOUNT:1; send TEST:First; exec sleep 60 ;;
  hangs-in-startup) send VORANTIS; send TESTCOUNT:1; exec sleep 60 ;;
  hangs-in-shutdown) send VORANTIS; send TESTCOUNT:1; send TEST:First; send TESTOK; exec sleep 60 ;;
  # Debug output every moment does not keep a test that never ends alive.
  chatters-for-ever)
    send VORANTIS; send TESTCOUNT:1; send TEST:First
    while :; do send "MESSAGE:still here"; send UNITDEBUG; sleep 0.05; done ;;
  # Each test ends once the file STANDIN_GO appears (it is taken away again): the test lets it
  # appear when it has moved its clock on.
  two-tests-in-step)
    send VORANTIS; send TESTCOUNT:2
    for name in First Second; do
      send "TEST:$name"
      until rm "${STANDIN_GO:?}" 2>/dev/null; do sleep 0.01; done
      send TESTOK
    done
    send END ;;
  closes-and-lingers) exec {pipe}>&-; exec sleep 60 ;;
esac
