#!/usr/bin/env bash
# audacity.sh [BUNDLE [OUT]]: pictures of DYX in Audacity, for the user guide. Audacity opens
# `dyx demo`'s drums, the whole of it selected, and Effect > Quenrith > DYX opens DYX's dialog (the
# generic one Audacity builds from the plug-in's ports):
#   audacity-presets.png        the dialog's "Presets & settings" menu, its factory presets open
#   audacity-effect-dialog.png  the dialog with Input at 24 dB, while Preview plays the drums
#                               through DYX (on JACK's dummy driver)
# Audacity lists every plug-in of the machine in its Effect menu, grouped by maker, so that where
# DYX sits depends on what else is installed: Audacity runs in a mount namespace of its own in
# which the system's plug-in folders are empty, and only the bundle under test is found. The
# clicks land at places of Audacity 3.2's layout (Debian 12); another Audacity may need them
# moved: look at the pictures.
source "$(dirname "$0")/lib.sh"

shots_begin audacity "$@"
shots_need_packages audacity jackd2 xvfb openbox wmctrl xdotool x11-utils x11-xserver-utils imagemagick sox util-linux
[[ $(id -u) -eq 0 ]] || shots_fail "run as root: Audacity gets a mount namespace of its own"

shots_demo_input "$shots_tmp/demo" 48000

# Audacity's configuration: its temporary projects in our folder, playback through JACK.
mkdir -p "$XDG_CONFIG_HOME/audacity" "$shots_tmp/audacity-temp" "$shots_tmp/empty"
cat >"$XDG_CONFIG_HOME/audacity/audacity.cfg" <<EOF
[Directories]
TempDir=$shots_tmp/audacity-temp
[AudioIO]
Host=JACK Audio Connection Kit
PlaybackDevice=system
RecordingDevice=system
EOF

hidden=()
for folder in /usr/lib/lv2 /usr/local/lib/lv2 /usr/lib/ladspa /usr/local/lib/ladspa /usr/lib/vst \
    /usr/local/lib/vst /usr/lib/vst3 /usr/local/lib/vst3 /usr/lib/lxvst /usr/local/lib/lxvst; do
    [[ -d $folder ]] && hidden+=("$folder")
done

shots_start_x 1600 1000
shots_start_jack
# The namespace's mounts end with Audacity; `unshare` and `sh` hand their process on to it.
# shellcheck disable=SC2016 # the inner script expands its own arguments
shots_spawn audacity.log unshare --mount --propagation private sh -c '
    empty=$1 file=$2
    shift 2
    for folder; do mount --bind "$empty" "$folder" || exit 1; done
    exec audacity "$file"' sh "$shots_tmp/empty" "$shots_tmp/demo/input-48000.wav" "${hidden[@]}"
audacity_pid=$shots_pid
# The first start scans the plug-ins before the window opens.
main=$(shots_wait_window '^input-48000$' 180) || shots_fail "Audacity's window did not open (see audacity.log)"
# A first start greets, and reports plug-ins it could not load: both closed as a user closes them.
for _ in $(seq 10); do
    for title in '^Welcome to Audacity' '^New Plugins$'; do
        id=$(SHOTS_SETTLE=0 shots_wait_window "$title" 0 2>/dev/null) && shots_close "$id"
    done
    sleep 0.5
done
wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
sleep 1
shots_activate "$main"
shots_keys ctrl+a

# Effect > Quenrith (the menu's last item: the only maker left) > DYX (its first item).
shots_click "$main" 418 11
read -r mx my _ mh < <(shots_popups | head -n 1) || shots_fail "the Effect menu did not open"
xdotool mousemove "$((mx + 60))" "$((my + mh - 13))"
sleep 0.5
shots_keys Right Return
dialog=$(shots_wait_window '^DYX$' 30) || shots_fail "DYX's dialog did not open"
# Tall enough for every control, the two outputs included.
shots_move "$dialog" 500 60 600 760

# "Presets & settings" > "Factory Presets", open.
shots_click "$dialog" 80 20
read -r px py _ < <(shots_popups | head -n 1) || shots_fail "the presets menu did not open"
xdotool mousemove "$((px + 60))" "$((py + 92))"
sleep 1.5
mapfile -t menus < <(shots_popups)
((${#menus[@]} >= 2)) || shots_fail "the factory presets did not open"
shots_capture "$shots_out/audacity-presets.png" "$(shots_frame "$dialog")" "${menus[@]}"
shots_keys Escape
for _ in 1 2; do
    shots_popups | grep -q . && shots_keys Escape
done

# Input at 24 dB, then Preview: the drums play through DYX.
shots_click "$dialog" 195 86
shots_keys ctrl+a
xdotool type --delay 100 24
shots_keys Tab
shots_click "$dialog" 450 20
xdotool mousemove 1590 990
sleep 2
shots_capture_window "$shots_out/audacity-effect-dialog.png" "$dialog"

# Preview ends by itself; then the dialog closes and Audacity quits without saving.
sleep 6
shots_close "$dialog"
shots_wait_gone "$dialog" || shots_fail "DYX's dialog did not close"
shots_close "$main"
sleep 1.5
shots_keys alt+n
shots_wait_exit "$audacity_pid" 30 || shots_log "Audacity did not quit by itself; it is ended"
