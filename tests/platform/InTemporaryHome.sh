#!/bin/sh
# Runs a command with HOME and XDG_DATA_HOME in a fresh temporary folder, removed afterwards, so that the
# program under test never reads or writes the player's real profile. The command's exit status is kept.
home=$(mktemp -d "${TMPDIR:-/tmp}/varnoth-home-XXXXXX") || exit 1
HOME="$home" XDG_DATA_HOME="$home/data" "$@"
status=$?
rm -rf "$home"
exit "$status"
