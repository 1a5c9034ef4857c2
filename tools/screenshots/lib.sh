# Shared by the host screenshot scripts (sourced, not run): a private X server with a small window
# manager, JACK on its dummy driver, waiting for windows, closing them as a user would, and
# capturing them. Everything a host writes goes into one temporary folder, HOME included; the
# pictures go into the output folder. Every program started here is ended by its own process id
# when the script exits.
#
# A script sources this file, calls shots_begin with its arguments, starts what it needs and takes
# its pictures; shots_begin's exit trap cleans up.

set -euo pipefail

shots_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
shots_pids=()

shots_log() { printf 'shots: %s\n' "$*" >&2; }
shots_fail() {
    shots_log "error: $*"
    exit 1
}

# The Debian packages a script needs, installed when missing (these scripts run by hand, as root
# or through sudo; CI never runs them).
shots_need_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    shots_log "installing ${missing[*]}"
    local sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

shots_usage() {
    cat >&2 <<EOF
usage: $0 [BUNDLE [OUT]]
  BUNDLE  the built dyx.lv2 folder (default: \$LV2_PATH if set, else build/dyx.lv2)
  OUT     where the pictures go (default: doc/images/hosts)
EOF
    exit 2
}

# shots_begin NAME [BUNDLE [OUT]]: the temporary folder (shots_tmp, with HOME inside), the bundle
# on LV2_PATH, the output folder (shots_out) and the clean-up on exit.
shots_begin() {
    local name=$1
    shift
    case "${1:-}" in -h | --help) shots_usage ;; esac
    (($# <= 2)) || shots_usage
    shots_out=$(mkdir -p "${2:-$shots_root/doc/images/hosts}" && cd "${2:-$shots_root/doc/images/hosts}" && pwd)
    shots_tmp=$(mktemp -d "${TMPDIR:-/tmp}/dyx-shots-$name.XXXXXX")
    trap shots_end EXIT
    trap 'exit 130' INT TERM

    export HOME=$shots_tmp/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
    export XDG_RUNTIME_DIR=$shots_tmp/run
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # No desktop bus: hosts that look for one give up at once instead of starting their own.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$shots_tmp/run/no-bus

    # A folder of our own on LV2_PATH holding only the bundle: a build tree has many folders
    # that hosts would otherwise scan as bundles. The system's plug-ins stay visible, as for a user.
    local bundle=${1:-}
    if [[ -z $bundle && -n ${LV2_PATH:-} ]]; then
        shots_lv2_path=$LV2_PATH
    else
        bundle=${bundle:-$shots_root/build/dyx.lv2}
        [[ -f $bundle/manifest.ttl && -f $bundle/dyx.so ]] || shots_fail "no built dyx.lv2 bundle at $bundle"
        mkdir -p "$shots_tmp/lv2"
        ln -s "$(cd "$bundle" && pwd)" "$shots_tmp/lv2/dyx.lv2"
        shots_lv2_path=$shots_tmp/lv2:/usr/lib/lv2
    fi
    export LV2_PATH=$shots_lv2_path
    shots_log "pictures into $shots_out, LV2_PATH=$LV2_PATH, scratch in $shots_tmp"
}

# Ends what was started, newest first, each by its own process id; keeps the scratch folder when
# SHOTS_KEEP is set (to read the hosts' logs).
shots_end() {
    local i pid
    for ((i = ${#shots_pids[@]} - 1; i >= 0; i--)); do
        pid=${shots_pids[i]}
        kill -TERM "$pid" 2>/dev/null || continue
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [[ -n ${SHOTS_KEEP:-} ]]; then
        shots_log "kept $shots_tmp"
    else
        rm -rf "$shots_tmp"
    fi
}

# shots_spawn LOG PROGRAM [ARGS...]: starts a program in the background, its output into
# $shots_tmp/LOG; shots_pid is its process id.
shots_spawn() {
    local log=$shots_tmp/$1
    shift
    "$@" >"$log" 2>&1 &
    shots_pid=$!
    shots_pids+=("$shots_pid")
}

# shots_forget PID: a program that ended by itself (closed through its window) is not killed.
shots_forget() {
    local keep=() pid
    for pid in "${shots_pids[@]}"; do [[ $pid == "$1" ]] || keep+=("$pid"); done
    shots_pids=("${keep[@]}")
}

# shots_wait_exit PID SECONDS: waits for a program to end by itself; fails after SECONDS.
shots_wait_exit() {
    local pid=$1 limit=$2 i
    for ((i = 0; i < limit * 10; i++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
            shots_forget "$pid"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# shots_start_x [WIDTH HEIGHT]: Xvfb on a display it picks itself, and openbox on it.
shots_start_x() {
    local width=${1:-1600} height=${2:-1000}
    local fifo=$shots_tmp/display
    mkfifo "$fifo"
    # Opening the pipe for writing waits for its reader: in the background, not here.
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 3>"$fifo" \
        >"$shots_tmp/xvfb.log" 2>&1 &
    shots_pids+=("$!")
    local number
    read -r -t 20 number <"$fifo" || shots_fail "Xvfb did not start (see xvfb.log)"
    export DISPLAY=:$number
    # Text as a desktop has it: 96 dpi, antialiased.
    printf 'Xft.dpi: 96\nXft.antialias: 1\nXft.hinting: 1\nXft.hintstyle: hintslight\nXft.rgba: none\n' |
        xrdb -merge - 2>/dev/null || true

    mkdir -p "$XDG_CONFIG_HOME/openbox"
    # Windows placed under the mouse's corner would overlap at random; openbox's smart placement
    # keeps the pictures the same from run to run. No desktop margins, one desktop.
    cat >"$XDG_CONFIG_HOME/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <placement><policy>Smart</policy><center>yes</center></placement>
  <desktops><number>1</number></desktops>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
</openbox_config>
EOF
    shots_spawn openbox.log openbox --config-file "$XDG_CONFIG_HOME/openbox/rc.xml"
    local i
    for ((i = 0; i < 100; i++)); do
        wmctrl -m >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    shots_fail "openbox did not start (see openbox.log)"
}

# shots_start_jack: JACK on its dummy driver at 48 kHz, under a server name of our own, so that no
# other JACK on the machine is touched; JACK_DEFAULT_SERVER sends every client to it.
shots_start_jack() {
    export JACK_DEFAULT_SERVER=dyx-shots-$$
    export JACK_NO_AUDIO_RESERVATION=1
    shots_spawn jackd.log jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512
    jack_wait -w -t 20 >/dev/null 2>&1 || shots_fail "JACK did not start (see jackd.log)"
}

# shots_windows: the managed top-level windows, "ID TITLE" a line.
shots_windows() { wmctrl -l | awk '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); print id, $0 }'; }

# shots_wait_window REGEX [SECONDS]: waits for a managed window whose title matches (grep -E) and
# prints its id; fails after SECONDS (default 60; 0 looks once).
shots_wait_window() {
    local pattern=$1 limit=${2:-60} i id
    for ((i = 0; i <= limit * 5; i++)); do
        id=$(shots_windows | SHOTS_PATTERN=$pattern awk '
            { t = $0; sub(/^[^ ]+ /, "", t) } t ~ ENVIRON["SHOTS_PATTERN"] { print $1; exit }')
        if [[ -n $id ]]; then
            # Mapped is not drawn: give the toolkit a moment to paint.
            sleep "${SHOTS_SETTLE:-1}"
            printf '%s\n' "$id"
            return 0
        fi
        sleep 0.2
    done
    shots_log "no window titled /$pattern/ after ${limit}s; windows now:"
    shots_windows >&2
    return 1
}

# shots_wait_gone ID [SECONDS]: waits until a window is no longer managed.
shots_wait_gone() {
    local id=$1 limit=${2:-20} i
    for ((i = 0; i < limit * 5; i++)); do
        shots_windows | awk '{ print $1 }' | grep -qix "$id" || return 0
        sleep 0.2
    done
    return 1
}

# shots_close ID: asks the window to close, through the window manager, as its close button does.
shots_close() { wmctrl -i -c "$1"; }

# shots_activate ID: raises and focuses a window by a click on its title bar, as a user does (a
# host may take the focus back from a window manager's plain request).
shots_activate() {
    local x y w _
    read -r x y w _ < <(shots_frame "$1")
    xdotool mousemove "$((x + w / 3))" "$((y + 8))"
    sleep 0.2
    xdotool click 1
    sleep 0.5
}

# shots_move ID X Y [WIDTH HEIGHT]: places a window (its frame's corner) on the screen.
shots_move() {
    local id=$1 x=$2 y=$3 w=${4:--1} h=${5:--1}
    wmctrl -i -r "$id" -e "0,$x,$y,$w,$h"
    sleep 0.5
}

# shots_client ID: "X Y WIDTH HEIGHT" of a window's own area, without the frame (xwininfo's
# absolute corner: xdotool adds the frame's offset twice under a reparenting window manager).
shots_client() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ +Width:/ { w = $NF } /^ +Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# shots_frame ID: "X Y WIDTH HEIGHT" of a window with its window-manager frame.
shots_frame() {
    local x y w h extents left right top bottom
    read -r x y w h < <(shots_client "$1")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# shots_popups: "X Y WIDTH HEIGHT" of each mapped pop-up on the screen (menus, drop-down lists: the
# override-redirect windows the window manager does not frame), larger than a few pixels.
shots_popups() {
    local id
    xwininfo -root -children | awk '/^ +0x[0-9a-f]+ / { print $1 }' | while read -r id; do
        xwininfo -id "$id" 2>/dev/null | awk '
            /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /^ +Width:/ { w = $NF } /^ +Height:/ { h = $NF }
            /Map State: IsViewable/ { mapped = 1 } /Override Redirect State: yes/ { popup = 1 }
            END { if (mapped && popup && w > 8 && h > 8 && x + w > 0 && y + h > 0) print x, y, w, h }'
    done
}

# shots_popup_near X Y: the pop-up whose corner lies nearest a point (a menu opened by a click
# there); fails when none is open.
shots_popup_near() {
    local px=$1 py=$2
    shots_popups | awk -v px="$px" -v py="$py" '
        { d = ($1 - px) ^ 2 + ($2 - py) ^ 2; if (!n++ || d < best) { best = d; box = $0 } }
        END { if (!n) exit 1; print box }'
}

# shots_menu_item X Y DX DY: in the menu that a click at X Y (screen) opened, clicks the item at DX
# DY from the menu's corner.
shots_menu_item() {
    local mx my
    read -r mx my _ < <(shots_popup_near "$1" "$2") || shots_fail "no menu opened at $1 $2"
    xdotool mousemove "$((mx + $3))" "$((my + $4))"
    sleep 0.4
    xdotool click 1
    sleep 0.5
}

# shots_capture OUT.png BOX...: writes the screen's part that holds every box ("X Y WIDTH HEIGHT"),
# limited to the screen.
shots_capture() {
    local out=$1
    shift
    local x0=100000 y0=100000 x1=-100000 y1=-100000 x y w h box
    for box in "$@"; do
        read -r x y w h <<<"$box"
        ((x < x0)) && x0=$x
        ((y < y0)) && y0=$y
        ((x + w > x1)) && x1=$((x + w))
        ((y + h > y1)) && y1=$((y + h))
    done
    local sw sh
    read -r sw sh < <(xdotool getdisplaygeometry)
    ((x0 < 0)) && x0=0
    ((y0 < 0)) && y0=0
    ((x1 > sw)) && x1=$sw
    ((y1 > sh)) && y1=$sh
    # The real ImageMagick by its path: a stand-in named convert may sit earlier on PATH.
    import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage png:- |
        /usr/bin/convert png:- -strip "$out"
    shots_log "wrote $out ($((x1 - x0))x$((y1 - y0)))"
}

# shots_capture_window OUT.png ID: a window with its frame.
shots_capture_window() { shots_capture "$1" "$(shots_frame "$2")"; }

# shots_click ID X Y [BUTTON [REPEAT]]: a click at a point of a window's own area (REPEAT 2: a
# double click).
shots_click() {
    local id=$1 x=$2 y=$3 button=${4:-1} repeat=${5:-1} wx wy
    read -r wx wy _ < <(shots_client "$id")
    xdotool mousemove "$((wx + x))" "$((wy + y))"
    sleep 0.3
    xdotool click --repeat "$repeat" --delay 80 "$button"
    sleep 0.5
}

# shots_keys KEY...: keys to the focused window, a little apart, as a hand types them.
shots_keys() {
    local key
    for key in "$@"; do
        xdotool key --clearmodifiers "$key"
        sleep 0.15
    done
}

# shots_demo_input DIR RATE: `dyx demo`'s programme in DIR/input.wav, and DIR/input-RATE.wav at the
# host's rate as 32-bit float.
shots_demo_input() {
    local dir=$1 rate=$2 dyx=${DYX:-$shots_root/build/app/dyx}
    [[ -x $dyx ]] || shots_fail "no dyx tool at $dyx (set DYX)"
    "$dyx" demo --quiet "$dir"
    sox -V1 "$dir/input.wav" -r "$rate" -e floating-point -b 32 "$dir/input-$rate.wav"
}

# shots_demo_settings DIR: the settings of `dyx demo`'s preset (DIR/preset.dyxstate), as `dyx
# state` lists them: "NAME<tab>VALUE" a line, each parameter by its name.
shots_demo_settings() {
    local dyx=${DYX:-$shots_root/build/app/dyx}
    "$dyx" state "$1/preset.dyxstate" | awk '
        /^index +name +stored/ { name = index($0, "name"); stored = index($0, "stored"); next }
        stored && $1 ~ /^[0-9]+$/ {
            label = substr($0, name, stored - name); sub(/ +$/, "", label)
            split(substr($0, stored), rest, " ")
            if (label != "-") printf "%s\t%s\n", label, rest[1]
        }'
}

# shots_symbol NAME: a parameter's LV2 port symbol, made from its name as the bundle makes it
# ("Highpass Filter": highpass_filter).
shots_symbol() { tr 'A-Z ' 'a-z_' <<<"$1"; }
