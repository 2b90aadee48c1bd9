#!/bin/sh
# Renders the committed vector sources into the picture assets next to index.html.
# Run once after changing a source; the PNG files are committed, so building the
# interface never needs a renderer.
#   needs: rsvg-convert (librsvg2-bin); optional: pngquant, optipng (smaller files)
#   landscapes.py writes Dawn.svg and Dusk.svg; run it first when it changed.
set -eu
art=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$art")

command -v rsvg-convert >/dev/null || { echo "render.sh: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }

render() { # source width height target
  rsvg-convert --width "$2" --height "$3" --format png "$art/$1" --output "$out/$4.tmp"
  if command -v pngquant >/dev/null; then
    # 256 colours with dithering keep the soft gradients free of bands
    pngquant --force --speed 1 --quality 88-100 --output "$out/$4.q" -- "$out/$4.tmp" \
      && mv "$out/$4.q" "$out/$4.tmp" || rm -f "$out/$4.q"
  fi
  if command -v optipng >/dev/null; then optipng -quiet -o5 -strip all "$out/$4.tmp"; fi
  mv "$out/$4.tmp" "$out/$4"
  echo "$4: $(wc -c <"$out/$4") bytes"
}

render Dawn.svg 1920 640 Dawn.png
render Dusk.svg 1920 640 Dusk.png
render logo.svg 512 512 logo-alpha.png
