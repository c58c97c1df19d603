#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package that building, running and testing Pelmora needs
# (qt6-svg-dev for the art generator's SVG icon; desktop-file-utils, appstream,
# shared-mime-info, man-db, dpkg-dev and lintian for the install test, which validates the
# menu entry, the AppStream data, the MIME type and the manual page, and builds the Debian
# package and checks it as Debian does; dbus, at-spi2-core and python3-pyatspi for the
# end-to-end test that reads the program's controls as a screen reader does; weston and
# wl-clipboard for the end-to-end test that runs the program natively on Wayland;
# libimagequant-dev and libwebp-dev for the GIF and WebP encoders, libcpp-httplib-dev for the
# render service's HTTP server (pelmora serve), libdeflate-dev for the PNG
# writer and the composition file's archive, libssl-dev for the pictures' SHA-1 names in it,
# libfontconfig-dev for the fonts' configured hinting; libexif-dev for the
# orientation a photo's EXIF gives it; webp's webpmux and dwebp to read the WebP
# files back in the tests, img2webp to make animated WebP fixtures; libxcb1-dev for bringing a
# window to the front for a later start on X11; qt6-translations-l10n for the Chinese texts of
# Qt's own dialogs; clang (14) and libclang-rt-14-dev for the libFuzzer targets of the fuzz
# preset and their sanitizers' runtime; libopencv-imgproc-dev for the cut-out's foreground
# extraction, GrabCut; unzip to read the sticker packs' ZIP files back in the tests; systemd's
# systemd-analyze for the install test, which verifies the render service's unit, and nginx for
# the end-to-end test that runs two render services behind it; fonts-noto-color-emoji for the
# emoji of text items, drawn in colour; libvpx-dev for the VP9 of Telegram's moving stickers
# (WebM), libwebm-dev for libwebm's parser, with which the tests read the WebM files back, ffmpeg
# (ffprobe, ffmpeg with libvpx's decoder) and apngdis to read the WebM and APNG files back in the tests).
# Only packages that are missing are installed; runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qt6-image-formats-plugins qt6-qpa-plugins qt6-wayland
  libgif-dev libcurl4-openssl-dev libcpp-httplib-dev libpcre2-dev libpng-dev zlib1g-dev libzip-dev
  libimagequant-dev libwebp-dev libdeflate-dev libssl-dev libfontconfig-dev libexif-dev webp
  libxcb1-dev qt6-translations-l10n
  libopencv-imgproc-dev
  libvpx-dev libwebm-dev ffmpeg apngdis
  fonts-wqy-zenhei fonts-noto-cjk fonts-noto-color-emoji
  xvfb xdotool xclip x11-utils imagemagick unzip
  weston wl-clipboard
  python3 openssl nodejs
  qt6-svg-dev
  desktop-file-utils appstream dpkg-dev file
  shared-mime-info man-db lintian
  clang-format clang libclang-rt-14-dev
  dbus at-spi2-core python3-pyatspi
  systemd nginx
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
