#!/usr/bin/env bash
# Draws the setup program's pictures into OUTDIR: the splash and page background at 1x and 2x, the two
# list glyphs and the icon. Run by the build; the output is the same bytes on every run.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

bold=Liberation-Sans-Bold
regular=Liberation-Sans
# No timestamps or comments in the files, so that a rebuild changes nothing.
plain=(-strip +set date:create +set date:modify -define 'png:exclude-chunks=date,time')

deep='#103a2f'
mid='#1f6450'
light='#43a581'
amber='#f4c04e'

# The logo, a white ring with an amber tail on a green tile, drawn at any size from 256-unit coordinates.
logo() { # SIZE OUT
  local n=$1 s
  s=$(awk -v n="$n" 'BEGIN { print n / 256 }')
  convert -size "${n}x${n}" xc: -sparse-color Barycentric "0,0 #5cc197 $n,$n #16473a" \
    -fill none -stroke white -draw "scale $s,$s stroke-width 32 circle 122,120 122,52" \
    -stroke "$amber" -draw "scale $s,$s stroke-width 34 stroke-linecap round line 142,140 204,202" \
    \( -size "${n}x${n}" xc:none -fill white -draw "scale $s,$s roundrectangle 6,6 249,249 58,58" \) \
    -compose DstIn -composite "${plain[@]}" "PNG32:$2"
}

# The logo with a soft shadow under it, for the darker pictures.
shadowed_logo() { # SIZE SCALE OUT
  logo "$1" "$tmp/logo.png"
  convert "$tmp/logo.png" \( +clone -background black -shadow "45x$((3 * $2))+0+$((3 * $2))" \) \
    +swap -background none -layers merge +repage "${plain[@]}" "PNG32:$3"
}

splash() { # SCALE FORMAT:OUT OPTIONS...
  local k=$1 w=$((514 * $1)) h=$((297 * $1))
  shadowed_logo $((112 * k)) "$k" "$tmp/splash-logo.png"
  convert -size "${w}x${h}" xc: \
    -sparse-color Barycentric "0,0 $mid $w,0 $light 0,$h $deep" \
    -draw "scale $k,$k fill #ffffff10 circle 470,40 470,200 fill #ffffff0c circle 530,310 530,180
           fill none stroke #ffffff24 stroke-width 1.5 circle 470,40 470,230
           fill #ffffff0a stroke none polygon 250,297 514,60 514,150 350,297
           fill #0000001a polygon 0,258 514,258 514,297 0,297
           fill $amber rectangle 180,196 252,199" \
    "$tmp/splash-logo.png" -geometry "+$((40 * k))+$((66 * k))" -composite \
    -fill white -font "$bold" -pointsize $((70 * k)) -annotate "+$((176 * k))+$((142 * k))" Quorvel \
    -fill '#d4f0e3' -font "$regular" -pointsize $((28 * k)) -annotate "+$((180 * k))+$((182 * k))" Setup \
    -fill '#b3dcc9' -pointsize $((13 * k)) -annotate "+$((24 * k))+$((283 * k))" Braxhollow \
    -alpha off "${@:3}" "${plain[@]}" "$2"
}

# The wizard pages' background: a green band on the left, calm and light where the pages draw text.
background() { # SCALE OUT
  local k=$1 w=$((640 * $1)) h=$((480 * $1)) bw=$((156 * $1))
  shadowed_logo $((76 * k)) "$k" "$tmp/page-logo.png"
  convert -size "${bw}x${h}" xc: -sparse-color Bilinear "0,0 $light $bw,0 #2f8167 0,$h $mid $bw,$h $deep" \
    -draw "scale $k,$k fill #ffffff0e circle 150,470 150,330 fill none stroke #ffffff20 stroke-width 1.5
           circle 150,470 150,300 circle 150,470 150,250 stroke none fill #ffffff0a
           polygon 0,250 156,170 156,230 0,310" \
    "$tmp/page-logo.png" -geometry "+$((40 * k))+$((30 * k))" -composite \
    -fill white -font "$bold" -pointsize $((20 * k)) -gravity North -annotate "+0+$((122 * k))" Quorvel \
    -gravity NorthWest "$tmp/band.png"
  convert -size "${w}x${h}" gradient:'#f8fbf6-#e7f0e4' \
    -draw "scale $k,$k fill none stroke #dce8d8 stroke-width 26 circle 640,480 640,330" \
    "$tmp/band.png" -composite \
    -draw "scale $k,$k fill $amber rectangle 156,0 158,480" \
    -alpha off -interlace none -sampling-factor 1x1 -quality 88 "${plain[@]}" "JPEG:$2"
}

