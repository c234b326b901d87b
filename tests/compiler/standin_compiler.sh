#!/usr/bin/env bash
# A stand-in for the compiler's standby mode that plays one scripted exchange, including the
# ones the real compiler never produces. Usage: standin_compiler.sh /STANDBY <scenario> [options]
# With STANDIN_LOG set, its process id, its arguments and every request line it reads are
# appended to that file.
log="${STANDIN_LOG:-/dev/null}"
scenario="$2"
{ echo "PID $$"; printf 'ARG %s\n' "$@"; } >> "$log"

request() {
  IFS= read -r line || exit 0
  printf 'REQ %s\n' "$line" >> "$log"
}

case "$scenario" in
  no-greeting) echo "Hello there"; exit 0 ;;
  silent) exit 0 ;;
  subsystem) printf 'STARTING\t7\tStand-in\nERROR\tSUBSYSTEM\tGtk3\n'; exit 0 ;;
  start-error) printf 'STARTING\t7\tStand-in\nERROR\tUnknown option: /FOO\n'; exit 0 ;;
  odd-second-line) printf 'STARTING\t7\tStand-in\nWHAT\tNOW\n'; exit 0 ;;
  # Fails its start and then hangs instead of exiting.
  start-error-and-hang) printf 'STARTING\t7\tStand-in\nERROR\tbusy\n'; exec sleep 60 ;;
  hangs-before-greeting) exec sleep 60 ;;
esac
printf 'STARTING\t7\tStand-in 5.2 (Linux)\tbuild 9\nREADY\n'

for part in source includepath target compile; do request; done
case "$scenario" in
  success | ignore-end) echo SUCCESS ;;
  success-crlf) printf 'SUCCESS\r\n' ;;
  syntax)
    printf 'ERROR\tSYNTAX\t12\n'
    printf 'INCLUDEFILE\t/src/lib/helpers.kl\t4\n'
    printf 'MACRO\t12\nMESSAGE\tfrom inside the macro\nINCLUDEFILE\tnot/this.kl\t1\nMACRO\tCOMPLETE\n'
    printf 'MESSAGE\tGarbage at the end of the line.\n'
    printf 'a line the client ignores\nOUTPUT\tCOMPLETE\n' ;;
  syntax-main) printf 'ERROR\tSYNTAX\t3\nMESSAGE\tSyntax error.\nOUTPUT\tCOMPLETE\n' ;;
  linker-two) printf 'ERROR\tLINKER\ncannot write /tmp/out\ndisk full\nOUTPUT\tCOMPLETE\n' ;;
  linker-none) printf 'ERROR\tLINKER\nOUTPUT\tCOMPLETE\n' ;;
  assembler) printf 'ERROR\tASSEMBLER\nbad opcode\nOUTPUT\tCOMPLETE\n' ;;
  resource) printf 'ERROR\tRESOURCE\nicon missing\nOUTPUT\tCOMPLETE\n' ;;
  unknown-answer) printf 'HUH\tWHAT\n' ;;
  dies-before-answer) exit 1 ;;
  dies-in-syntax) printf 'ERROR\tSYNTAX\t3\nMESSAGE\tUnexpected end\n'; exit 1 ;;
  dies-in-macro) printf 'ERROR\tSYNTAX\t3\nMACRO\t3\nMESSAGE\tnot counted\n'; exit 1 ;;
  dies-in-linker) printf 'ERROR\tLINKER\nfirst\nsecond'; exit 1 ;;
  hangs-in-compile) exec sleep 60 ;;
  hangs-in-linker) printf 'ERROR\tLINKER\nfirst\n'; exec sleep 60 ;;
  # Goes in the middle of its answer, leaving a process behind that writes lines without pause.
  dies-leaving-writer)
    printf 'ERROR\tLINKER\nfirst\n'
    yes flood &
    echo "PID $!" >> "$log"
    exit 1 ;;
esac

request  # END
# Never ends by itself: only a kill stops it.
if [ "$scenario" = ignore-end ]; then exec sleep 60; fi
exit 0
