#!/usr/bin/env bash
# Setup run again while the installed product runs, clicked through and checked from outside: the run
# asks whether to close the product before it writes anything; No leads to the question to close it by
# hand, where Cancel leaves every file of the prefix byte for byte as it was, and the entry among the
# installed programs too, and Retry, once the product has been closed, installs; Yes closes it and
# installs.
#   all_or_nothing.sh WORK WINE_RUN DIST STAGE URL_RECORDER_EXE WINDOW_TEXTS_EXE
set -euo pipefail
source "$(dirname "$0")/wizard_steps.sh" "$@"

program="$prefix/drive_c/Program Files/Braxhollow/Quorvel"
question='Quorvel is running. Close it, then click Retry.'
closing='Setup must close Quorvel to update it. Close it and continue?'

begin first
to_ready_page
install_and_finish
end
check_files "$program"

(cd "$program" && exec "$run" Quorvel.exe) &
product=$!
gui_window Quorvel 200 80

begin_in_this_prefix again
before=$(prefix_digests)
before_entry=$(query "$uninstall_key")
to_ready_page
press_install
gui_wait_for "Quorvel Setup" "$closing"
gui_shoot closing
answer_setup_box "$closing" n # No
gui_wait_for "Quorvel Setup" "$question"
gui_shoot question
answer_setup_box "$question" Escape # Cancel
gui_wait_for "Quorvel Setup" 'Quorvel is running. Close it, then install again.'
answer_setup_box 'then install again'
gui_window "Quorvel Setup" 640 510
gui_settle ready-again
diff <(echo "$before") <(prefix_digests) || gui_fail "Cancel left the prefix changed (above)"
[ "$(query "$uninstall_key")" = "$before_entry" ] || gui_fail "Cancel changed the entry among the installed programs"
echo "cancel: every check passed"

gui_click_once 340 495 # Install
gui_wait_for "Quorvel Setup" "$closing"
answer_setup_box "$closing" n # No
gui_wait_for "Quorvel Setup" "$question"
# The product's window is behind setup's question, out of the keyboard's reach: it is ended from outside.
"$run" taskkill.exe /f /im Quorvel.exe >/dev/null 2>&1 || gui_fail "the product could not be ended"
wait "$product" || true
answer_setup_box "$question" # Retry
gui_wait_for "Quorvel Setup" $'^Button\t1\t1\tFinish$'
gui_settle finish
gui_click 340 495 closing # Finish
end
check_files "$program"
echo "retry: every check passed"

# Yes to the first question: setup closes the product, then installs.
(cd "$program" && exec "$run" Quorvel.exe) &
product=$!
gui_window Quorvel 200 80
begin_in_this_prefix closing
to_ready_page
press_install
gui_wait_for "Quorvel Setup" "$closing"
answer_setup_box "$closing" # Yes
wait "$product" || true
gui_wait_for "Quorvel Setup" $'^Button\t1\t1\tFinish$'
gui_click 340 495 closed # Finish
end
check_files "$program"
echo "closing: every check passed"
