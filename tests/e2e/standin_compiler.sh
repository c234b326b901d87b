#!/usr/bin/env bash
# A stand-in for klcompiler's standby mode, for what the real compiler never does. The scenario
# comes from E2E_COMPILER: "program" writes an executable that runs STANDIN_PROGRAM; "linker"
# and "macro" fail the compile; "ignore-end" builds like "program" but never ends by itself;
# "leaves-sleeper" goes without an answer, leaving a process behind that holds its output open;
# "hangs" never answers; "replaces" builds like "program" but, like klcompiler, deletes the target
# first and makes it anew, and fails if someone else has taken the name meanwhile; "no-program"
# answers SUCCESS without writing anything.
# With STANDIN_PIDFILE set, its process id and that of the process it leaves behind are appended
# to that file. "silent-elsewhere" never greets and leaves its process group for Vorantis's
# before it writes its process id, so that no kill of its group reaches it.
if [ "$E2E_COMPILER" = silent-elsewhere ]; then
  exec perl -e 'setpgrp(0, getpgrp(getppid())) or die "setpgrp: $!";
                open(my $f, ">>", $ENV{STANDIN_PIDFILE}) or die; print $f "$$\n"; close $f;
                sleep 3600'
fi
if [ -n "$STANDIN_PIDFILE" ]; then echo $$ >> "$STANDIN_PIDFILE"; fi
printf 'STARTING\t7\tStand-in compiler 5.2 (Linux)\nREADY\n'
while IFS= read -r line; do
  case "$line" in
    TARGET$'\t'*) target="${line#TARGET$'\t'}" ;;
    COMPILE*)
      case "$E2E_COMPILER" in
        linker) printf 'ERROR\tLINKER\ncannot write the executable\ndisk full\nOUTPUT\tCOMPLETE\n' ;;
        leaves-sleeper)
          sleep 10 &
          if [ -n "$STANDIN_PIDFILE" ]; then echo $! >> "$STANDIN_PIDFILE"; fi
          exit 1 ;;
        hangs) exec sleep 60 ;;
        no-program) echo SUCCESS ;;
        replaces)
          rm -f "$target"
          # With STANDIN_HOLD (a directory name), one compile at a time keeps its target's name
          # free until another worker has reserved an executable name since, anywhere in the run's
          # directory (or three seconds have gone: the other worker may have nothing left to
          # test). A worker that could take a name another one's compiler has deleted so takes it.
          if [ -n "$STANDIN_HOLD" ] && mkdir "$STANDIN_HOLD" 2>/dev/null; then
            touch "$STANDIN_HOLD/removed"
            until=$(( SECONDS + 3 ))
            while [ "$SECONDS" -lt "$until" ]; do
              [ -e "$target" ] && break
              [ -n "$(find "${target%%/Vorantis_Run*}" -name 'Vorantis_TempFile*' ! -name '*.*' \
                      -newer "$STANDIN_HOLD/removed" -print -quit)" ] && break
              sleep 0.05
            done
            rm -r "$STANDIN_HOLD"
          fi
          if [ -e "$target" ]; then
            printf 'ERROR\tLINKER\nsomeone else took %s\nOUTPUT\tCOMPLETE\n' "$target"
            continue
          fi
          printf '#!/bin/sh\nexec "%s" "$@"\n' "$STANDIN_PROGRAM" > "$target"
          chmod +x "$target"
          echo SUCCESS ;;
        macro) printf 'ERROR\tSYNTAX\t12\nMACRO\t12\nMESSAGE\tnot this one\nMACRO\tCOMPLETE\n'
               printf 'MESSAGE\tBad macro argument.\nOUTPUT\tCOMPLETE\n' ;;
        *) printf '#!/bin/sh\nexec "%s" "$@"\n' "$STANDIN_PROGRAM" > "$target"
           chmod +x "$target"
           echo SUCCESS ;;
      esac ;;
    END) break ;;
  esac
done
if [ "$E2E_COMPILER" = ignore-end ]; then exec sleep 60; fi
exit 0
