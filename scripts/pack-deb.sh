#!/usr/bin/env bash
# Packs the Debian package of orvalen-merge from a static, stripped
# program: the program in /usr/bin, its manual page, the page for the
# console programs, the licence and changelog in /usr/share/doc, the
# systemd template units per camera, the user they run as (sysusers.d) and
# the commented example of a camera's settings, the package's one conffile.
# Offline: dpkg-deb alone, every file owned by root.
#   pack-deb.sh <stripped orvalen-merge> <amd64|arm64> <version> <deb>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$1 arch=$2 version=$3 deb=$4
packaging=$root/packaging

# The changelog's newest entry names the version packed.
changelog_version=$(sed -n '1s/^orvalen-merge (\([^)]*\)).*/\1/p' "$packaging/changelog")
if [[ $changelog_version != "$version" ]]; then
  echo "pack-deb: packaging/changelog is at $changelog_version, the program at $version" >&2
  exit 1
fi

stage=$deb.stage
rm -rf "$stage"
trap 'rm -rf "$stage"' EXIT
doc=$stage/usr/share/doc/orvalen-merge
install -d -m 0755 "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/share/man/man1" "$doc" \
  "$stage/lib/systemd/system" "$stage/usr/lib/sysusers.d" "$stage/etc/orvalen-merge" \
  "$stage/usr/share/lintian/overrides"
install -m 0755 "$program" "$stage/usr/bin/orvalen-merge"
gzip -9n <"$root/docs/orvalen-merge.1" >"$stage/usr/share/man/man1/orvalen-merge.1.gz"
gzip -9n <"$packaging/changelog" >"$doc/changelog.gz"
gzip -9n <"$root/docs/merging-every-night.md" >"$doc/merging-every-night.md.gz"
install -m 0644 "$packaging/copyright" "$doc/copyright"
install -m 0644 "$packaging/orvalen-merge@.service" "$packaging/orvalen-merge@.timer" "$stage/lib/systemd/system/"
install -m 0644 "$packaging/orvalen-merge.sysusers" "$stage/usr/lib/sysusers.d/orvalen-merge.conf"
install -m 0644 "$packaging/camera.conf.example" "$stage/etc/orvalen-merge/camera.conf.example"
chmod 0644 "$stage"/usr/share/man/man1/* "$doc"/*.gz
# Static on purpose: one program for every Debian-based system of its
# architecture, as the tarball's.
install -m 0644 "$packaging/lintian-overrides" "$stage/usr/share/lintian/overrides/orvalen-merge"
install -m 0755 "$packaging/postinst" "$packaging/prerm" "$packaging/postrm" "$stage/DEBIAN/"
echo /etc/orvalen-merge/camera.conf.example >"$stage/DEBIAN/conffiles"
chmod 0644 "$stage/DEBIAN/conffiles"
(cd "$stage" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"

installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat >"$stage/DEBIAN/control" <<CONTROL
Package: orvalen-merge
Version: $version
Architecture: $arch
Maintainer: The Orvalen project <orvalen@users.noreply.github.com>
Installed-Size: $installed_size
Depends: systemd | systemd-standalone-sysusers
Suggests: ffmpeg
Section: video
Priority: optional
Homepage: https://orvalen.github.io/
Description: join a security camera's one-minute clips into long videos
 orvalen-merge finds the clips that a home security camera records, one
 folder per hour and one file per minute, checks each one and joins those
 that follow one another into long videos, without re-encoding. Clips with
 H.264 or H.265 pictures and AAC sound or none are joined by the program
 itself; ffmpeg joins the rest, such as clips with G.711 sound.
 .
 systemd timers merge one camera a night each, with the camera's settings
 in /etc/orvalen-merge, as a system user of its own.
CONTROL
chmod 0644 "$stage/DEBIAN/control"
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
