#!/usr/bin/env bash
# ardour.sh [BUNDLE [OUT]]: pictures of DYX in Ardour's own window, for the user guide.
#
# Builds a session in a temporary folder (ardour7-lua, Ardour's headless tool): a "Drums" track
# playing `dyx demo`'s programme through DYX at the demo's settings, and a "Kick" track
# (the programme's low end) routed into DYX's side-chain input. Then opens it in Ardour's window
# under Xvfb, on JACK's dummy driver (Debian's Ardour offers no dummy back end in its window), plays
# it in a loop and takes:
#   ardour-plugin-selector.png   the Plugin Selector with "DYX" searched
#   ardour-dyx-window.png        DYX's own editor in Ardour's plug-in window, while audio plays
#   ardour-presets.png           the plug-in window's preset list open, the factory presets in it
#   ardour-generic-controls.png  "Edit with generic controls"
#   ardour-pin-connections.png   Pin Connections, the side-chain routed from the Kick track
#   ardour-mixer-strip.png       the Drums strip in the mixer while audio plays (DYX's inline
#                                display, where the bundle has one)
# Ardour's windows are driven as a user drives them (clicks, keys) and closed through the window
# manager. The clicks land at places of Ardour 7.3's layout at this screen size (Debian 12's
# Ardour); another Ardour may need them moved: look at the pictures.
source "$(dirname "$0")/lib.sh"

shots_begin ardour "$@"
shots_need_packages ardour jackd2 xvfb openbox wmctrl xdotool x11-utils x11-xserver-utils imagemagick sox

rate=48000
seconds=8
session=$shots_tmp/sessions/dyx-guide
name="dyx-guide"
uri=http://quenrith.com/lv2/dyx#stereo

# The programme: `dyx demo`'s drums at Ardour's rate, and their low end as the side-chain key.
shots_demo_input "$shots_tmp/demo" "$rate"
program=$shots_tmp/demo/input-$rate.wav

# Ardour's configuration as after its first run: no set-up wizard, the engine started on JACK,
# and no offer to scan for VST plug-ins (a plug-in cache counted as current).
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="plugin-cache-version" value="$((1 << 30))"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="JACK" driver="" device="" input-device="" output-device="" sample-rate="$rate" buffer-size="512" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# The demo's settings as a Lua table of control names and values. The on switch, Bypass to the
# plug-in, is named Power in hosts.
settings=$(shots_demo_settings "$shots_tmp/demo" |
    awk -F '\t' '{ if ($1 == "Bypass") $1 = "Power"; printf "[\"%s\"] = %s, ", $1, $2 }')
[[ -n $settings ]] || shots_fail "cannot read the demo's settings"

# The session, built headless, then the programme written into the regions' files.
{
    printf "FOLDER = '%s'\nNAME = '%s'\nRATE = %d\nFRAMES = %d\nURI = '%s'\nSETTINGS = { %s}\n" \
        "$session" "$name" "$rate" "$((rate * seconds))" "$uri" "$settings"
    cat "$(dirname "$0")/ardour-session.lua"
} >"$shots_tmp/session.lua"
timeout 120 ardour7-lua "$shots_tmp/session.lua" >"$shots_tmp/session.log" 2>&1 ||
    shots_fail "the session was not built (see session.log)"
grep -q '^SOURCE ' "$shots_tmp/session.log" || shots_fail "the session has no regions (see session.log)"
while read -r _ track channel path; do
    case "$track $channel" in
        "Drums 0") sox -V1 "$program" -e floating-point -b 32 "$path" remix 1 ;;
        "Drums 1") sox -V1 "$program" -e floating-point -b 32 "$path" remix 2 ;;
        "Kick 0") sox -V1 "$program" -e floating-point -b 32 "$path" remix 1v0.5,2v0.5 lowpass 120 lowpass 120 norm -6 ;;
    esac