# Pictures for a 24-bit bitmap with a key colour: drawn without antialiasing, so that no edge pixel is
# a blend with magenta and the key stays background only.
glyph() { # SIZE DRAW OUT
  convert -size "$1" xc:'#ff00ff' +antialias -draw "$2" -alpha off -type TrueColor "${plain[@]}" "BMP3:$3"
}

splash 1 "BMP3:$out/splash.bmp" -type TrueColor
# The large one only serves scaled displays; as a bitmap it would be most of the program's size.
splash 2 "JPEG:$out/splash@2x.jpg" -interlace none -sampling-factor 1x1 -quality 92
background 1 "$out/background.jpg"
background 2 "$out/background@2x.jpg"

glyph 16x13 "stroke #8a6a1c fill #e9c158 polygon 0,2 1,1 5,1 6,2 6,3 14,3 14,11 0,11
             stroke none fill #fbe7a2 line 1,4 13,4 line 1,4 1,10 fill #d3a43c line 2,10 13,10" \
  "$out/folder.bmp"

glyph 36x34 "stroke #8a6a1c fill #d7aa42 polygon 2,8 4,6 12,6 14,8 32,8 32,30 2,30
             stroke #3b4a63 fill white rectangle 8,3 28,22 stroke none fill #2a62b8 rectangle 9,4 27,7
             fill #43a581 rectangle 11,10 16,15 fill #9aa7b8 rectangle 18,10 25,11 rectangle 18,13 23,14
             stroke #8a6a1c fill #f0cd64 polygon 2,14 33,14 33,30 2,30
             stroke none fill #fbe7a2 line 3,15 32,15 fill #c99a34 line 3,29 32,29" \
  "$out/startmenu.bmp"

# The program stores its bitmaps compressed (without a name or time, so that builds stay the same).
gzip -9nf "$out/splash.bmp" "$out/folder.bmp" "$out/startmenu.bmp"

# Little-endian fields of the icon's directory.
le16() { printf "$(printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# The icon IN.ico with PNG added as its 256-pixel image: ImageMagick writes that one as a bitmap, twenty
# times the size of the same pixels in PNG, the form that Windows reads large icons in since Vista.
with_png_image() { # IN.ico PNG OUT.ico
  local count i size offset
  count=$(od -An -tu2 -j4 -N2 "$1" | tr -d ' ')
  {
    le16 0; le16 1; le16 $((count + 1))
    for ((i = 0; i < count; i++)); do
      # Each entry: width, height, colours, reserved, planes, bits (8 bytes), then size and offset.
      head -c $((6 + 16 * i + 8)) "$1" | tail -c 8
      read -r size offset < <(od -An -tu4 -j $((6 + 16 * i + 8)) -N8 "$1")
      le32 "$size"; le32 $((offset + 16))
    done
    # Width and height 0 stand for 256.
    le32 0; le16 1; le16 32; le32 "$(stat -c %s "$2")"; le32 $(($(stat -c %s "$1") + 16))
    tail -c +$((6 + 16 * count + 1)) "$1"
    cat "$2"
  } >"$3"
}

for n in 16 32 48 256; do logo "$n" "$tmp/icon-$n.png"; done
convert "$tmp"/icon-{16,32,48}.png "${plain[@]}" "ICO:$tmp/small.ico"
# The same pixels, compressed harder (zlib level 9, adaptive filters).
convert "$tmp/icon-256.png" "${plain[@]}" -quality 95 "PNG32:$tmp/icon-256-small.png"
with_png_image "$tmp/small.ico" "$tmp/icon-256-small.png" "$out/quorvel.ico"
