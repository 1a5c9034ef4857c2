#!/usr/bin/env bash
# jalv.sh [BUNDLE [OUT]]: jalv-dyx.png, jalv.gtk3's window showing DYX's own editor while
# `dyx demo`'s drums play through it (on JACK's dummy driver, under Xvfb), at the demo's settings.
source "$(dirname "$0")/lib.sh"

shots_begin jalv "$@"
shots_need_packages jalv jackd2 sndfile-tools xvfb openbox wmctrl xdotool x11-utils x11-xserver-utils imagemagick sox

rate=48000
shots_demo_input "$shots_tmp/demo" "$rate"
controls=()
while IFS=$'\t' read -r label value; do
    controls+=(-c "$(shots_symbol "$label")=$value")
done < <(shots_demo_settings "$shots_tmp/demo")

shots_start_x 1280 800
shots_start_jack
shots_spawn jalv.log jalv.gtk3 --jack-name dyx "${controls[@]}" http://quenrith.com/lv2/dyx#stereo
jalv_pid=$shots_pid
window=$(shots_wait_window '^DYX$' 60) || shots_fail "jalv's window did not open (see jalv.log)"

# The programme in a loop into DYX's main inputs.
shots_spawn play.log sndfile-jackplay --loop=0 "$shots_tmp/demo/input-$rate.wav"
for _ in $(seq 50); do
    jack_lsp | grep -q '^jackplay:out_2$' && break
    sleep 0.1
done
jack_connect jackplay:out_1 dyx:in_l
jack_connect jackplay:out_2 dyx:in_r
sleep 1.5

shots_activate "$window"
xdotool mousemove 1270 790
sleep 0.5
shots_capture_window "$shots_out/jalv-dyx.png" "$window"

shots_close "$window"
shots_wait_exit "$jalv_pid" 20 || shots_log "jalv did not quit by itself; it is ended"
