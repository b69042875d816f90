#!/bin/sh
# Runs a command until a line of its output (standard output and standard error together) holds the given
# text, then interrupts it (SIGINT) and passes the rest of its output through; the command's exit status
# is kept. The text is the only event waited on, so a loaded machine only makes the run slower; a command
# that never prints it runs to its own end (or to the test runner's timeout).
#   InterruptOnLine.sh TEXT COMMAND [ARGUMENT...]
text=$1
shift
folder=$(mktemp -d "${TMPDIR:-/tmp}/varnoth-output-XXXXXX") || exit 1
mkfifo "$folder/output" || exit 1
# The reader, beside the command: this shell becomes the command (so that the command keeps the shell's
# own handling of SIGINT, which a command started in the background of a script would have ignored), and
# the reader interrupts it by this shell's process id.
(
    signalled=
    while IFS= read -r line || [ -n "$line" ]; do
        printf '%s\n' "$line"
        if [ -z "$signalled" ]; then
            case $line in
            *"$text"*)
                kill -INT $$
                signalled=1
                ;;
            esac
        fi
    done
    rm -rf "$folder"
) <"$folder/output" &
exec "$@" >"$folder/output" 2>&1
