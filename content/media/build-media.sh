#!/usr/bin/env bash
# Makes the built-in background media that ship with the page:
#   web/public/assets/background-videos/loopN.mp4, loopN.preview.mp4, loopN.small.mp4   (N = 1..4)
#   web/public/assets/background-images/Loop2.png, Loop4.png, bg3.jpg, bg4.jpg
#   web/public/assets/default-background/bg2.jpg
#
# Each loop is 30 s of silent H.264 (yuv420p, Main profile, moov atom first)
# at 1280 × 720, 960 × 540 and 640 × 360. The picture is a slow colour field
# whose every term is periodic in 30 s, so the last frame runs into the first
# without a seam. It is drawn at 320 × 180 and scaled up: the fields are soft,
# and drawing per pixel at full size would take minutes per loop.
#
# Work is skipped when every output exists and is newer than this script.
# Needs ffmpeg (with libx264) and ImageMagick's `convert`.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
script="$here/$(basename "$0")"
videos="$root/web/public/assets/background-videos"
images="$root/web/public/assets/background-images"
default_bg="$root/web/public/assets/default-background"

outputs=()
for n in 1 2 3 4; do
  outputs+=("$videos/loop$n.mp4" "$videos/loop$n.preview.mp4" "$videos/loop$n.small.mp4")
done
outputs+=("$images/Loop2.png" "$images/Loop4.png" "$images/bg3.jpg" "$images/bg4.jpg" "$default_bg/bg2.jpg")

up_to_date() {
  local f
  for f in "${outputs[@]}"; do
    [ -f "$f" ] && [ "$f" -nt "$script" ] || return 1
  done
}

if up_to_date; then
  exit 0
fi

for tool in ffmpeg convert; do
  command -v "$tool" >/dev/null || { echo "build-media: '$tool' not found" >&2; exit 1; }
done

mkdir -p "$videos" "$images" "$default_bg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

DURATION=30
FPS=25
# one full turn per loop length
P="(2*PI*T/$DURATION)"

# Colour fields, one per loop: r, g, b as expressions of X, Y (0..319, 0..179) and T.
field() {
  case "$1" in
    1) # night blue with a drifting violet glow
      echo "r='18+22*(0.5+0.5*sin($P+X/50))*(0.5+0.5*cos(Y/40-$P))'" \
           "g='16+14*(0.5+0.5*sin(2*$P+Y/45))'" \
           "b='60+70*(0.5+0.5*sin($P+X/70+Y/55))'" ;;
    2) # warm gold light rising
      echo "r='90+90*(0.5+0.5*sin($P+Y/35+X/120))'" \
           "g='50+60*(0.5+0.5*sin($P+Y/35+X/120+0.6))'" \
           "b='12+18*(0.5+0.5*cos(2*$P+X/60))'" ;;
    3) # teal waves
      echo "r='8+16*(0.5+0.5*sin(X/45-$P))'" \
           "g='50+70*(0.5+0.5*sin(X/45+Y/30-$P))'" \
           "b='60+70*(0.5+0.5*sin(Y/38+2*$P))'" ;;
    4) # deep red with a slow breathing centre
      echo "r='60+90*(0.5+0.5*cos(hypot(X-160,Y-90)/28-$P))'" \
           "g='8+18*(0.5+0.5*sin($P+X/80))'" \
           "b='18+30*(0.5+0.5*cos(hypot(X-160,Y-90)/40+$P))'" ;;
  esac
}

x264=(-c:v libx264 -preset veryfast -profile:v main -level 3.1 -pix_fmt yuv420p -crf 26
      -g $((FPS * 2)) -movflags +faststart -an)

for n in 1 2 3 4; do
  read -r r g b <<<"$(field "$n")"
  expr="$r:$g:$b"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "nullsrc=s=320x180:r=$FPS:d=$DURATION" \
    -filter_complex "[0:v]format=gbrp,geq=$expr,split=3[a][b][c];[a]scale=1280:720:flags=bicubic[full];[b]scale=960:540:flags=bicubic[preview];[c]scale=640:360:flags=bicubic[small]" \
    -map '[full]' "${x264[@]}" -t $DURATION "$work/loop$n.mp4" \
    -map '[preview]' "${x264[@]}" -t $DURATION "$work/loop$n.preview.mp4" \
    -map '[small]' "${x264[@]}" -t $DURATION "$work/loop$n.small.mp4"
done

# Stills of loops 2 and 4 at full picture size.
for n in 2 4; do
  read -r r g b <<<"$(field "$n")"
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "nullsrc=s=320x180:r=1:d=1" \
    -vf "format=gbrp,geq=$r:$g:$b,scale=1920:1080:flags=bicubic" -frames:v 1 "$work/Loop$n.png"
done

# Soft gradient pictures with a blurred texture, at the sizes the lists give.
picture() {  # out size from to seed
  convert -size "$2" "gradient:$3-$4" \
    \( -size "$2" -seed "$5" plasma:fractal -blur 0x24 -colorspace Gray -level 30%,70% \) \
    -compose softlight -composite -quality 86 "$1"
}
picture "$work/bg3.jpg" 1024x576 '#1b2a4a' '#0a0f1c' 3
picture "$work/bg4.jpg" 2500x1667 '#3b1f12' '#0d0806' 4
picture "$work/bg2.jpg" 2500x1700 '#121a2e' '#000000' 2

for n in 1 2 3 4; do
  mv "$work/loop$n.mp4" "$work/loop$n.preview.mp4" "$work/loop$n.small.mp4" "$videos/"
done
mv "$work/Loop2.png" "$work/Loop4.png" "$work/bg3.jpg" "$work/bg4.jpg" "$images/"
mv "$work/bg2.jpg" "$default_bg/"
echo "build-media: background media written"
