#!/usr/bin/env bash
# Writes ui/resources/Roboto-Regular.ttf: Debian's Roboto Regular cut down to the characters the editor
# can write (printable ASCII, Latin-1, the typographic dashes, minus, ellipsis and micro sign), keeping
# kerning and the name table with its copyright. Run by hand; the result is committed.
# Needs fonts-roboto-unhinted and python3-fonttools.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
/usr/bin/python3 -m fontTools.subset "$source" \
    --unicodes='U+0020-007E,U+00A0-00FF,U+2013,U+2014,U+2026,U+2212,U+2009,U+202F' \
    --layout-features='kern' --name-IDs='*' --name-languages='*' --no-hinting --desubroutinize \
    --output-file="$root/ui/resources/Roboto-Regular.ttf"