done < <(grep '^SOURCE ' "$shots_tmp/session.log")
# The silent regions' waveforms go; Ardour draws them again from the files.
rm -rf "${session:?}/peaks"/*
# Made on the Dummy back end, the session would greet the JACK one with a warning about a
# changed device; a session saved on JACK holds no such hint.
sed -i '/<EngineHints /d' "$session/$name.ardour"

shots_start_x 1600 1000
shots_start_jack
shots_spawn ardour.log ardour --no-splash --no-announcements "$session/$name.ardour"
ardour_pid=$shots_pid
main=$(shots_wait_window "^$name - Ardour" 120) || shots_fail "Ardour's window did not open (see ardour.log)"
wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
sleep 1

# Places in Ardour 7.3's maximised window at this screen size, from the corner of its own area.
stop_button=(181 43)
start_button=(62 43)
play_button=(157 43)
drums_dyx=(380 215) # DYX in the Drums strip's processor box, in the mixer
kick_empty=(492 361) # the empty part of the Kick strip's processor box
# In the processor's context menu, from the menu's corner.
generic_item=(60 47) # "Edit with generic controls..."
pins_item=(60 109)   # "Pin Connections..."
# In the plug-in window, from the corner of its own area: the preset list.
preset_list=(680 16)
# The pictures of a playing programme are taken this long after its window opened or the playing
# started: the drums are in full swing then, and the needle well off its rest (the programme lasts
# eight seconds).
playing=1.3

# The pointer out of the way (no tooltip in a picture).
park_pointer() { xdotool mousemove 1590 990; }

play_from_start() {
    shots_click "$main" "${stop_button[@]}"
    shots_click "$main" "${start_button[@]}"
    shots_click "$main" "${play_button[@]}"
    park_pointer
}

stop_playing() { shots_click "$main" "${stop_button[@]}"; }

# A right click on DYX in the Drums strip, then an item of its menu.
dyx_menu() {
    local mx my
    read -r mx my _ < <(shots_client "$main")
    shots_click "$main" "${drums_dyx[@]}" 3
    shots_menu_item "$((mx + drums_dyx[0]))" "$((my + drums_dyx[1]))" "$@"
}

close_and_wait() {
    shots_close "$1"
    shots_wait_gone "$1" || shots_fail "a window of Ardour's did not close"
}

# The mixer, where a user inserts and opens plug-ins.
shots_activate "$main"
shots_keys alt+m
sleep 2

# The Plugin Selector, opened by a double click in the empty part of a processor box.
shots_click "$main" "${kick_empty[@]}" 1 2
selector=$(shots_wait_window '^Plugin Selector$' 30) || shots_fail "no Plugin Selector"
xdotool type --delay 120 DYX
sleep 1
shots_click "$selector" 150 54 # the first row found: DYX
park_pointer
sleep 0.5
shots_capture_window "$shots_out/ardour-plugin-selector.png" "$selector"
close_and_wait "$selector"

# DYX's own window, by a double click on DYX, while the drums play through it. The playing starts
# first: a window opened last has the focus, as a user sees it.
play_from_start
shots_click "$main" "${drums_dyx[@]}" 1 2
editor=$(shots_wait_window 'DYX [(]by ' 30) || shots_fail "DYX's window did not open"
shots_move "$editor" 560 300
park_pointer
sleep "$playing"
shots_capture_window "$shots_out/ardour-dyx-window.png" "$editor"

# Its preset list, open.
shots_click "$editor" "${preset_list[@]}"
# The pointer onto the list's third entry (its tooltip goes, the entry lights as under a hand).
read -r lx ly lw _ < <(shots_popup_near $(($(shots_client "$editor" | cut -d' ' -f1) + preset_list[0])) 0) ||
    shots_fail "the preset list did not open"
xdotool mousemove "$((lx + lw / 2))" "$((ly + 45))"
sleep 1.5
mapfile -t lists < <(shots_popups)
((${#lists[@]})) || shots_fail "the preset list did not open"
shots_capture "$shots_out/ardour-presets.png" "$(shots_frame "$editor")" "${lists[@]}"
shots_keys Escape
stop_playing
close_and_wait "$editor"

# "Edit with generic controls", while the drums play.
play_from_start
dyx_menu "${generic_item[@]}"
generic=$(shots_wait_window 'DYX [(]by ' 30) || shots_fail "the generic controls did not open"
shots_move "$generic" 560 300
park_pointer
sleep "$playing"
shots_capture_window "$shots_out/ardour-generic-controls.png" "$generic"
stop_playing
close_and_wait "$generic"

# Pin Connections: the Kick track's output on DYX's side-chain pin. Made larger than Ardour opens
# it, so that the wiring reads at the guide's width.
dyx_menu "${pins_item[@]}"
pins=$(shots_wait_window '^Pin Configuration: DYX' 30) || shots_fail "Pin Connections did not open"
shots_move "$pins" 560 300 820 400
park_pointer
sleep 1
shots_capture_window "$shots_out/ardour-pin-connections.png" "$pins"
close_and_wait "$pins"

# The Drums and Kick strips while the drums play: DYX in the processor box, with its inline
# display where the bundle has one.
play_from_start
sleep "$playing"
read -r mx my _ < <(shots_client "$main")
shots_capture "$shots_out/ardour-mixer-strip.png" "$((mx + 330)) $((my + 100)) 216 872"
stop_playing

# Quit as a user does: the window's close button, then "Yes" to Ardour's question.
shots_close "$main"
sleep 2
shots_keys Return
shots_wait_exit "$ardour_pid" 60 || shots_log "Ardour did not quit by itself; it is ended"
